#pragma once

#include <QString>

#include "file_error.h"

// A file error as the window says it, in Russian: "не удалось создать папку /x: нет места на диске".
QString fileErrorText(const zorvik::FileError& error);
