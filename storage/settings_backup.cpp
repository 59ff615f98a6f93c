#include "settings_backup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "dated_file.h"
#include "recording_format.h"
#include "system_error.h"

namespace zorvik {
namespace {

const QString kHeldKey = QStringLiteral("held");

// "-ttyUSB0", "-pts_3": nothing a file system forbids.
QString portTail(const QString& port) {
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
    // The name is taken first, so that no other backup gets it; the content then replaces the empty file
    // in one step.
    DatedName name;
    name.stem = QStringLiteral("backup");
    name.time = time;
    name.tail = portTail(port);
    name.extension = QStringLiteral(".json");
    QFile reserved;
    result.error = createDatedFile(reserved, folder, name);
    if (result.error) {
        return result;
    }
    reserved.close();
    QSaveFile out(reserved.fileName());
    clearSystemError();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        result.error = {FileError::Kind::Write, reserved.fileName(), lastSystemError()};
        reserved.remove();
        return result;
    }
    result.path = reserved.fileName();
    return result;
}

HeldSettingsParse heldSettingsOfBackup(const SettingsFile& file) {
    const QString path = QStringLiteral("backup.") + kHeldKey;
    if (!file.backup || !file.backup->contains(kHeldKey)) {
        return {std::nullopt,
                QStringLiteral("no \"%1\" (what the unit held before a write): not a backup").arg(path)};
    }
    HeldSettingsParse parse;
    parse.settings = parseSettingsJson(file.backup->value(kHeldKey), path, SettingsLimits::Unit, parse.error);
    return parse;
}

}  // namespace zorvik
