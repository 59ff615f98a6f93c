#pragma once

#include <QString>

// Where the program keeps what it writes by itself, shared by the window and zorvik-cli.
namespace zorvik {

// The configurator's folder among the user's data that follows them from PC to PC (%APPDATA%\zorvik-
// configurator on Windows), and among that kept on this PC only (%LOCALAPPDATA%\zorvik-configurator).
// Linux has one such place for both: $XDG_DATA_HOME/zorvik-configurator (~/.local/share/... by default).
QString roamingDataFolder();
QString localDataFolder();
// A recording per continuous test, in the local folder: recordings grow to megabytes, and a profile that
// roams is copied over the network.
QString defaultRecordingsFolder();
// A settings file per write, with what the unit held before it, in the roaming folder: small, and worth
// having on any PC the user logs on to.
QString defaultBackupsFolder();
// Where earlier versions recorded when that was elsewhere (the roaming folder on Windows); empty when not.
QString earlierRecordingsFolder();

// The folder a recording is looked for in: `recordings`, unless it holds none and `earlier` does.
QString folderToOpenRecordingsFrom(const QString& recordings, const QString& earlier);

}  // namespace zorvik
