/*
 * Keeps one port name in a small text file, read back as its first line with the whitespace around
 * it trimmed.
 */
#include "last_port.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "data_folders.h"

namespace zorvik {
namespace {

QString lastPortFile() {
    return localDataFolder() + QStringLiteral("/last-port.txt");
}

}  // namespace

QString lastAnsweredPort() {
    QFile file(lastPortFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readLine()).trimmed();
}

void rememberAnsweredPort(const QString& port) {
    if (port == lastAnsweredPort() || !QDir().mkpath(localDataFolder())) {
        return;
    }
    // QSaveFile replaces the old file only on commit(), so a failed write keeps the earlier port.
    QSaveFile file(lastPortFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(port.toUtf8() + '\n');
        file.commit();
    }
}

}  // namespace zorvik
