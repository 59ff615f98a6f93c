/*
 * Builds message texts from the values passed in.
 */
#include "messages.h"

QString lostUnitText(const QString& port, const QString& during) {
    // One arg() call fills both places, so a "%2" inside the port name stays as it is.
    return QStringLiteral("lost the unit on %1%2; check the cable and the unit's power")
        .arg(port, during.isEmpty() ? QString() : QLatin1Char(' ') + during);
}

QString byteCountText(qint64 count) {
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}
