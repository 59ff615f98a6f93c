#pragma once

#include <QString>

// The help's last sentence: where this system keeps the settings file's format for the user to read
// (the manual page on Linux, the README beside the program on Windows).
QString settingsFormatHelp();
