/*
 * Puts serial ports in the order a scan should try them and cuts the list to kMaxCandidatePorts.
 * Both orderings sort by a group first and by natural name order within it. The sorts are stable,
 * so ports that compare equal keep the order they came in.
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
    // Leading zeros go so that length can stand for magnitude; one digit always stays, so "000"
    // becomes "0".
    while (run.size() > 1 && run.front() == QLatin1Char('0')) {
        run = run.mid(1);
    }
    return run;
}

// For ttyS2 and ttyS10 the common letters are skipped, then the runs "2" and "10" differ in
// length, and the shorter is the smaller number. Nothing is converted to an integer, so long runs
// cannot overflow.
bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView numberA = digitRun(a, i);
            const QStringView numberB = digitRun(b, j);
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
    // Reached once a name runs out with no difference found: "ttyS" sorts before "ttyS1", while
    // "ttyS01" and "ttyS1" count as equal.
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
        names.append(port.location);
    }
    return names.mid(0, kMaxCandidatePorts);
}

QStringList orderComPorts(QList<ListedComPort> ports, const QString& lastAnswered) {
    // A sort key: 0 for the port that answered last time, 2 for Bluetooth, 1 for the rest.
    const auto rank = [&](const ListedComPort& port) {
        // Tested before the Bluetooth prefix, so a Bluetooth port that answered last time still
        // goes first. With COM7 remembered, COM10, COM2, COM7 become COM7, COM2, COM10.
        if (!lastAnswered.isEmpty() && port.name.compare(lastAnswered, Qt::CaseInsensitive) == 0) {
            return 0;
        }
        return port.device.startsWith(QLatin1String("\\Device\\BthModem"), Qt::CaseInsensitive) ? 2 : 1;
    };
    std::stable_sort(ports.begin(), ports.end(), [&](const ListedComPort& a, const ListedComPort& b) {
        if (rank(a) != rank(b)) {
            return rank(a) < rank(b);
        }
        return naturalLess(a.name, b.name);
    });
    QStringList names;
    for (const ListedComPort& port : ports) {
        names.append(port.name);
    }
    return names.mid(0, kMaxCandidatePorts);
}

}  // namespace zorvik
