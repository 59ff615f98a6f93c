#pragma once

#include <QString>

// A file error's system reason (FileError::errorNumber) as the window says it: in Russian for the reasons
// an operator meets on Linux (a full disk, a pulled stick, a locked folder), in the system's own words
// otherwise; Windows gives its words in the user's language itself.
QString fileErrorReason(int errorNumber);
