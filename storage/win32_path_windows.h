#pragma once

#include <windows.h>

#include <QFile>
#include <QString>
#include <string>

#include "file_kind.h"

namespace zorvik {

// The name the program's own Win32 calls take for `path`: whole, as Windows itself would make it
// (GetFullPathNameW: relative names, "." and "..", forward slashes), and in the long form that lifts the
// limit of MAX_PATH (260) characters: "\\?\C:\...", "\\?\UNC\server\share\...". That form turns Windows'
// own clean-up of a name off, hence making it whole first. Every path gets it, not only a long one, as in
// Qt's own file calls. A name already in that form stays as it is; a device's comes back in the device
// form ("\\.\COM5"; "NUL" and "COM1.csv" as "\\.\NUL" and "\\.\COM1"). Not for QFile and the rest of Qt,
// which lengthen names by themselves: paths stay QStrings as the user gave them.
std::wstring win32Path(const QString& path);

// The Win32 calls made with a file's name, replaceable so that a test can play Windows refusing a long
// name given without the long form, as it does unless long paths are enabled (Wine takes any length).
struct FileNameCalls {
    decltype(&::CreateFileW) createFile = &::CreateFileW;
    decltype(&::GetFileAttributesW) getFileAttributes = &::GetFileAttributesW;
};

// stillHasItsName() (open_file_name.h) and fileKindOf() (file_kind.h) through `calls`.
bool stillHasItsName(const QFile& file, const FileNameCalls& calls);
FileKind fileKindOf(const QString& path, const FileNameCalls& calls);

}  // namespace zorvik
