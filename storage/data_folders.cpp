#include "data_folders.h"

#include <QStandardPaths>

namespace zorvik {

QString dataFolder() {
    // Named here rather than taken from the application's name, so that both programs find the same folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zorvik-configurator");
}

QString defaultRecordingsFolder() {
    return dataFolder() + QStringLiteral("/recordings");
}

QString defaultBackupsFolder() {
    return dataFolder() + QStringLiteral("/backups");
}

}  // namespace zorvik
