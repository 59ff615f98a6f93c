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
// Qt's own file calls; a name in that form already, or one of a device ("\\.\COM5"; also "NUL" and
// "COM1.csv", which Windows resolves to "\\.\NUL" and "\\.\COM1"), stays as it is. Not for QFile: Qt
// lengthens names by itself and spoils one lengthened already.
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
