/*
 * Points the reader to the manual page for the file format.
 */
#include "settings_format_help.h"

QString settingsFormatHelp() {
    return QStringLiteral("See zorvik-cli(1) for the settings file format.");
}
