#pragma once

#include <QFile>
#include <functional>

namespace zorvik {

// Puts what was written to the open `file` on the disk, not only in the system's cache: fsync() on Linux,
// FlushFileBuffers() on Windows. 0 once it is there, otherwise the system's error number (errno, or the
// Win32 error code on Windows: see lastSystemError).
int syncToDisk(const QFile& file);

// How the writers that promise a file on the disk put it there: syncToDisk, or a test's stand-in that
// counts the calls or fails them.
using DiskSync = std::function<int(const QFile& file)>;

}  // namespace zorvik
