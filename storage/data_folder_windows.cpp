#include "data_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace zorvik {

// %APPDATA%\zorvik-configurator. Qt names that folder only with the running program's own name appended
// (no organisation is set), so the shared folder is taken beside it.
QString dataFolder() {
    const QDir programFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return QDir::cleanPath(programFolder.filePath(QStringLiteral("../zorvik-configurator")));
}

}  // namespace zorvik
