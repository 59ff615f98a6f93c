/*
 * Both default folders sit under dataFolder(); these functions only build paths and create
 * nothing.
 */
#include "data_folders.h"

namespace zorvik {

QString defaultRecordingsFolder() {
    return dataFolder() + QStringLiteral("/recordings");
}

QString defaultBackupsFolder() {
    return dataFolder() + QStringLiteral("/backups");
}

}  // namespace zorvik
