#include "data_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace zorvik {
namespace {

// Qt names these folders only with the running program's own name appended (no organisation is set), so
// the folder both programs share is taken beside it.
QString configuratorFolderBeside(QStandardPaths::StandardLocation location) {
    const QDir programFolder(QStandardPaths::writableLocation(location));
    return QDir::cleanPath(programFolder.filePath(QStringLiteral("../zorvik-configurator")));
}

}  // namespace

// %APPDATA%\zorvik-configurator.
QString roamingDataFolder() {
    return configuratorFolderBeside(QStandardPaths::AppDataLocation);
}

// %LOCALAPPDATA%\zorvik-configurator.
QString localDataFolder() {
    return configuratorFolderBeside(QStandardPaths::AppLocalDataLocation);
}

}  // namespace zorvik
