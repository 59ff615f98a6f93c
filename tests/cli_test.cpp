/*
 * Runs the real command line tool as a child process against a simulated unit on a
 * pseudo-terminal, and checks its exit code, its two output streams and the bytes the unit
 * received. CliProcess starts the tool and gathers a CliResult, while the CliTest fixture supplies
 * the simulator and a temporary folder. Where a command must send nothing, several tests end with
 * a scan, whose greeting would come after any stray byte. A test that runs the tool more than once
 * has to let the unit go idle before clearing what it received, or late bytes of one run would
 * count for the next.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "bare_pty.h"
#include "english_issues.h"
#include "frame_bytes.h"
#include "last_port.h"
#include "locked_pty.h"
#include "log_texts.h"
#include "pdf_text.h"
#include "protocol.h"
#include "recording_reader.h"
#include "sample_unit.h"
#include "settings_file.h"
#include "settings_file_reader.h"
#include "unit1.h"
#include "unit_simulator.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// The longest a run may take to end. A tool that hangs fails its test after 20 s instead of
// blocking the whole suite.
constexpr int kRunLimitMs = 20000;
// How long a test waits for bytes still on their way through the pseudo-terminal. It is a limit
// for the waits, not a pause the tool is expected to make.
constexpr auto kBytesArrive = 2s;

// What a finished run left behind. The exit code starts at -1, which lies outside the 0..255 a
// process can end with here, so an unfilled result cannot pass for a real one.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real executable, with the unit's long pauses shortened as only tests may.
class CliProcess {
public:
    // `prepare` sets up the process (its redirections) before it starts.
    explicit CliProcess(const QStringList& arguments,
                        const std::function<void(QProcess&)>& prepare = nullptr) {
        // An environment set on a QProcess replaces the inherited one, so the current one is
        // copied first. The tool thus sees the same XDG_DATA_HOME as the tests, which look for its
        // backups there.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZORVIK_CLI_WRITE_PAUSE_MS"), QStringLiteral("50"));
        environment.insert(QStringLiteral("ZORVIK_CLI_CALIBRATION_STEP_MS"), QStringLiteral("10"));
        m_process.setProcessEnvironment(environment);
        // Runs after the variables above are set, so that withVariable() can replace one of them,
        // for example a calibration step of 10 ms by one of 200 ms, and before the start, after
        // which a redirection would come too late.
        if (prepare) {
            prepare(m_process);
        }
        m_process.start(QStringLiteral(ZORVIK_CLI_PATH), arguments);
        EXPECT_TRUE(m_process.waitForStarted()) << m_process.errorString().toStdString();
    }

    // For tests that act while the tool runs: they write to its standard input or send a signal to
    // its process id.
    QProcess& process() { return m_process; }

    // Waits for the end and then empties both output buffers, so a second call would find them
    // empty. The exit code means something only after a normal exit, hence the check that no
    // signal ended the process.
    CliResult finish() {
        EXPECT_TRUE(m_process.waitForFinished(kRunLimitMs)) << "zorvik-cli did not end";
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        return {m_process.exitCode(), QString::fromUtf8(m_process.readAllStandardOutput()),
                QString::fromUtf8(m_process.readAllStandardError())};
    }

private:
    QProcess m_process;
};

// A `prepare` for CliProcess that sets one more variable in the tool's environment.
std::function<void(QProcess&)> withVariable(const QString& name, const QString& value) {
    // Adds to the environment the process already has; a fresh one would drop the shortened pauses
    // set by CliProcess. Name and value are captured by copy, because the function returned is
    // called after this one has ended.
    return [name, value](QProcess& process) {
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(name, value);
        process.setProcessEnvironment(environment);
    };
}

// For runs that need nothing done meanwhile: it returns once the tool has ended, so its port is
// free again for the next run.
CliResult runCli(const QStringList& arguments) {
    return CliProcess(arguments).finish();
}

// Empty lines are dropped, the one after the last line end included: "a\n\nb\n" gives "a" and "b".
// A test that cares about blank lines has to compare the whole text instead.
QStringList linesOf(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Takes the command codes as unsigned bytes and casts each one, as a QByteArray holds plain char,
// which may be signed. Comparing two such arrays still compares the same bits.
QByteArray bytes(std::initializer_list<std::uint8_t> values) {
    QByteArray result;
    for (const std::uint8_t value : values) {
        result.append(static_cast<char>(value));
    }
    return result;
}

// Differs from the simulated unit's starting settings in every field.
UnitSettings otherSettings() {
    UnitSettings settings;
    // Four different numbers in each group make swapped lines show up in a comparison. 0 and 4096
    // are the two ends of what a settings file may hold, so the file is still accepted.
    settings.range = {0, 1000, 2000, 4096};
    settings.errorDuration = {11, 12, 13, 14};
    settings.shortCircuit = {4000, 4001, 4002, 4003};
    settings.frequencyCode = 55;
    settings.intervalMinutes = 42;
    settings.controlDisabled = true;
    return settings;
}

// GoogleTest makes a new object of this class for each test, so settings, faults, scripted replies
// and files do not pass from one test to the next. The data folder under XDG_DATA_HOME is not part
// of it, which is why the backup tests compare with what was there earlier.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests compare exact levels, which must therefore stay as they were set.
        unit.setDrifting(false);
        ASSERT_TRUE(unit.start()) << unit.errorString().toStdString();
        ASSERT_TRUE(files.isValid());
    }

    // Names the simulator's port, because without --port the tool would try the serial ports of
    // the machine the tests run on. The option goes to the end, so that the command stays the
    // first argument.
    QStringList onUnit(QStringList arguments) const {
        arguments << QStringLiteral("--port") << unit.portName();
        return arguments;
    }

    // What the unit received, once at least `expected` bytes have come in.
    QByteArray receivedOnce(qsizetype expected) const {
        // `expected` is a minimum, not a limit. Bytes beyond it are returned too, so a tool that
        // sends too much fails the comparison, and when too few come the wait runs out and the
        // comparison shows what did arrive.
        unit.waitForReceived(static_cast<std::size_t>(expected), kBytesArrive);
        // The tool's last bytes may still be on their way through the pseudo-terminal after it ended.
        unit.waitIdle(kBytesArrive);
        return unit.receivedBytes();
    }

    // Replaces a file of the same name, which lets loops use one name for all their cases. The
    // QFile closes as the function returns, so the contents are written out before the tool is
    // given the path. A folder within the name must exist already.
    QString writeFile(const QString& name, const QByteArray& contents) {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    sim::UnitSimulator unit;
    // Removed with all it holds when the test's object goes.
    QTemporaryDir files;
};

// The port is also remembered, in the data folder the window shares, for the next scan.
TEST_F(CliTest, ScanPrintsThePortWhereTheUnitAnswers) {
    // A different name is remembered first, so that the last check cannot pass on what an earlier
    // run left there.
    rememberAnsweredPort(QStringLiteral("/dev/ttyUSB9"));
    const CliResult result =
        runCli({"scan", "--port", "/dev/zorvik-no-such-port", "--port", unit.portName()});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, unit.portName() + "\n");
    // A scan takes the unit no further than the greeting and lets it go again.
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
    EXPECT_EQ(lastAnsweredPort(), unit.portName());
}

// Two ways of not finding a unit stand side by side: a terminal where nobody answers and a device
// that answers the greeting with the wrong byte. Both get a line of their own, in the order of the
// command line, before the closing advice.
TEST_F(CliTest, ScanWithoutAUnitSaysSoOnStderr) {
    BarePty silent;
    sim::Faults wrongAnswer;
    wrongAnswer.helloAnswer = 0x00;
    unit.setFaults(wrongAnswer);

    const CliResult result = runCli({"scan", "--port", silent.portName(), "--port", unit.portName()});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(
        linesOf(result.err),
        QStringList({"zorvik-cli: " + silent.portName() + ": opened, but nothing answered the greeting",
                     "zorvik-cli: " + unit.portName() + ": a device answered 0x00, which is not the unit",
                     "zorvik-cli: no unit answered; check the cable, the unit's power and the port name"}));
    // The release is sent even where no answer came, as a device may have taken the greeting
    // without its answer getting through.
    EXPECT_EQ(silent.takeWritten(), bytes({CMD_HELLO, CMD_RELEASE}));
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
}

TEST_F(CliTest, ReadPrintsTheSettingsAsATable) {
    unit.setSettings(otherSettings());
    // 65535 is the largest 16-bit word and fills the column to its widest. The exit code stays 0
    // with it, since calibration words are not held to the 0..4096 that applies to the settings.
    unit.setCalibration({2100, 1900, 3, 65535});

    const CliResult result = runCli(onUnit({"read"}));

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(linesOf(result.out), QStringList({
                                       "port            " + unit.portName(),
                                       "                  line 1  line 2  line 3  line 4",
                                       "range                  0    1000    2000    4096",
                                       "errorDuration         11      12      13      14",
                                       "shortCircuit        4000    4001    4002    4003",
                                       "calibration         2100    1900       3   65535",
                                       "frequencyCode         55",
                                       "intervalMinutes       42",
                                       "controlDisabled      yes",
                                   }));
    // Reading takes one session: greeting, request, release.
    EXPECT_EQ(receivedOnce(3), bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE}));
}

// Carries the settings from one unit to another through the tool's own output: what read prints as
// JSON is parsed here, then written to a second unit without being changed in between.
TEST_F(CliTest, ReadJsonIsASettingsFileThatWriteTakes) {
    unit.setSettings(otherSettings());
    unit.setCalibration({2100, 1900, 2000, 2050});

    const CliResult read = runCli(onUnit({"read", "--json"}));

    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const SettingsFileParse parsed = parseSettingsFile(read.out.toUtf8());
    ASSERT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
    EXPECT_EQ(parsed.file->settings, otherSettings());
    EXPECT_EQ(parsed.file->calibration, (LineWords{2100, 1900, 2000, 2050}));

    // The second unit has its own starting settings, so finding the others in it shows that they
    // came from the file. Its port is given by hand below, as onUnit() would name the first unit.
    sim::UnitSimulator second;
    ASSERT_TRUE(second.start());
    const QString file = writeFile("copied.json", read.out.toUtf8());
    const CliResult write = runCli({"write", file, "--port", second.portName()});
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
    EXPECT_EQ(second.settings(), otherSettings());
    EXPECT_NE(second.calibration(), unit.calibration()) << "calibration values are never written";
}

// Covers both ways a settings reply can be useless, cut short or complete with a bad status.
// Either ends with code 4 and an empty standard output, so a script does not take half a result
// for a whole one.
TEST_F(CliTest, ReadReportsAShortReplyOrABadStatus) {
    sim::Faults shortReply;
    shortReply.replyLength = 5;
    unit.setFaults(shortReply);
    CliResult result = runCli(onUnit({"read"}));
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(result.err, "zorvik-cli: settings reply of 5 bytes, not 38\n");
    // The unit is released after a bad reply as well.
    EXPECT_EQ(receivedOnce(3), bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE}));
    // One byte is tried separately because the message then needs the singular.
    shortReply.replyLength = 1;
    unit.setFaults(shortReply);
    EXPECT_EQ(runCli(onUnit({"read"})).err, "zorvik-cli: settings reply of 1 byte, not 38\n");

    // A new Faults object starts from the defaults, so this reply has its full length again and
    // just the status is wrong.
    sim::Faults badStatus;
    badStatus.settingsStatus = 7;
    unit.setFaults(badStatus);
    result = runCli(onUnit({"read", "--json"}));
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(result.err, "zorvik-cli: the unit reports status 7 with its settings\n");
}

// The valid file that the helpers below spoil in one place, so that a refusal has one possible
// cause.
QJsonObject goodFileObject() {
    return QJsonDocument::fromJson(serializeSettingsFile({otherSettings(), std::nullopt})).object();
}

// Sets a top-level field, or leaves it out when the value is Undefined. That is how a missing
// field is made, since null would be a field that is there.
QByteArray withTop(const QString& key, const QJsonValue& value) {
    QJsonObject root = goodFileObject();
    if (value.isUndefined()) {
        root.remove(key);
    } else {
        root.insert(key, value);
    }
    return QJsonDocument(root).toJson();
}

// The array and the object taken from it are copies, so the changed line has to be put back into
// the array and the array into the root. Without both steps the file would come out valid.
QByteArray withLineField(int index, const QString& key, const QJsonValue& value) {
    QJsonObject root = goodFileObject();
    QJsonArray lines = root.value("lines").toArray();
    QJsonObject line = lines[index].toObject();
    line.insert(key, value);
    lines[index] = line;
    root.insert("lines", lines);
    return QJsonDocument(root).toJson();
}

// Shortens the list from its end. A count above the number of lines leaves the file as it was.
QByteArray withLines(int count) {
    QJsonObject root = goodFileObject();
    QJsonArray lines = root.value("lines").toArray();
    while (lines.size() > count) {
        lines.removeLast();
    }
    root.insert("lines", lines);
    return QJsonDocument(root).toJson();
}

// `name` labels the case in a failure, and `message` is a part of the expected error line rather
// than the whole of it.
struct BadFile {
    const char* name;
    QByteArray contents;
    QString message;
};

TEST_F(CliTest, WriteRefusesABadFileWithoutSendingAByte) {
    // Limits are tried one step outside: 4097 and -1 for 0..4096, 1 and 101 for 2..100. A
    // QJsonObject holds a key once, so the doubled key is put into the finished text, right behind
    // the opening brace at position 0.
    const std::vector<BadFile> cases{
        {"malformed", "{\"format\": \"zorvik-settings\", \"version\": 1,", "not valid JSON"},
        {"wrong version", withTop("version", 2), "\"version\" 2 is not supported"},
        {"missing field", withTop("intervalMinutes", QJsonValue::Undefined),
         "missing field \"intervalMinutes\""},
        {"unknown field", withLineField(1, "gain", 3), "unknown field \"lines[1].gain\""},
        {"value 4097", withLineField(2, "shortCircuit", 4097),
         "\"lines[2].shortCircuit\" is 4097, outside 0..4096"},
        {"value -1", withLineField(0, "range", -1), "\"lines[0].range\" is -1, outside 0..4096"},
        {"frequency 1", withTop("frequencyCode", 1), "\"frequencyCode\" is 1, outside 2..100"},
        {"frequency 101", withTop("frequencyCode", 101), "\"frequencyCode\" is 101, outside 2..100"},
        {"not an integer", withTop("intervalMinutes", 2.5),
         "\"intervalMinutes\" must be a whole number, not 2.5"},
        {"three lines", withLines(3), "\"lines\" has 3 entries; it must have exactly 4"},
        {"control flag not a bool", withTop("controlDisabled", "no"),
         "\"controlDisabled\" must be true or false, not \"no\""},
        {"key given twice", withTop("intervalMinutes", 5).insert(1, "\"intervalMinutes\": 99999,"),
         "field \"intervalMinutes\" is given more than once"},
    };
    const UnitSettings before = unit.settings();
    for (const BadFile& c : cases) {
        const QString path = writeFile(QStringLiteral("bad.json"), c.contents);
        const CliResult result = runCli(onUnit({"write", path}));
        EXPECT_EQ(result.exitCode, 2) << c.name;
        EXPECT_TRUE(result.out.isEmpty()) << c.name;
        // Exactly one line: the file's error is not followed by a second message about the unit.
        EXPECT_EQ(linesOf(result.err).size(), 1) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.startsWith("zorvik-cli: " + path + ": ")) << c.name;
        EXPECT_TRUE(result.err.contains(c.message)) << c.name << ": " << result.err.toStdString();
    }
    // A file that cannot be read gets the same code as one with bad contents.
    const CliResult missing = runCli(onUnit({"write", files.filePath("no-such-file.json")}));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();

    // The unit takes bytes in order: had anything been sent above, it would come before this greeting.
    ASSERT_EQ(runCli(onUnit({"scan"})).exitCode, 0);
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
    EXPECT_EQ(unit.settings(), before);
}

TEST_F(CliTest, WriteRefusesAFileLargerThanAnySettingsFile) {
    // Spaces after the closing brace leave the JSON valid, so the size is all that can be held
    // against this file.
    const QString padded = writeFile("padded.json", serializeSettingsFile({otherSettings(), std::nullopt}) +
                                                        QByteArray(kMaxSettingsFileSize, ' '));
    const QString refusal = QStringLiteral(": larger than 64 KiB; no settings file is that large\n");
    // Both devices deliver bytes without end. A tool that read its input whole before looking at
    // the size would not come back within kRunLimitMs.
    for (const QString& path : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom"), padded}) {
        const CliResult result = runCli(onUnit({"write", path}));
        EXPECT_EQ(result.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << path.toStdString();
        EXPECT_EQ(result.err, "zorvik-cli: " + path + refusal);
    }
    // The limit holds for standard input too, which the message names as "-".
    const CliResult fromStdin =
        CliProcess(onUnit({"write", "-"}), [](QProcess& p) { p.setStandardInputFile("/dev/zero"); }).finish();
    EXPECT_EQ(fromStdin.exitCode, 2);
    EXPECT_EQ(fromStdin.err, "zorvik-cli: -" + refusal);

    ASSERT_EQ(runCli(onUnit({"scan"})).exitCode, 0);
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
}

// Checks a successful write from both sides, by what the unit holds afterwards and by every byte
// sent on the way.
TEST_F(CliTest, WriteSendsTheBlockAndChecksTheUnitKeptIt) {
    // The file carries calibration words as well. The block expected below is built from the
    // settings alone, so sending them would show.
    const QString path =
        writeFile("unit.json", serializeSettingsFile({otherSettings(), LineWords{1, 2, 3, 4}}));

    const CliResult result = runCli(onUnit({"write", path}));

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, unit.portName() + ": settings written and read back\n");
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    EXPECT_EQ(unit.settings(), otherSettings());
    // Two sessions. The first reads what the unit holds, for the backup, then sends the command
    // with its block and releases the unit. The second greets it anew and reads the settings back
    // for the comparison.
    const QByteArray expected = bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_WRITE_SETTINGS}) +
                                sample_unit::settingsBlock(otherSettings()) +
                                bytes({CMD_RELEASE, CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE});
    EXPECT_EQ(receivedOnce(expected.size()), expected);
}

// What the unit held is kept before the write replaces it, where the window keeps its backups too.
TEST_F(CliTest, WriteBacksUpWhatTheUnitHeld) {
    const UnitSettings before = unit.settings();
    // The tool inherits XDG_DATA_HOME from this process and so puts its backups here. Other tests
    // write there too, hence the list of names taken before the run.
    const QDir backups(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/zorvik-configurator/backups");
    const QStringList earlier = backups.entryList(QDir::Files);

    const CliResult result = runCli(
        onUnit({"write", writeFile("unit.json", serializeSettingsFile({otherSettings(), std::nullopt}))}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    // Taking away the earlier names leaves what this run added, whatever the files are called.
    QStringList added = backups.entryList(QDir::Files);
    for (const QString& name : earlier) {
        added.removeAll(name);
    }
    ASSERT_EQ(added.size(), 1);
    const SettingsFileParse parsed = readSettingsFile(backups.filePath(added[0]));
    ASSERT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
    // The backup holds the settings from before the write, not the ones just sent.
    EXPECT_EQ(parsed.file->settings, before);
    ASSERT_TRUE(parsed.file->backup);
    EXPECT_EQ(parsed.file->backup->value("port").toString(), unit.portName());
}

// A settings file with no calibration and no backup part.
QByteArray plainSettingsFile(const UnitSettings& settings) {
    SettingsFile file;
    file.settings = settings;
    return serializeSettingsFile(file);
}

// A backup as a write leaves it: a settings file whose "backup.held" is what the unit held.
QByteArray backupHolding(const QJsonObject& held) {
    // The file's own settings are those of otherSettings() whatever `held` contains. A test that
    // passes different ones can therefore tell which of the two parts the tool sent.
    QJsonObject root = QJsonDocument::fromJson(plainSettingsFile(otherSettings())).object();
    root.insert("backup", QJsonObject{{"held", held}});
    return QJsonDocument(root).toJson();
}

// The backups made before each write, newest last.
QStringList backupsIn(const QDir& folder) {
    return folder.entryList(QDir::Files, QDir::Name);
}

// A unit holding a word the window cannot show gets it back from the backup a write made.
TEST_F(CliTest, RestorePutsBackTheUnitsOwnWordsFromABackup) {
    // 5000 is above the 4096 and 150 above the 100 that a settings file may hold. The write
    // command would refuse both, so this shows that restore follows a wider rule.
    UnitSettings held = unit.settings();
    held.range[1] = 5000;
    held.frequencyCode = 150;
    unit.setSettings(held);
    const QDir backups(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/zorvik-configurator/backups");
    const QStringList earlier = backupsIn(backups);
    const CliResult write =
        runCli(onUnit({"write", writeFile("unit.json", plainSettingsFile(otherSettings()))}));
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    // Makes sure the write really replaced the odd words; otherwise the restore could pass without
    // doing a thing.
    ASSERT_EQ(unit.settings(), otherSettings());
    QStringList added = backupsIn(backups);
    for (const QString& name : earlier) {
        added.removeAll(name);
    }
    ASSERT_EQ(added.size(), 1);
    // The release of the write may still be arriving. Cleared too early, it would turn up at the
    // front of the bytes expected from the restore.
    unit.waitIdle(kBytesArrive);
    unit.clearReceived();

    const CliResult restore = runCli(onUnit({"restore", backups.filePath(added[0])}));

    EXPECT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    EXPECT_EQ(restore.out, unit.portName() + ": settings written and read back\n");
    // A restore talks to the unit just as a write does, reading before and after, but the block is
    // made of the words held earlier.
    const QByteArray expected = bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_WRITE_SETTINGS}) +
                                sample_unit::settingsBlock(held) +
                                bytes({CMD_RELEASE, CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE});
    EXPECT_EQ(receivedOnce(expected.size()), expected);
    EXPECT_EQ(unit.settings(), held);
    const CliResult read = runCli(onUnit({"read", "--json"}));
    // The restored words are again outside what the window can edit, so read prints them and ends
    // with 7 instead of 0.
    EXPECT_EQ(read.exitCode, 7);
    EXPECT_TRUE(read.out.contains("\"range\": 5000")) << read.out.toStdString();
    // One backup came from the write and one from the restore.
    EXPECT_EQ(backupsIn(backups).size(), earlier.size() + 2) << "the restore backed up what it replaced";
}

// Only a backup's record of the unit can be restored; anything else is refused before the unit is looked for.
TEST_F(CliTest, RestoreRefusesAFileThatIsNoBackup) {
    const QByteArray settingsFile = plainSettingsFile(otherSettings());
    // 70000 is more than the 65535 a 16-bit word can hold. The number is put into the JSON
    // directly, as UnitSettings stands for what a unit can hold.
    QJsonObject beyondAWord = settingsJson(otherSettings());
    beyondAWord.insert("intervalMinutes", 70000);
    struct Case {
        const char* name;
        QByteArray contents;
        QString error;
    };
    // The first case is a good settings file, refused just because it has no "backup.held". The
    // second has that part with one word too large, and the third is not JSON at all.
    const std::vector<Case> cases{
        {"a settings file", settingsFile,
         "no \"backup.held\" (what the unit held before a write): not a backup"},
        {"a word beyond 16 bits", backupHolding(beyondAWord),
         "\"backup.held.intervalMinutes\" is 70000, outside 0..65535"},
        {"no JSON", "backup", "not valid JSON: illegal value at offset 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile("file.json", c.contents);
        const CliResult result = runCli(onUnit({"restore", path}));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_EQ(result.err, "zorvik-cli: " + path + ": " + c.error + "\n");
    }
    EXPECT_TRUE(unit.receivedBytes().isEmpty());
    // The counterpart to the refusals: a file made by the same helper with words in range goes
    // through, so it was not the helper's way of building the file that was refused.
    ASSERT_EQ(
        runCli(onUnit({"restore", writeFile("file.json", backupHolding(settingsJson(otherSettings())))}))
            .exitCode,
        0);
    EXPECT_EQ(unit.settings(), otherSettings()) << "the same file with its held part is restored";
}

// Shows that "-" in place of a file name reads the settings from standard input.
TEST_F(CliTest, WriteTakesTheFileFromStdin) {
    CliProcess cli(onUnit({"write", "-"}));
    cli.process().write(serializeSettingsFile({otherSettings(), std::nullopt}));
    // Closing the channel is what the tool sees as the end of the file. Left open, it would go on
    // waiting for more.
    cli.process().closeWriteChannel();
    const CliResult result = cli.finish();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(unit.settings(), otherSettings());
}

// The unit takes one of two changed values and keeps its old interval. The tool has to find that
// by reading back, as nothing in the sending tells it, and it ends with 3.
TEST_F(CliTest, WriteNamesEveryValueTheUnitDidNotKeep) {
    sim::Faults faults;
    faults.keepsOldInterval = true;
    unit.setFaults(faults);
    UnitSettings wanted = unit.settings();
    // The error text below has the old value 5 written out, so a simulator starting with another
    // interval should fail here, where the reason is plain.
    ASSERT_EQ(wanted.intervalMinutes, 5);
    wanted.intervalMinutes = 7;
    // This change is kept by the unit, so it must not appear among the values reported. The last
    // check confirms that it arrived.
    wanted.range[2] = 401;
    const QString path = writeFile("unit.json", serializeSettingsFile({wanted, std::nullopt}));

    const CliResult result = runCli(onUnit({"write", path}));

    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(linesOf(result.err),
              QStringList({"zorvik-cli: not kept: intervalMinutes: wrote 7, unit holds 5"}));
    EXPECT_EQ(unit.settings().range[2], 401);
}

// One write check serves both front ends: the same unit, keeping its old interval, gets the same verdict.
TEST_F(CliTest, TheWindowAndTheToolGiveTheSameVerdictOnAWrite) {
    sim::Faults faults;
    faults.keepsOldInterval = true;
    unit.setFaults(faults);
    UnitSettings wanted = unit.settings();
    const int heldInterval = wanted.intervalMinutes;
    wanted.intervalMinutes = heldInterval + 4;

    // The tool runs to its end first, which frees the port for the window. As the unit kept its
    // old interval, the window starts from the same held value as the tool did.
    const CliResult tool =
        runCli(onUnit({"write", writeFile("unit.json", serializeSettingsFile({wanted, {}}))}));
    EXPECT_EQ(tool.exitCode, 3);
    EXPECT_EQ(linesOf(tool.err),
              QStringList{QStringLiteral("zorvik-cli: not kept: intervalMinutes: wrote %1, unit holds %2")
                              .arg(heldInterval + 4)
                              .arg(heldInterval)});

    FormOptions options;
    // Offers the window the simulator's port and no other, so it does not go looking on the
    // machine's own ports.
    options.ports = [this] { return QStringList{unit.portName()}; };
    TForm1 window(options);
    window.FormCreate();
    window.findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->setValue(heldInterval + 4);
    window.findChild<QPushButton*>(QStringLiteral("Button5"))->click();
    // The timer's handler is called by hand, so the test does not have to wait for the timer to
    // fire before it reads the log.
    window.Timer1Timer();
    // The window's log has to give the same two numbers as the tool's error line, the value
    // written and then the value held, in its own words.
    EXPECT_EQ(window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().split('\n'),
              QStringList({log_texts::kFound, log_texts::kSettingsNotKept,
                           log_texts::kSettingDifference.arg(QStringLiteral("Интервал измерения (Мин)"))
                               .arg(heldInterval + 4)
                               .arg(heldInterval)}));
}

// The read that comes before a write also decides whether there is a write. With a bad status the
// run ends with the read's code 4, and no settings block leaves the tool.
TEST_F(CliTest, WriteLeavesAUnitThatDoesNotReadWell) {
    sim::Faults badStatus;
    badStatus.settingsStatus = 1;
    unit.setFaults(badStatus);
    const UnitSettings before = unit.settings();
    const QString path = writeFile("unit.json", serializeSettingsFile({otherSettings(), std::nullopt}));

    const CliResult result = runCli(onUnit({"write", path}));

    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.err, "zorvik-cli: the unit reports status 1 with its settings\n");
    // The write command is missing from the session, and the release is still there.
    EXPECT_EQ(receivedOnce(3), bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE}));
    EXPECT_EQ(unit.settings(), before);
}

// The settings went out; whether the unit holds them is unknown, which is neither success nor "no unit".
TEST_F(CliTest, AWriteThatCannotBeReadBackSaysTheSettingsWereSent) {
    struct Case {
        const char* name;
        QByteArray reread;
    };
    // A complete reply whose contents are those wanted, so its status is the one thing wrong with
    // it. Matching settings must not be taken for a success then.
    SettingsReply rejected;
    rejected.settings = otherSettings();
    rejected.status = 3;
    const std::vector<Case> cases{
        {"short re-read", QByteArray(5, '\0')},
        {"re-read with a bad status", toBytes(encodeSettingsReply(rejected))},
    };
    const QString path = writeFile("unit.json", serializeSettingsFile({otherSettings(), std::nullopt}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit is shared by the cases. receivedOnce() at the end of the previous turn has
        // already waited for it to go idle, so nothing late is missed by clearing here.
        unit.clearReceived();
        // Scripted replies are used up in order. This good one answers the read before the write,
        // and the next, taken from the case, answers the read after it.
        unit.scriptReply(CMD_READ_SETTINGS, toBytes(encodeSettingsReply({unit.settings(), 0, {}})));
        unit.scriptReply(CMD_READ_SETTINGS, c.reread);

        const CliResult result = runCli(onUnit({"write", path}));

        EXPECT_EQ(result.exitCode, 6);
        EXPECT_TRUE(result.out.isEmpty());
        // Earlier lines may say what was wrong with the second reply; the advice to the operator
        // has to be the last thing on the screen.
        EXPECT_EQ(linesOf(result.err).last(),
                  "zorvik-cli: the settings were sent to " + unit.portName() +
                      " but could not be read back; the unit may hold them now: run zorvik-cli read to see");
        // The whole conversation took place, the second session included: the failure lies in the
        // answer, not in a step left out.
        const QByteArray expected = bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_WRITE_SETTINGS}) +
                                    sample_unit::settingsBlock(otherSettings()) +
                                    bytes({CMD_RELEASE, CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE});
        EXPECT_EQ(receivedOnce(expected.size()), expected);
    }
}

// Keeps a pseudo-terminal's number taken while it is held open: once its unit is pulled, the number cannot go
// to another test's terminal, whose unit a look for the old name would then greet.
class PortNameHold {
public:
    // O_NOCTTY keeps the terminal from becoming the test process's controlling one, and O_NONBLOCK
    // keeps the open from waiting. A failed open leaves -1, which held() reports, so a test must
    // ask before it relies on the hold.
    explicit PortNameHold(const QString& port)
        : m_fd(::open(qPrintable(port), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PortNameHold() {
        // A failed open left nothing to close.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Two copies would close the same descriptor twice, and the second close could hit a file
    // opened in between.
    PortNameHold(const PortNameHold&) = delete;
    PortNameHold& operator=(const PortNameHold&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A write or a restore to a unit that misbehaves once found ends with the code of what went wrong, said on
// its last line: the same check of the written settings serves both.
TEST_F(CliTest, WriteAndRestoreEndWithTheCodeOfWhatWentWrong) {
    const UnitSettings held = unit.settings();
    UnitSettings wanted = otherSettings();
    // Two more than the unit holds, so a unit that keeps its old interval is sure to differ from
    // what was sent.
    wanted.intervalMinutes = held.intervalMinutes + 2;
    const QString settingsPath = writeFile("unit.json", plainSettingsFile(wanted));
    const QString backupPath = writeFile("backup.json", backupHolding(settingsJson(wanted)));
    // `sent` ends with the first session, release included. A unit pulled after it gets no more
    // than this, while `wholeWrite` adds the session that reads the settings back.
    const QByteArray sent = bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_WRITE_SETTINGS}) +
                            sample_unit::settingsBlock(wanted) + bytes({CMD_RELEASE});
    const QByteArray wholeWrite = sent + bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE});
    using LastError = std::function<QString(const QString& port)>;
    const LastError notKept = [&](const QString&) {
        return QStringLiteral("zorvik-cli: not kept: intervalMinutes: wrote %1, unit holds %2")
            .arg(wanted.intervalMinutes)
            .arg(held.intervalMinutes);
    };
    const LastError unread = [](const QString& port) {
        return "zorvik-cli: the settings were sent to " + port +
               " but could not be read back; the unit may hold them now: run zorvik-cli read to see";
    };
    const LastError lostWhileSending = [](const QString& port) {
        return "zorvik-cli: lost the unit on " + port +
               " while sending the settings; check the cable and the unit's power";
    };
    // Makes a step for the table below from a function that sets one fault. The step starts from
    // default faults each time it runs, and it runs once the loop has the unit ready, not when the
    // table is built.
    const auto withFaults = [this](void (*set)(sim::Faults&)) {
        return [this, set] {
            sim::Faults faults;
            set(faults);
            unit.setFaults(faults);
        };
    };
    const auto keepsOldInterval = withFaults([](sim::Faults& f) { f.keepsOldInterval = true; });
    const auto stopsTaking = withFaults([](sim::Faults& f) { f.stopsTakingAfterSettings = true; });
    // Two replies are scripted: a good one for the read before the settings go out, and five bytes
    // for the read after it.
    const auto shortReRead = [this] {
        unit.scriptReply(CMD_READ_SETTINGS, toBytes(encodeSettingsReply({unit.settings(), 0, {}})));
        unit.scriptReply(CMD_READ_SETTINGS, QByteArray(5, '\0'));
    };
    // The unit stores the settings for a second: it is pulled meanwhile.
    const auto longPause = withVariable(QStringLiteral("ZORVIK_CLI_WRITE_PAUSE_MS"), QStringLiteral("1000"));
    // Waits until the first session has arrived in full and then pulls the unit, well within the
    // second the tool pauses before reading back. Pulled sooner, the loss would fall into the
    // sending and end with another code.
    const auto pullOnceSent = [&] {
        ASSERT_TRUE(unit.waitForReceived(static_cast<std::size_t>(sent.size()), kBytesArrive));
        unit.unplug();
    };
    // `fault` prepares the unit before the tool starts, `prepare` sets up the tool's process, and
    // `during` acts while the tool runs. The last two have defaults, so most cases leave them out.
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void()> fault;
        int exitCode;
        LastError lastError;
        QByteArray received;
        std::function<void(QProcess&)> prepare = nullptr;
        std::function<void()> during = [] {};
    };
    const std::vector<Case> cases{
        {"restore to a unit that keeps its old interval",
         {"restore", backupPath},
         keepsOldInterval,
         3,
         notKept,
         wholeWrite},
        {"restore whose re-read is cut short", {"restore", backupPath}, shortReRead, 6, unread, wholeWrite},
        {"write to a unit pulled while it stores the settings",
         {"write", settingsPath},
         [] {},
         6,
         unread,
         sent,
         longPause,
         pullOnceSent},
        {"restore to a unit pulled while it stores the settings",
         {"restore", backupPath},
         [] {},
         6,
         unread,
         sent,
         longPause,
         pullOnceSent},
        {"write to a unit that stops taking bytes before the settings",
         {"write", settingsPath},
         stopsTaking,
         1,
         lostWhileSending,
         bytes({CMD_HELLO, CMD_READ_SETTINGS})},
        {"restore to a unit that stops taking bytes before the settings",
         {"restore", backupPath},
         stopsTaking,
         1,
         lostWhileSending,
         bytes({CMD_HELLO, CMD_READ_SETTINGS})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new line for each case: a pulled or stopped one stays so.
        unit.unplug();
        ASSERT_TRUE(unit.replug());
        // Undoes the faults, settings and bytes of the case before. This has to come before
        // c.fault(), which would otherwise be wiped out again.
        unit.setFaults({});
        unit.setSettings(held);
        unit.clearReceived();
        c.fault();
        // Read after replugging, as the new line may have another name. It is kept because the
        // expected error names the port even when the unit has been pulled by then.
        const QString port = unit.portName();
        // Taken before the tool starts and held to the end of the turn, so the name stays taken
        // through the tool's second look for the unit.
        const PortNameHold hold(port);
        ASSERT_TRUE(hold.held()) << std::strerror(errno);

        CliProcess cli(onUnit(c.arguments), c.prepare);
        c.during();
        const CliResult result = cli.finish();

        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        // last() needs a list that is not empty, so a run without any error text has to stop the
        // test here.
        ASSERT_FALSE(result.err.isEmpty());
        EXPECT_EQ(linesOf(result.err).last(), c.lastError(port)) << result.err.toStdString();
        EXPECT_EQ(receivedOnce(c.received.size()), c.received);
    }
}

// A backup that cannot be made is said, and the write goes on: what the operator asked for is the write.
TEST_F(CliTest, AWriteGoesOnWithoutItsBackup) {
    // A data folder of its own keeps the file in the way from reaching the other tests' backups.
    const QString dataHome = files.filePath("data");
    const QString backups = dataHome + "/zorvik-configurator/backups";
    ASSERT_TRUE(QDir().mkpath(dataHome + "/zorvik-configurator"));
    // A plain file with the folder's name stops the folder from being made even for a user with
    // all rights, where taking away permissions would not.
    writeFile("data/zorvik-configurator/backups", "a file where the folder belongs");
    const QString path = writeFile("unit.json", plainSettingsFile(otherSettings()));

    const CliResult result =
        CliProcess(onUnit({"write", path}), withVariable(QStringLiteral("XDG_DATA_HOME"), dataHome)).finish();

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, unit.portName() + ": settings written and read back\n");
    const QStringList errors = linesOf(result.err);
    ASSERT_EQ(errors.size(), 1) << result.err.toStdString();
    // The start and the end are compared, leaving out the system's own reason between them.
    EXPECT_TRUE(errors[0].startsWith(
        "zorvik-cli: cannot back up the unit's settings (cannot create the folder " + backups))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith("); writing all the same")) << errors[0].toStdString();
    EXPECT_EQ(unit.settings(), otherSettings());
    EXPECT_TRUE(QFileInfo(backups).isFile()) << "the file in the way is left as it was";
}

// A unit may hold words the window cannot show as they are; read says so instead of passing them on
// silently, and its JSON keeps the raw values (which write then refuses).
TEST_F(CliTest, ReadWarnsAboutEveryValueTheWindowCannotEdit) {
    UnitSettings held = unit.settings();
    held.range[1] = 5000;
    held.frequencyCode = 150;
    unit.setSettings(held);

    // The results are printed in full although the exit code is not 0: 7 says that they are there
    // but hold values the window cannot edit.
    const CliResult table = runCli(onUnit({"read"}));
    EXPECT_EQ(table.exitCode, 7);
    EXPECT_TRUE(table.out.contains("5000")) << table.out.toStdString();
    const QStringList warnings{
        "zorvik-cli: warning: lines[1].range (line 2) is 5000, outside the 0..4096 the window can edit",
        "zorvik-cli: warning: frequencyCode is 150, outside the 2..100 the window can edit"};
    // The warnings go to standard error, so the JSON on standard output stays something a program
    // can parse.
    EXPECT_EQ(linesOf(table.err), warnings);

    const CliResult json = runCli(onUnit({"read", "--json"}));
    EXPECT_EQ(json.exitCode, 7);
    EXPECT_EQ(linesOf(json.err), warnings);
    const SettingsFileParse parsed = parseSettingsFile(json.out.toUtf8());
    // The file format is stricter than what read prints. The raw 5000 is in the output, but
    // parsing it as a settings file fails.
    EXPECT_FALSE(parsed.file);
    EXPECT_TRUE(json.out.contains("5000"));
    // The read's release may still be on its way through the pseudo-terminal after the tool ended.
    ASSERT_TRUE(unit.waitIdle(kBytesArrive));
    unit.clearReceived();
    // Refused as a bad file with code 2, before the unit is looked for.
    EXPECT_EQ(runCli(onUnit({"write", writeFile("raw.json", json.out.toUtf8())})).exitCode, 2);
    EXPECT_TRUE(unit.receivedBytes().isEmpty());
}

// Each port the unit was not found on is named with a reason a person can act on.
TEST_F(CliTest, ScanNamesTheReasonForEveryPortItPassedOver) {
    BarePty held;
    // Opening the port with QSerialPort locks it, which is how the tool can tell that another
    // program is using it.
    QSerialPort otherProgram(held.portName());
    ASSERT_TRUE(otherProgram.open(QIODevice::ReadWrite));
    const QString plainFile = writeFile("ttyUSB5", "not a port");
    const QString missing = QStringLiteral("/dev/zorvik-no-such-port");
    // Stands for a port that exists but fails to open with an error that has no sentence of its
    // own. The tool then passes on the system's text, here that of EIO.
    LockedPty locked;
    const QString loop = files.filePath("ttyLoop");
    // A link that points to itself cannot be followed, so opening it fails with ELOOP, which is
    // neither a missing port nor a file of the wrong kind.
    ASSERT_TRUE(QFile::link(loop, loop));

    const CliResult result = runCli({"scan", "--port", missing, "--port", files.path(), "--port", plainFile,
                                     "--port", held.portName(), "--port", locked.portName(), "--port", loop});

    EXPECT_EQ(result.exitCode, 1);
    // One line for each port in the order of the command line, then the general advice. strerror()
    // gives the expected text, so the test does not depend on how the system words it.
    EXPECT_EQ(
        linesOf(result.err),
        QStringList({"zorvik-cli: " + missing + ": no such port",
                     "zorvik-cli: " + files.path() + ": not a serial port",
                     "zorvik-cli: " + plainFile + ": not a serial port",
                     "zorvik-cli: " + held.portName() + ": in use by another program; close it and try again",
                     "zorvik-cli: " + locked.portName() +
                         ": the system would not open it: " + QString::fromLocal8Bit(std::strerror(EIO)),
                     "zorvik-cli: " + loop +
                         ": the system would not open it: " + QString::fromLocal8Bit(std::strerror(ELOOP)),
                     "zorvik-cli: no unit answered; check the cable, the unit's power and the port name"}));
}

// Follows a calibration that nothing disturbs, from the progress shown to the time the unit was
// given.
TEST_F(CliTest, CalibrateWaitsItsStepsAndShowsProgress) {
    const CliResult result = runCli(onUnit({"calibrate"}));

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Standard output is a pipe here, so progress comes as whole lines, one for every fifth step
    // and one at the start. On a terminal a single line is redrawn instead.
    EXPECT_EQ(linesOf(result.out),
              QStringList({"Calibrating: 0/30", "Calibrating: 5/30", "Calibrating: 10/30",
                           "Calibrating: 15/30", "Calibrating: 20/30", "Calibrating: 25/30",
                           "Calibrating: 30/30", unit.portName() + ": calibration time over"}));
    // An ASSERT, because the entries for these three bytes are read by index below.
    ASSERT_EQ(receivedOnce(3), bytes({CMD_HELLO, CMD_CALIBRATE, CMD_RELEASE}));
    const std::vector<sim::ReceivedByte> received = unit.received();
    // Byte 1 is the calibrate command and byte 2 the release. Thirty steps of 10 ms have to lie
    // between them, so at least 300 ms.
    EXPECT_GE(received[2].at - received[1].at, 30 * 10ms) << "released before its thirty steps";
}

// The unit gone 3 s into its calibration: waiting out the 30 s and reporting success would be a lie.
TEST_F(CliTest, CalibrateFailsWhenTheUnitIsLostOnTheWay) {
    // Kept from before the unit is pulled, since the error has to name the port it was lost on.
    const QString port = unit.portName();
    CliProcess cli(onUnit({"calibrate"}));
    // The greeting and the calibrate command have arrived, so the unit is pulled during the wait
    // and not while it is being looked for.
    ASSERT_TRUE(unit.waitForReceived(2, kBytesArrive));
    ASSERT_EQ(unit.receivedBytes(), bytes({CMD_HELLO, CMD_CALIBRATE}));
    unit.unplug();

    const CliResult result = cli.finish();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.out.contains("calibration time over")) << result.out.toStdString();
    // Just the last line is looked at, as Qt's own message about the port may come before it.
    EXPECT_TRUE(linesOf(result.err).last().startsWith("zorvik-cli: lost the unit on " + port))
        << result.err.toStdString();
}

// Interrupted, the tool stops waiting at the end of the step under way, releases the unit and says how
// far the wait got: the unit itself goes on calibrating.
TEST_F(CliTest, CalibrateInterruptedReleasesTheUnitAndSaysHowFarItGot) {
    CliProcess cli(onUnit({"calibrate"}),
                   withVariable(QStringLiteral("ZORVIK_CLI_CALIBRATION_STEP_MS"), QStringLiteral("200")));
    // At 200 ms a step the whole calibration would take 6 s, so a signal sent right after the
    // second byte falls into the first steps.
    ASSERT_TRUE(unit.waitForReceived(2, kBytesArrive));
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.process().processId()), SIGINT), 0);

    const CliResult result = cli.finish();

    // 130 is the usual 128 plus the number of SIGINT, which is 2.
    EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
    EXPECT_EQ(receivedOnce(3), bytes({CMD_HELLO, CMD_CALIBRATE, CMD_RELEASE}));
    const QStringList errors = linesOf(result.err);
    ASSERT_FALSE(errors.isEmpty());
    // One digit stands for the step, so the tool must have stopped before its tenth, that is
    // within about 2 s, and not at the end of its time. The pattern's end makes sure that nothing
    // follows the sentence.
    EXPECT_TRUE(errors.last().contains(QRegularExpression(
        QStringLiteral("interrupted after [0-9] of 30 steps; the unit may still be calibrating$"))))
        << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("calibration time over")) << result.out.toStdString();
}

// SIGTERM, as a service manager or kill sends it, ends calibrate and measure as Ctrl+C does: the unit is
// released last and the tool ends with 130.
TEST_F(CliTest, SigtermEndsCalibrateAndMeasureAsCtrlCDoes) {
    // One row for each command that waits, as those are the ones a signal has to be able to stop.
    struct Case {
        QStringList arguments;
        // Bytes the unit has received once the command is under way.
        std::size_t underWay;
    };
    // For calibrate the 2 bytes are greeting and command. For measure the 5 bytes are the greeting
    // and two samples of two bytes each, so the signal comes between or within later samples.
    const std::vector<Case> cases{
        {{"calibrate"}, 2},
        {{"measure", "--interval", "0.05", "--csv"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The second case uses the same unit, so the first one's last byte has to be in before the
        // record is cleared.
        unit.waitIdle(kBytesArrive);
        unit.clearReceived();
        CliProcess cli(onUnit(c.arguments),
                       withVariable(QStringLiteral("ZORVIK_CLI_CALIBRATION_STEP_MS"), QStringLiteral("200")));
        ASSERT_TRUE(unit.waitForReceived(c.underWay, 10s));
        ASSERT_EQ(::kill(static_cast<pid_t>(cli.process().processId()), SIGTERM), 0);

        const CliResult result = cli.finish();

        // SIGTERM gives 130 as well, not the 143 that 128 plus its own number would make.
        EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
        // At least one byte more than before the signal, the release. Measure may have sent
        // further samples by then, so the checks look at the last byte and at the count of
        // releases, not at the whole sequence.
        const QByteArray received = receivedOnce(static_cast<qsizetype>(c.underWay) + 1);
        ASSERT_FALSE(received.isEmpty());
        EXPECT_EQ(received.back(), static_cast<char>(CMD_RELEASE)) << received.toHex(' ').toStdString();
        EXPECT_EQ(received.count(static_cast<char>(CMD_RELEASE)), 1);
    }
}

// With a terminal as its standard output the tool draws a bar over itself instead of printing
// lines.
TEST_F(CliTest, CalibrateRedrawsOneLineOnATerminal) {
    BarePty terminal;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZORVIK_CLI_CALIBRATION_STEP_MS"), QStringLiteral("10"));
    process.setProcessEnvironment(environment);
    // The tool writes to the pseudo-terminal itself and not to a pipe, so it finds a terminal
    // there and chooses the bar.
    process.setStandardOutputFile(terminal.portName());
    process.start(QStringLiteral(ZORVIK_CLI_PATH), onUnit({"calibrate"}));
    ASSERT_TRUE(process.waitForFinished(kRunLimitMs));
    EXPECT_EQ(process.exitCode(), 0);

    const QString shown = QString::fromUtf8(terminal.takeWritten());
    // One return for each drawing from 0 to 30 makes 31. Each drawing starts with the return,
    // which is why the first text below begins with it too.
    EXPECT_EQ(shown.count(QLatin1Char('\r')), 31) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("\rCalibrating [------------------------------]  0/30\r"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("\rCalibrating [##############################] 30/30\n"))
        << shown.toStdString();
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 2) << "one line drawn over, then the closing line";
}

// Three scripted frames give one good sample, one with a wrong checksum and one with a single
// level too high. What reaches standard output has to be free of the bad values while keeping the
// good ones.
TEST_F(CliTest, MeasurePrintsOnlyValidatedLevels) {
    unit.scriptReply(CMD_MEASURE, toBytes(encodeMeasurementFrame({2016, 1979, 2047, 1966})));
    // The 1 makes the frame's checksum one more than its bytes add up to, which is why the error
    // below expects the computed value to be the sent one minus 1.
    const auto badChecksum = encodeMeasurementFrame({2017, 1980, 2048, 1967}, 1);
    unit.scriptReply(CMD_MEASURE, toBytes(badChecksum));
    unit.scriptReply(CMD_MEASURE, toBytes(encodeMeasurementFrame({4096, 1981, 2049, 1968})));

    const CliResult result = runCli(onUnit({"measure", "--count", "3", "--csv", "--interval", "0.1"}));

    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.out,
              "sample,line1,line2,line3,line4\n"
              "1,2016,1979,2047,1966\n"
              "3,,1981,2049,1968\n");
    // The received checksum is read from the frame itself, which spares the test a number worked
    // out by hand.
    const std::uint8_t sentSum = decodeMeasurementFrame(badChecksum.data()).checksum;
    EXPECT_EQ(linesOf(result.err),
              QStringList({QStringLiteral("zorvik-cli: sample 2: checksum mismatch, computed %1, received %2")
                               .arg(sentSum - 1)
                               .arg(sentSum),
                           "zorvik-cli: sample 3: line 1 level 4096 is above 4095"}));
    // Bad samples are closed with the same byte as good ones, and the run goes on to its full
    // count.
    const QByteArray expected = bytes({CMD_HELLO, CMD_MEASURE, CMD_MEASURE_DONE, CMD_MEASURE,
                                       CMD_MEASURE_DONE, CMD_MEASURE, CMD_MEASURE_DONE, CMD_RELEASE});
    ASSERT_EQ(receivedOnce(expected.size()), expected);
    const std::vector<sim::ReceivedByte> received = unit.received();
    // The greeting is byte 0, so the samples' closing bytes are 2, 4 and 6 and their requests
    // stand right before them. The gap has to be the interval of 0.1 s, and half the index is the
    // sample's number for the message.
    for (std::size_t done : {2u, 4u, 6u}) {
        EXPECT_GE(received[done].at - received[done - 1].at, 100ms) << "sample " << done / 2;
    }
}

TEST_F(CliTest, MeasureTableMarksImplausibleLevelsAndSkipsShortFrames) {
    // The scripted reply is used for the first sample. The second then gets the simulator's own
    // frame, made from the levels set below and the fault.
    unit.scriptReply(CMD_MEASURE, QByteArray(5, '\x01'));
    sim::Faults aboveLimit;
    aboveLimit.levelAboveLimit = true;
    unit.setFaults(aboveLimit);
    unit.setLevels({2000, 2001, 2002, 2003});

    const CliResult result = runCli(onUnit({"measure", "--count", "2", "--interval", "0.05"}));

    EXPECT_EQ(result.exitCode, 4);
    // The short frame leaves no row. The level above the limit shows as "-", where the CSV output
    // has an empty cell.
    EXPECT_EQ(linesOf(result.out), QStringList({"  sample  line 1  line 2  line 3  line 4",
                                                "       2       -    2001    2002    2003"}));
    EXPECT_EQ(linesOf(result.err), QStringList({"zorvik-cli: sample 1: measurement frame of 5 bytes, not 9",
                                                "zorvik-cli: sample 2: line 1 level 4096 is above 4095"}));
}

// --record writes the window's recording format: every sample with its time, its status and what the
// unit reported, a line over the limit with its word from the first sample on, a failed one with no levels.
TEST_F(CliTest, MeasureRecordsWhatTheUnitReportedForEverySample) {
    unit.setLevels({2000, 2001, 2002, 2003});
    const auto badChecksum = encodeMeasurementFrame({2100, 2101, 2102, 2103}, 1);
    // 5000 is far above the limit. It shows that the recording keeps the word the unit sent,
    // although the sample counts as over the limit.
    unit.scriptReply(CMD_MEASURE, toBytes(encodeMeasurementFrame({5000, 2001, 2002, 2003})));
    unit.scriptReply(CMD_MEASURE, toBytes(badChecksum));
    unit.scriptReply(CMD_MEASURE, toBytes(encodeMeasurementFrame({2000, 2001, 2002, 2003})));
    const QString path = files.filePath("test.csv");

    const CliResult result =
        runCli(onUnit({"measure", "--count", "3", "--interval", "0.05", "--record", path}));

    EXPECT_EQ(result.exitCode, 4) << result.err.toStdString();
    const Recording recording = loadRecordingFile(path);
    // The recording is read with the program's own reader, which must find nothing to complain
    // about.
    EXPECT_TRUE(recording.summary.issues.empty()) << issueTexts(recording.summary).join('\n').toStdString();
    // An ASSERT, as the rows are read by index from here on.
    ASSERT_EQ(recording.ticks.size(), 3u);
    const std::vector<TickStatus> statuses{TickStatus::OverLimit, TickStatus::ChecksumError,
                                           TickStatus::Measured};
    for (std::size_t i = 0; i < recording.ticks.size(); ++i) {
        EXPECT_EQ(recording.ticks[i].sample, static_cast<int>(i) + 1);
        EXPECT_EQ(recording.ticks[i].status, statuses[i]);
        EXPECT_EQ(recording.ticks[i].calibration, unit.calibration());
    }
    EXPECT_EQ(recording.ticks[0].levels, (LineWords{5000, 2001, 2002, 2003}));
    EXPECT_EQ(recording.ticks[0].overLimitMask, 0b0001);
    EXPECT_EQ(recording.ticks[2].levels, (LineWords{2000, 2001, 2002, 2003}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Row 0 is the header, so row 2 belongs to sample 2, the one with the wrong checksum.
    const QList<QByteArray> rows = file.readAll().split('\n');
    ASSERT_GE(rows.size(), 3);
    // The five commas after the status enclose four empty cells, one for each line's level. The
    // calibration follows after them.
    EXPECT_TRUE(rows[2].contains(",2,checksum_error,,,,,"))
        << "a failed sample has no levels: " << rows[2].toStdString();
    // Both are optional, and the next lines read through them.
    ASSERT_TRUE(recording.summary.facts && recording.summary.facts->settings);
    EXPECT_EQ(recording.summary.facts->settings->settings, unit.settings());
    EXPECT_EQ(recording.summary.facts->port, unit.portName());
}

// A recording file that cannot be made is a bad command line: nothing is sent, nothing is overwritten.
TEST_F(CliTest, MeasureRefusesARecordingItCannotCreateBeforeSendingAByte) {
    const QString existing = writeFile("test.csv", "kept\n");
    struct Case {
        QString path;
        QString reason;
    };
    // An existing file and an existing folder get the same reason, because the name must be free.
    // The third name is free, but its folder is not there, and the tool does not make it.
    const std::vector<Case> cases{
        {existing, "it exists already"},
        {files.path(), "it exists already"},
        {files.filePath("no-such-folder/test.csv"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        const CliResult result = runCli(onUnit({"measure", "--count", "1", "--record", c.path}));
        EXPECT_EQ(result.exitCode, 2) << c.path.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_EQ(result.err, "zorvik-cli: --record: cannot create " + c.path + ": " + c.reason + "\n");
    }
    // The file in the way still has its old contents, so it was not emptied in the attempt.
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept\n");
    // The unit takes bytes in order: had anything been sent above, it would come before this greeting.
    ASSERT_EQ(runCli(onUnit({"scan"})).exitCode, 0);
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
}

// The file is made before the unit is looked for; a run that records no sample takes it away again.
TEST_F(CliTest, MeasureLeavesNoRecordingWhenNoSampleWasTaken) {
    const QString path = files.filePath("test.csv");
    // The port is a name in the temporary folder that nothing has, so the run ends with 1 for no
    // unit, after the recording was made and before any sample.
    const CliResult result =
        runCli({"measure", "--count", "1", "--record", path, "--port", files.filePath("no-such-port")});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Without --count the tool goes on until a signal comes. The test lets it take some samples,
// interrupts it and checks that the last one was still finished in good order.
TEST_F(CliTest, MeasureRunsUntilInterruptedAndReleasesTheUnit) {
    CliProcess cli(onUnit({"measure", "--interval", "0.05", "--csv"}));
    // Greeting plus three whole samples.
    ASSERT_TRUE(unit.waitForReceived(7, 10s));
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.process().processId()), SIGINT), 0);
    const CliResult result = cli.finish();

    EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
    // Stopping this way is how such a run is meant to end, so it gives no error text.
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    const QByteArray received = receivedOnce(8);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.back(), static_cast<char>(CMD_RELEASE));
    // The number of samples depends on when the signal arrives, so it is counted here and the
    // other checks are made against that count.
    const qsizetype samples = received.count(static_cast<char>(CMD_MEASURE));
    EXPECT_GE(samples, 3);
    EXPECT_EQ(received.count(static_cast<char>(CMD_MEASURE_DONE)), samples) << "every sample is closed";
    // The header and one row for each sample: the one under way at the signal was printed too.
    EXPECT_EQ(linesOf(result.out).size(), samples + 1) << result.out.toStdString();
}

// Interrupts the tool while it waits between two samples, with its output on a terminal.
TEST_F(CliTest, MeasureStartsANewLineOnATerminalWhenInterrupted) {
    unit.setLevels({2000, 2001, 2002, 2003});
    BarePty terminal;
    // An interval of half a second leaves the signal ample time to arrive before a second sample
    // would begin.
    CliProcess cli(onUnit({"measure", "--csv", "--interval", "0.5"}),
                   [&](QProcess& p) { p.setStandardOutputFile(terminal.portName()); });
    // The greeting and a whole sample: the tool now waits for the next one.
    ASSERT_TRUE(unit.waitForReceived(3, 10s));
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.process().processId()), SIGINT), 0);
    const CliResult result = cli.finish();

    EXPECT_EQ(result.exitCode, 130) << result.err.toStdString();
    // The echoed ^C would stand on the last line; the prompt must not follow it there.
    EXPECT_EQ(terminal.takeWritten(), "sample,line1,line2,line3,line4\n1,2000,2001,2002,2003\n\n");
    // The sample was closed before the signal, so the release is all that follows.
    EXPECT_EQ(receivedOnce(4), bytes({CMD_HELLO, CMD_MEASURE, CMD_MEASURE_DONE, CMD_RELEASE}));
}

// One command whose output is lost: `sent` lists what the unit must have received all the same,
// the release at the end included.
struct OutputCase {
    QStringList arguments;
    QByteArray sent;
};

// A lost result may not be passed over in silence, nor may it leave the unit held. Each command
// has to say why it failed, end with 5 and finish its session first.
TEST_F(CliTest, OutputThatCannotBeWrittenFailsTheCommandAfterTheUnitIsReleased) {
    const std::vector<OutputCase> cases{
        {{"scan"}, bytes({CMD_HELLO, CMD_RELEASE})},
        {{"read"}, bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        {{"read", "--json"}, bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE})},
        // The header is lost already, so no sample is taken.
        {{"measure", "--csv", "--count", "2", "--interval", "0.05"}, bytes({CMD_HELLO, CMD_RELEASE})},
    };
    // A write to /dev/full fails with "No space left on device", like one to a full disk, while
    // opening it works.
    const auto toFull = [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); };
    const QString full =
        QStringLiteral("zorvik-cli: cannot write to standard output: No space left on device\n");
    for (const OutputCase& c : cases) {
        unit.clearReceived();
        const CliResult result = CliProcess(onUnit(c.arguments), toFull).finish();
        EXPECT_EQ(result.exitCode, 5) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.err, full) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(receivedOnce(c.sent.size()), c.sent) << c.arguments.join(' ').toStdString();
    }
    // Help needs no unit, yet its output is checked in the same way.
    const CliResult help = CliProcess({"--help"}, toFull).finish();
    EXPECT_EQ(help.exitCode, 5);
    EXPECT_EQ(help.err, full);
}

// Where QSerialPort keeps a port's lock file ("LCK..pts_5" for /dev/pts/5): the first of these it can write.
QStringList lockFilesOf(const QString& port) {
    const QString name = "LCK.." + port.mid(QStringLiteral("/dev/").size()).replace('/', '_');
    QStringList found;
    for (const QString& folder :
         {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
          QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
          QStringLiteral("/run/lock"), QDir::tempPath()}) {
        // All the places are looked through and every hit is returned, so an empty list means that
        // the lock is gone and not that it lies in another folder.
        if (QFile::exists(folder + '/' + name)) {
            found.append(folder + '/' + name);
        }
    }
    return found;
}

// The reader of a pipe may stop before the tool does. The tool must notice that on its next write,
// close the sample it has begun, release the unit and remove its lock on the port.
TEST_F(CliTest, MeasureIntoAClosedPipeFinishesTheSampleAndLetsThePortGo) {
    unit.setLevels({2000, 2001, 2002, 2003});
    QProcess shell;
    // head ends after two lines, which closes the pipe. A pipeline's own exit code would be
    // head's, so PIPESTATUS[0] hands on that of the tool. The word "bash" after the script becomes
    // $0, which leaves the tool's path as the first of "$@".
    shell.start(QStringLiteral("bash"),
                {"-c", R"("$@" | head -n 2; exit "${PIPESTATUS[0]}")", "bash", ZORVIK_CLI_PATH, "measure",
                 "--csv", "--interval", "0.3", "--port", unit.portName()});
    ASSERT_TRUE(shell.waitForStarted());
    // The greeting and the first sample, which head has taken as its second line: the pipe is closed.
    ASSERT_TRUE(unit.waitForReceived(3, 10s));
    // Looked up while the tool still waits for its next sample. Without this check the empty list
    // at the end would prove little, as the lock might lie where lockFilesOf() does not look.
    const QStringList lockedBy = lockFilesOf(unit.portName());
    ASSERT_FALSE(lockedBy.isEmpty()) << "the port is locked while in use";
    ASSERT_TRUE(shell.waitForFinished(kRunLimitMs));

    // The tool ends by its own decision with 5. Ended by SIGPIPE, it would have given 141 here,
    // 128 plus 13.
    EXPECT_EQ(shell.exitCode(), 5);
    EXPECT_EQ(shell.readAllStandardOutput(), "sample,line1,line2,line3,line4\n1,2000,2001,2002,2003\n");
    EXPECT_EQ(shell.readAllStandardError(), "zorvik-cli: cannot write to standard output: Broken pipe\n");
    // Six bytes at the least: greeting, the sample head still took, the one whose row could not be
    // written, and the release.
    const QByteArray received = receivedOnce(6);
    ASSERT_GE(received.size(), 6);
    EXPECT_TRUE(received.endsWith(bytes({CMD_MEASURE_DONE, CMD_RELEASE})))
        << received.toHex(' ').toStdString();
    EXPECT_EQ(received.count(static_cast<char>(CMD_MEASURE)),
              received.count(static_cast<char>(CMD_MEASURE_DONE)));
    EXPECT_EQ(lockFilesOf(unit.portName()), QStringList()) << "the port's lock is removed";
}

// Qt's own messages go through the tool's error output as well, so they have to carry its prefix
// like any other line.
TEST_F(CliTest, ALostUnitIsReportedInEnglishWithAdviceOnEveryLine) {
    const QString port = unit.portName();
    CliProcess cli(onUnit({"measure", "--interval", "0.2"}));
    // The greeting and one whole sample. The unit is pulled in the 0.2 s before the next one.
    ASSERT_TRUE(unit.waitForReceived(3, 10s));
    unit.unplug();
    const CliResult result = cli.finish();

    EXPECT_EQ(result.exitCode, 1);
    const QStringList lines = linesOf(result.err);
    // An ASSERT, because the first line is read by index next.
    ASSERT_EQ(lines.size(), 2) << result.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("zorvik-cli: zorvik.link: port ")) << "Qt's own line, prefixed";
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith("zorvik-cli: ")) << line.toStdString();
        // The window speaks Russian, so a character beyond ASCII would show that one of its texts
        // had got into the tool's output.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; }))
            << line.toStdString();
    }
    EXPECT_EQ(lines.last(),
              "zorvik-cli: lost the unit on " + port + "; check the cable and the unit's power");
}

// With --reconnect the unit is waited for under the name it was lost on, as a /dev/serial/by-id/ link is.
TEST_F(CliTest, MeasureWithReconnectTakesTheUnitBackAndRecordsEverySampleBetween) {
    unit.setLevels({1000, 1001, 1002, 1003});
    const QString link = files.filePath("by-id-unit");
    ASSERT_TRUE(QFile::link(unit.portName(), link));
    const QString path = files.filePath("test.csv");
    // Fourteen samples at 0.1 s last about 1.4 s. That leaves time for two samples before the
    // loss, a gap, and some more after the unit's return.
    CliProcess cli(
        {"measure", "--port", link, "--reconnect", "--interval", "0.1", "--count", "14", "--record", path});
    // The greeting, the settings for the recording's facts, two whole samples.
    ASSERT_TRUE(unit.waitForReceived(6, 10s));
    unit.unplug();
    // The terminal's number may go to another program's terminal at once: the link goes with the unit.
    ASSERT_TRUE(QFile::remove(link));
    // About four intervals without a unit, so that several samples fall into the gap.
    std::this_thread::sleep_for(400ms);
    // A second simulator plays the returning unit. Its levels start at 2000 and not 1000, which
    // tells samples after the return from those before it.
    sim::UnitSimulator back;
    back.setDrifting(false);
    back.setLevels({2000, 2001, 2002, 2003});
    ASSERT_TRUE(back.start());
    // The link gets its old name but points to the new terminal. That name is all the tool has to
    // go by.
    ASSERT_TRUE(QFile::link(back.portName(), link));
    const CliResult result = cli.finish();

    EXPECT_EQ(result.exitCode, 4) << "samples without the unit are no clean run\n"
                                  << result.err.toStdString();
    // Keeps the tool's two messages about the loss and the return, in their order, and leaves out
    // Qt's own line about the port.
    const QStringList err = linesOf(result.err).filter(QRegularExpression("^zorvik-cli: (lost|the unit)"));
    EXPECT_EQ(err, (QStringList{"zorvik-cli: lost the unit on " + link +
                                    "; check the cable and the unit's power; waiting for it to come back",
                                "zorvik-cli: the unit is back on " + link}))
        << result.err.toStdString();
    // The unit that came back is greeted and its settings are read anew before it is measured, as
    // it need not hold what the first one did.
    EXPECT_TRUE(back.receivedBytes().startsWith(bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_MEASURE})))
        << back.receivedBytes().toHex().toStdString();
    // Rows that begin with the new level of 2000 are counted against the requests the second unit
    // received, so no sample taken after the return is missing from the output.
    EXPECT_EQ(linesOf(result.out).filter(QRegularExpression("^ +\\d+ +2000 ")).size(),
              back.receivedBytes().count(static_cast<char>(CMD_MEASURE)));

    const Recording recording = loadRecordingFile(path);
    // Samples without the unit count towards --count and have rows of their own, so the recording
    // has all fourteen.
    ASSERT_EQ(recording.ticks.size(), 14u);
    std::vector<TickStatus> statuses;
    for (std::size_t i = 0; i < recording.ticks.size(); ++i) {
        EXPECT_EQ(recording.ticks[i].sample, static_cast<int>(i) + 1);
        statuses.push_back(recording.ticks[i].status);
    }
    // Splits the statuses into three stretches: measured, then lost, then measured again. The
    // search for the return starts at the first loss, as the samples before it are measured ones
    // too. The checks below then allow no other status in any stretch.
    const auto firstLost = std::find(statuses.begin(), statuses.end(), TickStatus::PortLost);
    const auto firstBack = std::find(firstLost, statuses.end(), TickStatus::Measured);
    ASSERT_NE(firstLost, statuses.end());
    ASSERT_NE(firstBack, statuses.end()) << "the unit came back before the last sample";
    EXPECT_TRUE(
        std::all_of(statuses.begin(), firstLost, [](TickStatus s) { return s == TickStatus::Measured; }));
    EXPECT_TRUE(std::all_of(firstLost, firstBack, [](TickStatus s) { return s == TickStatus::PortLost; }));
    EXPECT_TRUE(
        std::all_of(firstBack, statuses.end(), [](TickStatus s) { return s == TickStatus::Measured; }));
    EXPECT_EQ(recording.ticks.back().levels, (LineWords{2000, 2001, 2002, 2003}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    // The header is row 0, so the tick at index i stands in row i + 1.
    const auto returnRow = static_cast<qsizetype>(firstBack - statuses.begin()) + 1;
    // The return is noted on the first sample after it. The note is JSON within a CSV cell, where
    // each quotation mark is doubled.
    EXPECT_TRUE(rows[returnRow].contains(("\"\"port\"\":\"\"" + link + "\"\"").toUtf8()))
        << rows[returnRow].toStdString();
}

// Written by hand: a measured tick, each failure, a line over the limit, a skipped row, the clock set
// back, and the port lost twice, with the unit's return noted between.
const QByteArray kReportedRecording =
    "time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,"
    "over_limit,computed_checksum,received_checksum,note\n"
    "2026-12-14T12:00:00.000+01:00,1,measured,100,200,300,400,1,2,3,4,,,,"
    R"("{""port"":""COM3"",""programVersion"":""1.0.0"",""settings"":null}")"
    "\n"
    "2026-12-14T12:00:05.000+01:00,2,receive_error,,,,,1,2,3,4,,,,\n"
    "2026-12-14T12:00:10.000+01:00,3,measured,101,200,300,400,1,2,3,x,,,,\n"
    "2026-12-14T12:00:15.000+01:00,4,checksum_error,,,,,1,2,3,4,,12,34,\n"
    "2026-12-14T11:00:20.000+01:00,5,over_limit,103,5000,300,400,1,2,3,4,2,,,\n"
    "2026-12-14T11:00:25.000+01:00,6,port_lost,,,,,1,2,3,4,,,,\n"
    "2026-12-14T11:00:30.000+01:00,7,measured,102,200,300,400,1,2,3,4,,,,"
    R"("{""port"":""COM4"",""programVersion"":""1.0.0"",""settings"":null}")"
    "\n"
    "2026-12-14T11:00:35.000+01:00,8,port_lost,,,,,1,2,3,4,,,,\n";

// The table is compared whole, so a change to a column's width or order shows here as well as a
// wrong figure.
TEST_F(CliTest, ReportSumsUpARecordingLineByLine) {
    const QString path = writeFile("test.csv", kReportedRecording);
    const CliResult result = runCli({"report", path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(
        linesOf(result.out),
        (QStringList{
            "line  ticks  measured  over limit  receive error  checksum error  port lost  min   mean  max",
            "1         7         3           0              1               1          2  100  101.7  103",
            "2         7         2           1              1               1          2  200  200.0  200",
            "3         7         3           0              1               1          2  300  300.0  300",
            "4         7         3           0              1               1          2  400  400.0  400",
            "line                          first                           last",
            "1     2026-12-14T12:00:00.000+01:00  2026-12-14T11:00:35.000+01:00",
            "2     2026-12-14T12:00:00.000+01:00  2026-12-14T11:00:35.000+01:00",
            "3     2026-12-14T12:00:00.000+01:00  2026-12-14T11:00:35.000+01:00",
            "4     2026-12-14T12:00:00.000+01:00  2026-12-14T11:00:35.000+01:00",
            "stretches without the port: 2; unit returns noted: 1",
        }));
    EXPECT_EQ(linesOf(result.err),
              (QStringList{
                  "zorvik-cli: " + path + ": line 4: calibration4 \"x\" is not a number",
                  "zorvik-cli: " + path +
                      ": line 6: the clock went back from 2026-12-14T12:00:15.000+01:00 (line 5) to "
                      "2026-12-14T11:00:20.000+01:00; the row is kept",
                  "zorvik-cli: " + path + ": rows skipped: 1, not counted in the summary",
              }));
    EXPECT_TRUE(unit.receivedBytes().isEmpty());
}

// Takes the same recording as the table test, so both forms of the report are held to the same
// figures.
TEST_F(CliTest, ReportJsonIsAnObjectForScripts) {
    const QString path = writeFile("test.csv", kReportedRecording);
    const CliResult result = runCli({"report", "--json", path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    // A text that does not parse gives a document that is no object, so this one check covers both
    // failures and the message shows which it was.
    ASSERT_TRUE(document.isObject()) << error.errorString().toStdString() << result.out.toStdString();
    const QJsonObject report = document.object();
    EXPECT_EQ(report.value("file").toString(), path);
    const QJsonArray lines = report.value("lines").toArray();
    ASSERT_EQ(lines.size(), kLineCount);
    const QJsonObject line2 = lines[1].toObject();
    const QJsonObject expected{
        {"line", 2},
        {"ticks", 7},
        {"measured", 2},
        {"overLimit", 1},
        {"receiveErrors", 1},
        {"checksumErrors", 1},
        {"portLost", 2},
        {"min", 200},
        {"mean", 200.0},
        {"max", 200},
        {"first", "2026-12-14T12:00:00.000+01:00"},
        {"last", "2026-12-14T11:00:35.000+01:00"},
    };
    // The objects are compared as a whole, so a field added to the report fails here too, not just
    // a changed one.
    EXPECT_EQ(line2, expected);
    // JSON carries the mean in full, where the table rounds it to one decimal.
    EXPECT_EQ(lines[0].toObject().value("mean").toDouble(), (100 + 103 + 102) / 3.0);
    EXPECT_EQ(report.value("portLostStretches").toInt(-1), 2);
    EXPECT_EQ(report.value("unitReturns").toInt(-1), 1);
    const QJsonArray issues = report.value("issues").toArray();
    ASSERT_EQ(issues.size(), 2);
    EXPECT_EQ(
        issues[0].toObject(),
        (QJsonObject{{"line", 4}, {"kind", "skippedRow"}, {"reason", "calibration4 \"x\" is not a number"}}));
    // The kinds are words of their own, so a script can tell a skipped row from one that was kept
    // although the clock went back.
    EXPECT_EQ(issues[1].toObject().value("kind").toString(), "clockBack");
    EXPECT_EQ(issues[1].toObject().value("line").toInt(), 6);

    // A recording of a header only: nothing measured, so no level and no time.
    const QString empty =
        writeFile("empty.csv", kReportedRecording.left(kReportedRecording.indexOf('\n') + 1));
    const CliResult none = runCli({"report", "--json", empty});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    const QJsonObject line1 =
        QJsonDocument::fromJson(none.out.toUtf8()).object().value("lines")[0].toObject();
    // 0 is also what toInt() gives for a missing field, so the default of -1 is needed to tell the
    // two apart.
    EXPECT_EQ(line1.value("ticks").toInt(-1), 0);
    for (const char* key : {"min", "mean", "max", "first", "last"}) {
        // isNull() is false for a field that is missing, so the fields have to be there and hold
        // null. A 0 would look like a measured level.
        EXPECT_TRUE(line1.value(key).isNull()) << key;
    }
}

// Here the input as a whole is refused, unlike a recording with a few bad rows, which still gets
// its summary.
TEST_F(CliTest, ReportRefusesWhatIsNoRecording) {
    // `error` is the end of the expected line, which leaves the wording before it open.
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {writeFile("other.csv", "a,b,c\n1,2,3\n"),
         "other.csv: not a test recording: its first line is not the recording header"},
        {writeFile("empty.csv", ""), "empty.csv: the file is empty"},
        {files.filePath("missing.csv"), "cannot open " + files.filePath("missing.csv") + ": no such file"},
        {files.path(), files.path() + " is a folder, not a file"},
    };
    for (const auto& c : cases) {
        // With --json a refusal is still plain text on standard error, and standard output stays
        // empty.
        for (const QStringList& arguments :
             {QStringList{"report", c.path}, QStringList{"report", "--json", c.path}}) {
            const CliResult result = runCli(arguments);
            EXPECT_EQ(result.exitCode, 2) << c.path.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
            EXPECT_TRUE(result.err.startsWith("zorvik-cli: ")) << result.err.toStdString();
            EXPECT_TRUE(result.err.trimmed().endsWith(c.error)) << result.err.toStdString();
        }
    }
}

// "2026-12-14T12:00:00.000+01:00" as the window's table shows it: "14.12.2026 12:00:00.000 +01:00".
QString windowTime(const QString& recorded) {
    // Cut out by position: the day is at 8, the month at 5, the year at the start, the time of day
    // with its milliseconds at 11 for 12 characters, and the offset from UTC from 23 to the end.
    return QStringLiteral("%1.%2.%3 %4 %5")
        .arg(recorded.mid(8, 2), recorded.mid(5, 2), recorded.left(4), recorded.mid(11, 12),
             recorded.mid(23));
}

// The page needs no display: the tool draws offscreen by itself, whatever the environment says.
TEST_F(CliTest, ReportPdfIsThePageOfTheWholeTestWithTheFiguresOfTheJson) {
    const QString path = writeFile("test.csv", kReportedRecording);
    const QString pdf = files.filePath("test-report.pdf");
    // The tool's environment is a copy of this process's own, so the two variables have to go from
    // here for the tool to start without them.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    const CliResult result = runCli({"report", "--json", path, "--pdf", pdf});
    // Set again before the first ASSERT, which could leave the test early and take the variables
    // away from the tests that follow.
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    // The JSON comes from the same run as the page, so its figures can serve as the expected ones
    // and none has to be repeated here.
    const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
    for (const QJsonValue& value : report.value("lines").toArray()) {
        const QJsonObject line = value.toObject();
        // The window's columns: ticks, measured, receive and checksum errors, port lost, over limit, min,
        // mean, max, first, last.
        QStringList cells{QStringLiteral("Линия%1").arg(line.value("line").toInt())};
        for (const char* key :
             {"ticks", "measured", "receiveErrors", "checksumErrors", "portLost", "overLimit", "min"}) {
            cells.append(QString::number(line.value(key).toInt()));
        }
        cells.append(QString::number(line.value("mean").toDouble(), 'f', 1));
        cells.append(QString::number(line.value("max").toInt()));
        cells.append(windowTime(line.value("first").toString()));
        cells.append(windowTime(line.value("last").toString()));
        // The cells are searched for as one joined row. A figure that stands on the page but in
        // another line or column does not count.
        EXPECT_TRUE(text.contains(cells.join(' '))) << cells.join(' ').toStdString() << "\nin:\n"
                                                    << text.toStdString();
    }
    // Port and version come from the note on the recording's first row, hence COM3 and not the
    // COM4 of the later return. The settings in that note are null, which gives the sentence that
    // they were not read.
    for (const QString& expected : {
             QStringLiteral("Отчёт о тесте: test.csv"),
             QStringLiteral(
                 "Порт: COM3. Версия программы: 1.0.0. Весь тест: с 14.12.2026 12:00:00.000 +01:00 по "
                 "14.12.2026 11:00:35.000 +01:00."),
             QStringLiteral("Настройки перед тестом не прочитаны."),
             QStringLiteral("В файле: пропущено строк: 1; мест, где часы ушли назад: 1; отрезков без связи с "
                            "блоком: %1.")
                 .arg(report.value("portLostStretches").toInt()),
         }) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin:\n" << text.toStdString();
    }
}

// A page that cannot be saved is the fault of the name given, so the run ends with 2, as for a bad
// command line, and the folder missing from that name is not made.
TEST_F(CliTest, ReportPdfThatCannotBeWrittenFailsAndLeavesNoFile) {
    const QString path = writeFile("test.csv", kReportedRecording);
    const QString pdf = files.filePath("no-such-folder/report.pdf");
    const CliResult result = runCli({"report", path, "--pdf", pdf});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("zorvik-cli: --pdf: cannot write " + pdf + ": "))
        << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(files.filePath("no-such-folder")));
}

// Windows PowerShell 5.1 saves what "zorvik-cli read --json > unit.json" prints as UTF-16LE with its mark
// and CR LF, and "Get-Content test.csv | Out-File copy.csv" a recording so.
QByteArray savedByPowerShell(QByteArray utf8) {
    // The mark has to be asked for, as the encoder leaves it out by default, and the tool
    // recognises UTF-16 by it.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // Line ends are doubled up before the encoding, while they are still single bytes. Each "\n"
    // thus ends up as the four bytes 0D 00 0A 00.
    return encoder.encode(QString::fromUtf8(utf8.replace("\n", "\r\n")));
}

// Takes both kinds of file the tool reads, settings and recordings, through the same conversion.
TEST_F(CliTest, TakesFilesAsWindowsPowerShellSavesThem) {
    const QString settings =
        writeFile("unit.json", savedByPowerShell(serializeSettingsFile({otherSettings()})));
    const CliResult write = runCli(onUnit({"write", settings}));
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
    const QByteArray expected = bytes({CMD_HELLO, CMD_READ_SETTINGS, CMD_WRITE_SETTINGS}) +
                                sample_unit::settingsBlock(otherSettings()) +
                                bytes({CMD_RELEASE, CMD_HELLO, CMD_READ_SETTINGS, CMD_RELEASE});
    EXPECT_EQ(receivedOnce(expected.size()), expected);

    // The report on the plain file is the measure for the one on the copy: output and exit code
    // must be equal, and so must the messages once the path is exchanged.
    const CliResult asRecorded = runCli({"report", writeFile("test.csv", kReportedRecording)});
    const QString copy = writeFile("copy.csv", savedByPowerShell(kReportedRecording));
    const CliResult report = runCli({"report", copy});
    EXPECT_EQ(report.exitCode, asRecorded.exitCode);
    EXPECT_EQ(report.out, asRecorded.out);
    EXPECT_EQ(report.err, QString(asRecorded.err).replace(files.filePath("test.csv"), copy));
}

// --output: the bytes stdout would carry, in a file that replaces any there before.
TEST_F(CliTest, ReadAndReportWriteTheirResultsToTheOutputFile) {
    const QString recording = writeFile("test.csv", kReportedRecording);
    const QString output = files.filePath("results.txt");
    // Covers both commands that take --output, each with its table and with its JSON.
    const std::vector<QStringList> cases{
        onUnit({"read"}),
        onUnit({"read", "--json"}),
        {"report", recording},
        {"report", "--json", recording},
    };
    for (const QStringList& arguments : cases) {
        unit.clearReceived();
        const CliResult toStdout = runCli(arguments);
        // A read sends three bytes, and a report sends none. The bytes are kept for comparison,
        // since writing to a file must not change what the unit is sent.
        const QByteArray sent = receivedOnce(arguments.first() == "read" ? 3 : 0);
        ASSERT_FALSE(toStdout.out.isEmpty()) << arguments.join(' ').toStdString();
        // Put there anew for each case, with contents that no result contains. If the tool added
        // to the file instead of replacing it, the comparison below would fail.
        writeFile("results.txt", "an older file\n");

        unit.clearReceived();
        const CliResult toFile = runCli(arguments + QStringList{"--output", output});

        EXPECT_EQ(toFile.exitCode, toStdout.exitCode) << arguments.join(' ').toStdString();
        EXPECT_TRUE(toFile.out.isEmpty()) << toFile.out.toStdString();
        // Messages stay on standard error; --output moves the results alone.
        EXPECT_EQ(toFile.err, toStdout.err) << arguments.join(' ').toStdString();
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), toStdout.out.toUtf8()) << arguments.join(' ').toStdString();
        EXPECT_EQ(receivedOnce(sent.size()), sent) << arguments.join(' ').toStdString();
    }
}

// A run that fails leaves the file named by --output as it was, or none; one that cannot make it sends
// nothing.
TEST_F(CliTest, AFailedRunLeavesNoPartOfTheOutputFile) {
    const QString recording = writeFile("test.csv", kReportedRecording);
    const QString existing = files.filePath("kept.txt");
    // Writes of more than nothing fail with "File too large" rather than ending the tool.
    const auto noRoomInFiles = [](QProcess& process) {
        // The modifier runs in the child after the fork and before the tool is started. The limit
        // and the ignored signal therefore hold for the tool and leave the test process as it is,
        // and both last through the start of the new program.
        process.setChildProcessModifier([] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    };
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void(QProcess&)> prepare;
        int exitCode;
        // What stderr says last.
        QString err;
    };
    // The first three cases name a file that exists and fail at different points: before the unit
    // is found, on the input, and while writing. The last two name a place where no file can be
    // made, which is noticed before the unit is looked for.
    const std::vector<Case> cases{
        {"no unit found",
         {"read", "--port", files.filePath("no-such-port"), "--output", existing},
         nullptr,
         1,
         {}},
        {"no recording", {"report", files.filePath("none.csv"), "--output", existing}, nullptr, 2, {}},
        {"the results cannot be written",
         {"report", recording, "--output", existing},
         noRoomInFiles,
         5,
         "zorvik-cli: --output: cannot write " + existing + ": File too large\n"},
        {"a folder that is not there",
         onUnit({"read", "--output", files.filePath("no-such-folder/unit.txt")}), nullptr, 2,
         "zorvik-cli: --output: cannot create " + files.filePath("no-such-folder/unit.txt") +
             ": No such file or directory\n"},
        {"a folder", onUnit({"read", "--output", files.path()}), nullptr, 2,
         "zorvik-cli: --output: cannot create " + files.path() + ": Filename refers to a directory\n"},
    };
    for (const Case& c : cases) {
        // Written afresh, so that damage done in one case cannot carry over into the next.
        writeFile("kept.txt", "kept\n");
        const CliResult result = CliProcess(c.arguments, c.prepare).finish();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(result.out.isEmpty()) << c.name << ": " << result.out.toStdString();
        EXPECT_TRUE(result.err.endsWith(c.err)) << c.name << ": " << result.err.toStdString();
        QFile kept(existing);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(kept.readAll(), "kept\n") << c.name;
        // The whole folder is listed, which would also show a temporary file left beside the one
        // named. The recording was put there at the start and belongs to the list.
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), (QStringList{"kept.txt", "test.csv"}))
            << c.name << ": no file left half written";
    }
    EXPECT_FALSE(QFileInfo::exists(files.filePath("no-such-folder")));
    // The unit takes bytes in order: had anything been sent above, it would come before this greeting.
    ASSERT_EQ(runCli(onUnit({"scan"})).exitCode, 0);
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
}

// Every one of these has to be refused from the arguments alone, with code 2, an error line and
// nothing on standard output.
TEST_F(CliTest, BadCommandLinesSendNothing) {
    // onUnit() adds a working port to each, so a command line accepted by mistake would reach the
    // unit and be noticed at the end. The values tried include an interval of 0, negative numbers,
    // a count in words, options that belong to another command, and options with a value given
    // twice.
    const std::vector<QStringList> cases{
        {},
        {"frob"},
        {"measure", "--interval", "0"},
        {"measure", "--interval", "-2"},
        {"measure", "--count", "-1"},
        {"measure", "--count", "two"},
        {"read", "--csv"},
        {"scan", "--json"},
        {"write"},
        {"restore"},
        {"restore", "a.json", "b.json"},
        {"scan", "extra"},
        {"read", "--no-such-option"},
        {"measure", "--count", "3", "--count", "5"},
        {"measure", "--interval", "1", "--interval", "2"},
        {"report"},
        {"report", "a.csv", "b.csv"},
        {"report", "a.csv", "--csv"},
        // With the unit's --port added: report talks to no unit.
        {"report", "a.csv"},
        {"scan", "--output", "a.txt"},
        {"measure", "--output", "a.txt"},
        {"read", "--output", ""},
        {"read", "--output", "a.txt", "--output", "b.txt"},
    };
    for (const QStringList& arguments : cases) {
        const CliResult result = runCli(onUnit(arguments));
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("zorvik-cli: ")) << result.err.toStdString();
    }
    // The message quotes both values in the order given, as the tool does not choose between them.
    const CliResult repeated = runCli(onUnit({"measure", "--count", "3", "--count", "5"}));
    EXPECT_EQ(repeated.err,
              "zorvik-cli: --count given more than once (3, 5); give it once (see zorvik-cli --help)\n");
    ASSERT_EQ(runCli(onUnit({"scan"})).exitCode, 0);
    EXPECT_EQ(receivedOnce(2), bytes({CMD_HELLO, CMD_RELEASE}));
}

// Giving a plain switch twice leaves no doubt about what is meant, so it is accepted, unlike an
// option with two different values.
TEST_F(CliTest, ARepeatedFlagIsHarmless) {
    const CliResult result = runCli(onUnit({"read", "--json", "--json"}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(parseSettingsFile(result.out.toUtf8()).file) << result.out.toStdString();
}

// A plain TEST, since help and version need neither a simulated unit nor a temporary folder.
TEST(CliHelp, DocumentsEveryCommandOptionAndExitCodeForThisSystem) {
    const CliResult help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The exit codes are searched for with the spaces around them, so that a digit elsewhere in
    // the text does not count.
    for (const char* word :
         {"scan",        "read",      "write FILE", "restore BACKUP", "calibrate", "measure",
          "report FILE", "--port",    "--json",     "--output",       "--csv",     "--count",
          "--interval",  "--version", "Exit codes", "  0 ",           "  1 ",      "  2 ",
          "  3 ",        "  4 ",      "  5 ",       "  130 "}) {
        EXPECT_TRUE(help.out.contains(QLatin1String(word))) << word;
    }
    // This system's own sentences; the variables that shorten the unit's pauses are for tests alone.
    for (const char* sentence :
         {"Without --port the serial ports the system lists are tried, USB adapters first.\n"
          "A port NAME without a slash is looked up in /dev (ttyUSB0 is /dev/ttyUSB0).\n"
          "When no unit answers, each port tried is named with the reason: no such port,\n"
          "not a serial port, in use by another program, no permission, or no answer.\n",
          "  130  Interrupted by SIGINT or SIGTERM: calibrate before its time was up,\n",
          "       or measure; the unit was released.\n\nSee zorvik-cli(1) for the settings file format."}) {
        EXPECT_TRUE(help.out.contains(QLatin1String(sentence))) << sentence;
    }
    EXPECT_FALSE(help.out.contains(QLatin1String("ZORVIK_"))) << help.out.toStdString();
    const CliResult version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("zorvik-cli ")) << version.out.toStdString();
}

}  // namespace
