#pragma once

#include <QString>

// Where the program keeps what it writes by itself, shared by the window and zorvik-cli.
namespace zorvik {

// The user's data folder for the configurator: $XDG_DATA_HOME/zorvik-configurator (~/.local/share/...
// by default) on Linux, %APPDATA%\zorvik-configurator on Windows.
QString dataFolder();
// A recording per continuous test.
QString defaultRecordingsFolder();
// A settings file per write, with what the unit held before it.
QString defaultBackupsFolder();

}  // namespace zorvik
