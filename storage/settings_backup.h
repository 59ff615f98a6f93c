#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "file_error.h"
#include "protocol.h"
#include "settings_file.h"

namespace zorvik {

struct BackupResult {
    // The file written; empty when it could not be.
    QString path;
    FileError error;
};

// Saves what the unit held at the last accepted read, before a write replaces it, as a settings file
// in `folder` named by the time (in UTC) and the port. Its settings are the unit's as the window can
// hold them (so opening the file restores them); its "backup" part keeps the time with its UTC offset,
// the port, the unit's raw words ("held") and what was about to be written. The file is on the disk
// whole when this returns; one that could not be written whole is removed again.
BackupResult saveSettingsBackup(const QString& folder, const QDateTime& time, const QString& port,
                                const SettingsReply& held, const UnitSettings& toWrite);

struct HeldSettingsParse {
    std::optional<UnitSettings> settings;
    // Why there are none, naming the field at fault; none when there are.
    SettingsFileError error;
};

// The unit's raw words a backup keeps, to be written back exactly as the unit held them.
HeldSettingsParse heldSettingsOfBackup(const SettingsFile& file);

}  // namespace zorvik
