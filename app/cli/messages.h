#pragma once

#include <QString>

// Texts that more than one command prints.

// "lost the unit on /dev/ttyUSB0 while sending the settings; check ...": `during` may be empty.
QString lostUnitText(const QString& port, const QString& during = QString());
// "1 byte", "38 bytes".
QString byteCountText(qint64 count);
