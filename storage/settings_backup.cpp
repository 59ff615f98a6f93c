#include "settings_backup.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "dated_file.h"
#include "recording_format.h"
#include "synced_write.h"

namespace zorvik {
namespace {

const QString kHeldKey = QStringLiteral("held");

// "-ttyUSB0", "-pts_3": nothing a file system forbids.
QString portTail(const QString& port) {
    // "/dev/pts/3" becomes "pts/3" and then "pts_3"; any other path keeps just its last part, and
    // an empty result becomes "port".
    QString device = port.startsWith(QStringLiteral("/dev/")) ? port.mid(5) : QFileInfo(port).fileName();
    device.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QLatin1Char('-') + (device.isEmpty() ? QStringLiteral("port") : device);
}

}  // namespace

BackupResult saveSettingsBackup(const QString& folder, const QDateTime& time, const QString& port,
                                const SettingsReply& held, const UnitSettings& toWrite) {
    SettingsFile file;
    file.settings = clampedToEditableRange(held.settings);
    file.calibration = held.calibration;
    file.backup = QJsonObject{
        {QStringLiteral("time"), QString::fromStdString(formatLocalRecordingTime(time.toMSecsSinceEpoch()))},
        {QStringLiteral("port"), port},
        {kHeldKey, settingsJson(held.settings)},
        {QStringLiteral("written"), settingsJson(toWrite)},
    };
    const QByteArray bytes = serializeSettingsFile(file);

    BackupResult result;
    DatedName name;
    name.stem = QStringLiteral("backup");
    name.time = time;
    name.tail = portTail(port);
    name.extension = QStringLiteral(".json");
    // Written into the file that took the name, never renamed over it: an antivirus or a sync client may
    // open a file the moment it appears, and Windows then refuses to replace it.
    QFile out;
    result.error = createDatedFile(out, folder, name, QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (result.error) {
        return result;
    }
    if (const int error = writeSynced(out, bytes)) {
        result.error = {FileError::Kind::Write, out.fileName(), error};
        // A backup cut short is none: nothing is left under its name.
        out.remove();
        return result;
    }
    result.path = out.fileName();
    return result;
}

HeldSettingsParse heldSettingsOfBackup(const SettingsFile& file) {
    const QString path = QStringLiteral("backup.") + kHeldKey;
    HeldSettingsParse parse;
    if (!file.backup || !file.backup->contains(kHeldKey)) {
        parse.error.kind = SettingsFileError::Kind::NotBackup;
        parse.error.field = path;
        return parse;
    }
    parse.settings = parseSettingsJson(file.backup->value(kHeldKey), path, SettingsLimits::Unit, parse.error);
    return parse;
}

}  // namespace zorvik
