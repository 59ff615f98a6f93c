#include "port_candidates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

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
    while (run.size() > 1 && run.front() == QLatin1Char('0')) {
        run = run.mid(1);
    }
    return run;
}

bool isUsbAdapterName(const QString& name) {
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

bool isCharacterDevice(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
#endif
}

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

QList<SystemPort> unlistedDevicePorts(const QString& deviceFolder, const QList<SystemPort>& listed) {
    QSet<QString> known;
    for (const SystemPort& port : listed) {
        known.insert(QFileInfo(port.location).canonicalFilePath());
    }
    QList<SystemPort> found;
    const QFileInfoList entries =
        QDir(deviceFolder)
            .entryInfoList({QStringLiteral("tty*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
    for (const QFileInfo& entry : entries) {
        const bool usbAdapter = isUsbAdapterName(entry.fileName());
        // Plain device nodes other than adapters are consoles and on-board ports the list already has.
        if (!entry.isSymLink() && !usbAdapter) {
            continue;
        }
        const QString device = entry.canonicalFilePath();
        if (device.isEmpty() || !isCharacterDevice(device) || known.contains(device)) {
            continue;
        }
        known.insert(device);
        found.append({entry.absoluteFilePath(), usbAdapter});
    }
    return found;
}

QStringList systemCandidatePorts() {
#ifdef Q_OS_WIN
    QStringList names;
    for (int number = 1; number <= kMaxCandidatePorts; ++number) {
        names.append(QStringLiteral("\\\\.\\COM%1").arg(number));
    }
    return names;
#else
    QList<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.systemLocation(), info.hasVendorIdentifier()});
    }
    ports.append(unlistedDevicePorts(QStringLiteral("/dev"), ports));
    return orderCandidatePorts(ports);
#endif
}

}  // namespace zorvik
