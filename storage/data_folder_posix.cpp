#include "data_folders.h"

#include <QStandardPaths>

namespace zorvik {

// $XDG_DATA_HOME/zorvik-configurator. Named here rather than taken from the application's name, so that
// both programs find the same folder.
QString localDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zorvik-configurator");
}

QString roamingDataFolder() {
    return localDataFolder();
}

}  // namespace zorvik
