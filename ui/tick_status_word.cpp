/*
 * Maps each tick status to its fixed Russian wording.
 */
#include "tick_status_word.h"

QString tickStatusWord(zorvik::TickStatus status) {
    switch (status) {
        case zorvik::TickStatus::Measured:
            return QStringLiteral("измерено");
        case zorvik::TickStatus::OverLimit:
            return QStringLiteral("выше предела");
        case zorvik::TickStatus::ReceiveError:
            return QStringLiteral("ошибка приёма");
        case zorvik::TickStatus::ChecksumError:
            return QStringLiteral("ошибка контрольной суммы");
        case zorvik::TickStatus::PortLost:
            return QStringLiteral("нет связи");
    }
    // Reached only by a value outside the cases above; leaving out a default lets compilers warn
    // about an unhandled status.
    return QString();
}
