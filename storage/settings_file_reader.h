#pragma once

#include <QString>

#include "settings_file.h"

namespace zorvik {

// A settings file is under 1 KiB as written, and a few KiB even re-indented by hand; anything near this
// size is no settings file (or is an endless device such as /dev/zero) and is not read whole.
constexpr qint64 kMaxSettingsFileSize = 64 * 1024;

// Reads and parses the settings file at `path`, or standard input for "-", reading no more than
// kMaxSettingsFileSize + 1 bytes, in UTF-8 or in UTF-16 with its byte order mark as Windows tools save it
// (text_decoder.h). The error says why the file could not be read or was refused.
SettingsFileParse readSettingsFile(const QString& path);

}  // namespace zorvik
