#include "data_folders.h"

#include <QStandardPaths>

namespace zorvik {

// $XDG_DATA_HOME/zorvik-configurator. Named here rather than taken from the application's name, so that
// both programs find the same folder.
QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zorvik-configurator");
}

}  // namespace zorvik
