/*
 * Builds the Linux candidate list from the ports Qt reports plus the tty entries in /dev that it
 * leaves out. Ports are matched by the device they resolve to, not by name, so a link to a listed
 * port is not tried twice. The merged list then goes through orderCandidatePorts.
 */
#include "port_candidates.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

namespace zorvik {
namespace {

bool isUsbAdapterName(const QString& name) {
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

// stat follows links, so a link to a pseudo-terminal passes; a path that cannot be examined counts
// as no device.
bool isCharacterDevice(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace

QList<SystemPort> unlistedDevicePorts(const QString& deviceFolder, const QList<SystemPort>& listed) {
    QSet<QString> known;
    for (const SystemPort& port : listed) {
        known.insert(QFileInfo(port.location).canonicalFilePath());
    }
    QList<SystemPort> found;
    // QDir::System is needed because Qt classes device nodes as system files and would otherwise
    // leave them out.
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
        // The canonical path is empty for a link whose target is gone.
        if (device.isEmpty() || !isCharacterDevice(device) || known.contains(device)) {
            continue;
        }
        // Of several links to one device, only the first by name is kept.
        known.insert(device);
        // The entry's own path is kept rather than its target, so the user sees the link's name.
        found.append({entry.absoluteFilePath(), usbAdapter});
    }
    return found;
}

// The remembered port changes nothing here: USB adapters first already puts the unit's adapter ahead.
QStringList systemCandidatePorts(const QString& /*lastAnswered*/) {
    QList<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // A USB vendor id marks the port as an adapter here, while unlisted ports are judged by
        // name.
        ports.append({info.systemLocation(), info.hasVendorIdentifier()});
    }
    ports.append(unlistedDevicePorts(QStringLiteral("/dev"), ports));
    return orderCandidatePorts(ports);
}

QString candidatePortsHelp() {
    return QStringLiteral("Without --port the serial ports the system lists are tried, USB adapters first.");
}

}  // namespace zorvik
