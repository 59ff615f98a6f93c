#include "settings_commands.h"

#include "console.h"
#include "discovery.h"
#include "messages.h"
#include "pauses.h"
#include "settings_diff.h"
#include "settings_file.h"
#include "settings_file_reader.h"
#include "settings_table.h"
#include "unit_session.h"

using namespace zorvik;

namespace {

// Reads the settings and says why when they cannot be used; the unit is released either way on failure.
std::optional<SettingsReply> readAccepted(UnitSession& session, ExitCode& failure) {
    const SettingsReading reading = session.readSettings();
    if (!session.connected()) {
        printError(lostUnitText(session.port()));
        failure = ExitCode::UnitNotFound;
        return std::nullopt;
    }
    if (reading.check != SettingsReplyCheck::Accepted) {
        UnitSession::reportRejected(reading);
        session.release();
        failure = ExitCode::BadReply;
        return std::nullopt;
    }
    return reading.reply;
}

}  // namespace

ExitCode runScan(const CliOptions& options) {
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    session.release();
    printLine(session.port());
    return ExitCode::Ok;
}

ExitCode runRead(const CliOptions& options) {
    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    ExitCode failure = ExitCode::Ok;
    const std::optional<SettingsReply> reply = readAccepted(session, failure);
    if (!reply) {
        return failure;
    }
    session.release();
    if (options.json) {
        printRaw(QString::fromUtf8(serializeSettingsFile({reply->settings, reply->calibration})));
    } else {
        for (const QString& line : settingsTable(session.port(), *reply)) {
            printLine(line);
        }
    }
    return ExitCode::Ok;
}

ExitCode runWrite(const CliOptions& options) {
    const SettingsFileParse parsed = readSettingsFile(options.file);
    if (!parsed.file) {
        printError(QStringLiteral("%1: %2").arg(options.file, parsed.error));
        return ExitCode::Usage;
    }
    const UnitSettings& settings = parsed.file->settings;

    UnitSession session(options.ports);
    if (!session.find()) {
        return ExitCode::UnitNotFound;
    }
    ExitCode failure = ExitCode::Ok;
    // Only a unit that answers a read is written to.
    if (!readAccepted(session, failure)) {
        return failure;
    }
    if (!session.writeSettings(settings)) {
        printError(lostUnitText(session.port(), QStringLiteral("while sending the settings")));
        return ExitCode::UnitNotFound;
    }
    threadSleep(writePause());
    if (!session.findAgain()) {
        return ExitCode::UnitNotFound;
    }
    const std::optional<SettingsReply> held = readAccepted(session, failure);
    if (!held) {
        return failure;
    }
    session.release();
    const std::vector<SettingDifference> differences = compareSettings(settings, held->settings);
    for (const SettingDifference& difference : differences) {
        printError(QStringLiteral("not kept: ") + differenceLine(difference));
    }
    if (!differences.empty()) {
        return ExitCode::WriteNotKept;
    }
    printLine(QStringLiteral("%1: settings written and read back").arg(session.port()));
    return ExitCode::Ok;
}
