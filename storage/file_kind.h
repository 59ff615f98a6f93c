#pragma once

#include <QString>

namespace zorvik {

// What a path names, looked at without opening it: opening a FIFO waits for a writer for ever, and a
// device such as /dev/zero never ends, so only a regular file is worth opening to read.
enum class FileKind {
    Regular,
    Missing,
    Folder,
    Pipe,
    Device,
    Socket,
    // It could not be looked at (no permission on a folder on the way): opening it says why.
    Unknown,
};

FileKind fileKindOf(const QString& path);

}  // namespace zorvik
