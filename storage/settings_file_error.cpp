/*
 * Spells a single JSON value as text for error messages, and gives nothing for arrays, objects and
 * absent values.
 */
#include "settings_file_error.h"

#include <QLocale>

namespace zorvik {

std::optional<QString> spelledJsonValue(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return QLatin1Char('"') + value.toString() + QLatin1Char('"');
        case QJsonValue::Double:
            // The shortest digits that read back as the same double: 2.5 stays "2.5", without
            // padding or rounding noise.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Array:
        case QJsonValue::Object:
        case QJsonValue::Undefined:
            break;
    }
    return std::nullopt;
}

}  // namespace zorvik
