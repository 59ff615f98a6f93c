#pragma once

#include <QDateTime>
#include <QString>

#include "file_error.h"
#include "protocol.h"

namespace zorvik {

struct BackupResult {
    // The file written; empty when it could not be.
    QString path;
    FileError error;
};

// Saves what the unit held at the last accepted read, before a write replaces it, as a settings file
// in `folder` named by the time (in UTC) and the port. Its settings are the unit's as the window can
// hold them (so opening the file restores them); its "backup" part keeps the time with its UTC offset,
// the port, the unit's raw words ("held") and what was about to be written. The file is written whole
// or not at all.
BackupResult saveSettingsBackup(const QString& folder, const QDateTime& time, const QString& port,
                                const SettingsReply& held, const UnitSettings& toWrite);

}  // namespace zorvik
