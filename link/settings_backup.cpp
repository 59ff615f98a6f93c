/*
 * Writes the settings read from the unit, together with the values about to replace them, to a new
 * JSON file. The content is built once, then numbered names are tried until a free one is found.
 * The result carries either the path or an error, so a caller can tell whether the backup exists
 * before it writes to the unit.
 */
#include "settings_backup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "settings_file.h"

namespace zorvik {
namespace {

// More backups than this within one second on one port means something else is wrong.
constexpr int kMaxNameAttempts = 100;

// "backup-2026-12-14_12-00-05-ttyUSB0.json", "...-pts_3.json": nothing a file system forbids.
QString backupName(const QDateTime& time, const QString& port, int attempt) {
    // "/dev/pts/3" becomes "pts/3" here and "pts_3" after the replacement, so the name cannot
    // point into a subfolder.
    QString device = port.startsWith(QStringLiteral("/dev/")) ? port.mid(5) : QFileInfo(port).fileName();
    device.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString suffix = attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString();
    return QStringLiteral("backup-%1-%2%3.json")
        .arg(time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")),
             device.isEmpty() ? QStringLiteral("port") : device, suffix);
}

}  // namespace

BackupResult saveSettingsBackup(const QString& folder, const QDateTime& time, const QString& port,
                                const SettingsReply& held, const UnitSettings& toWrite) {
    BackupResult result;
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("cannot create %1").arg(folder);
        return result;
    }
    SettingsFile file;
    // The main settings are clamped, while "held" below keeps the unclamped words.
    file.settings = clampedToEditableRange(held.settings);
    file.calibration = held.calibration;
    file.backup = QJsonObject{
        {QStringLiteral("time"), time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), port},
        {QStringLiteral("held"), settingsJson(held.settings)},
        {QStringLiteral("written"), settingsJson(toWrite)},
    };
    const QByteArray bytes = serializeSettingsFile(file);
    const QDir dir(folder);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString path = dir.filePath(backupName(time, port, attempt));
        // Committing a QSaveFile replaces an existing file, so taken names are skipped to keep
        // earlier backups.
        if (QFileInfo::exists(path)) {
            continue;
        }
        QSaveFile out(path);
        // Without a successful commit nothing appears under the path. A failure here ends the
        // search; only a taken name leads to another attempt.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            result.error = QStringLiteral("%1: %2").arg(path, out.errorString());
            return result;
        }
        result.path = path;
        return result;
    }
    result.error = QStringLiteral("no free name in %1").arg(folder);
    return result;
}

}  // namespace zorvik
