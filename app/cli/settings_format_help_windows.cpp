#include "settings_format_help.h"

// Windows has no manual pages; the zip puts README.txt beside the program.
QString settingsFormatHelp() {
    return QStringLiteral("See README.txt beside the program for the settings file format.");
}
