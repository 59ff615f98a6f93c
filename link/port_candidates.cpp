/*
 * Puts serial ports in the order a scan should try them and cuts the list to the limit. Sorting
 * comes before cutting, so adapters at the end of a long input still get a place.
 */
#include "port_candidates.h"

#include <algorithm>

namespace zorvik {
namespace {

// Compares runs of digits by their value, so that ttyS2 comes before ttyS10. (QCollator's numeric mode
// depends on how Qt was built.)
QStringView digitRun(const QString& text, qsizetype& at) {
    const qsizetype start = at;
    while (at < text.size() && text[at].isDigit()) {
        ++at;
    }
    QStringView run = QStringView(text).mid(start, at - start);
    // Leading zeros go but one digit stays: "007" becomes "7" and "000" becomes "0".
    while (run.size() > 1 && run.front() == QLatin1Char('0')) {
        run = run.mid(1);
    }
    return run;
}

bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView numberA = digitRun(a, i);
            const QStringView numberB = digitRun(b, j);
            // Without leading zeros the shorter run is the smaller number, so 2 precedes 10 and no
            // conversion can overflow.
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size();
            }
            if (numberA != numberB) {
                return numberA < numberB;
            }
        } else if (a[i] != b[j]) {
            return a[i] < b[j];
        } else {
            ++i;
            ++j;
        }
    }
    // One name is used up: the one with less left goes first, "ttyS" before "ttyS1". "tty01" and
    // "tty1" tie and keep their given order.
    return a.size() - i < b.size() - j;
}

}  // namespace

QStringList orderCandidatePorts(QList<SystemPort> ports) {
    std::stable_sort(ports.begin(), ports.end(), [&](const SystemPort& a, const SystemPort& b) {
        if (a.usbAdapter != b.usbAdapter) {
            return a.usbAdapter;
        }
        return naturalLess(a.location, b.location);
    });
    QStringList names;
    for (const SystemPort& port : ports) {
        if (names.size() == kMaxCandidatePorts) {
            break;
        }
        names.append(port.location);
    }
    return names;
}

}  // namespace zorvik
