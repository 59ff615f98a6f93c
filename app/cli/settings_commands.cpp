#include "settings_commands.h"

#include <QDateTime>

#include "console.h"
#include "data_folders.h"
#include "english_findings.h"
#include "messages.h"
#include "settings_backup.h"
#include "settings_diff.h"
#include "settings_file.h"
#include "settings_file_reader.h"
#include "settings_table.h"
#include "unit_session.h"

using namespace zorvik;

namespace {

// Values a unit reported that the window could not show as they are, one warning each.
bool warnAboutUneditableValues(const UnitSettings& settings) {
    const std::vector<SettingDifference> outside =
        compareSettings(clampedToEditableRange(settings), settings);
    for (const SettingDifference& value : outside) {
        const bool frequency = value.field == SettingsField::FrequencyCode;
        printError(QStringLiteral("warning: %1 is %2, outside the %3..%4 the window can edit")
                       .arg(settingPlace(value.field, value.line))
                       .arg(value.held)
                       .arg(frequency ? kMinFrequencyCode : kMinSettingValue)
                       .arg(frequency ? kMaxFrequencyCode : kMaxSettingValue));
    }
    return !outside.empty();
}

// The file `path` names, or nothing when it cannot be read or is refused (said on stderr).
std::optional<SettingsFile> settingsFileOrSay(const QString& path) {
    SettingsFileParse parsed = readSettingsFile(path);
    if (!parsed.file) {
        printError(QStringLiteral("%1: %2").arg(path, englishText(parsed.error)));
    }
    return std::move(parsed.file);
}

// The settings of the unit found, or why there are none as an exit code (said on stderr).
struct UnitSettingsRead {
    std::optional<SettingsReply> reply;
    ExitCode failure = ExitCode::Ok;
};

UnitSettingsRead findAndRead(UnitSession& session) {
    if (!session.find()) {
        return {std::nullopt, ExitCode::UnitNotFound};
    }
    const SettingsReading reading = session.read();
    switch (reading.outcome) {
        case SettingsReading::Outcome::Accepted:
            return {reading.reply, ExitCode::Ok};
        case SettingsReading::Outcome::PortLost:
            return {std::nullopt, ExitCode::UnitNotFound};
        case SettingsReading::Outcome::Short:
        case SettingsReading::Outcome::BadStatus:
            break;
    }
    return {std::nullopt, ExitCode::BadReply};
}

// Write and restore alike: only a unit that answers a read is written to, what it holds is backed up
// first, and the write is checked by reading the settings back once the unit has stored them.
ExitCode writeAndCheck(const CliOptions& options, const UnitSettings& settings) {
    UnitSession session(options.ports);
    const UnitSettingsRead before = findAndRead(session);
    if (!before.reply) {
        return before.failure;
    }
    const BackupResult backup = saveSettingsBackup(defaultBackupsFolder(), QDateTime::currentDateTime(),
                                                   session.port(), *before.reply, settings);
    if (backup.error) {
        printError(QStringLiteral("cannot back up the unit's settings (%1); writing all the same")
                       .arg(backup.error.text()));
    }
    const PendingWrite pending = session.unit().writeSettings(settings);
    if (!pending.sentWhole) {
        printError(lostUnitText(session.port(), QStringLiteral("while sending the settings")));
        return ExitCode::UnitNotFound;
    }
    threadSleep(pending.storeTime);
    const WriteCheck check = session.verify(pending);
    switch (check.verdict) {
        // Only the port written to is greeted again, so no other unit can answer there.
        case WriteCheck::Verdict::OtherUnit:
        case WriteCheck::Verdict::Unread:
            printError(QStringLiteral("the settings were sent to %1 but could not be read back; the unit "
                                      "may hold them now: run zorvik-cli read to see")
                           .arg(session.port()));
            return ExitCode::WriteUnchecked;
        case WriteCheck::Verdict::NotKept:
            for (const SettingDifference& difference : check.differences) {
                printError(QStringLiteral("not kept: ") + differenceLine(difference));
            }
            return ExitCode::WriteNotKept;
        case WriteCheck::Verdict::Kept:
            break;
    }
    printLine(QStringLiteral("%1: settings written and read back").arg(session.port()));
    return ExitCode::Ok;
}

}  // namespace

ExitCode runScan(const CliOptions& options) {
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    session.unit().release();
    printLine(session.port());
    return ExitCode::Ok;
}

ExitCode runRead(const CliOptions& options) {
    UnitSession session(options.ports);
    const UnitSettingsRead read = findAndRead(session);
    if (!read.reply) {
        return read.failure;
    }
    session.unit().release();
    const SettingsReply& reply = *read.reply;
    // The raw values, whatever they are: a script sees what the unit holds.
    if (options.json) {
        printRaw(QString::fromUtf8(serializeSettingsFile({reply.settings, reply.calibration})));
    } else {
        for (const QString& line : settingsTable(session.port(), reply)) {
            printLine(line);
        }
    }
    return warnAboutUneditableValues(reply.settings) ? ExitCode::ValuesOutOfRange : ExitCode::Ok;
}

ExitCode runWrite(const CliOptions& options) {
    const std::optional<SettingsFile> file = settingsFileOrSay(options.file);
    return file ? writeAndCheck(options, file->settings) : ExitCode::Usage;
}

// The raw words, not the file's settings: those are what the window could show, which may be less.
ExitCode runRestore(const CliOptions& options) {
    const std::optional<SettingsFile> file = settingsFileOrSay(options.file);
    if (!file) {
        return ExitCode::Usage;
    }
    const HeldSettingsParse held = heldSettingsOfBackup(*file);
    if (!held.settings) {
        printError(QStringLiteral("%1: %2").arg(options.file, englishText(held.error)));
        return ExitCode::Usage;
    }
    return writeAndCheck(options, *held.settings);
}
