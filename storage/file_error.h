#pragma once

#include <QString>

namespace zorvik {

// Why a file the program keeps by itself (a recording, a backup) could not be written: what was being
// done, to which path, and the system's own reason. Each front end puts it in its own words.
struct FileError {
    enum class Kind {
        None,
        CreateFolder,  // the folder could not be made
        CreateFile,    // the file could not be created
        FileExists,    // a file of that name is there already
        Write,         // writing or syncing the file failed
        NoFreeName,    // every name tried in the folder was taken
        FileRemoved,   // the open file was deleted or moved away
    };
    Kind kind = Kind::None;
    QString path;
    // The system's error number where there was one, else 0: errno on Linux, the Win32 error code on
    // Windows (see lastSystemError).
    int errorNumber = 0;

    explicit operator bool() const { return kind != Kind::None; }

    // "cannot create /x/y.csv: No space left on device", for zorvik-cli and diagnostics.
    QString text() const;
};

}  // namespace zorvik
