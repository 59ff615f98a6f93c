/*
 * Drives one TForm1 through random steps and compares its controls, its log and the bytes it sends
 * with a Model. The form is built once and serves every input, so run() first brings the form and
 * the model to a common known state. Program then cuts the input into steps and replies. A step
 * clears what the last one left, scripts its replies, advances the model, calls the form's handler
 * and compares the two. A mismatch prints the steps taken so far and aborts.
 */
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QSlider>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "checked_frame.h"
#include "frame_bytes.h"
#include "last_good.h"
#include "log_texts.h"
#include "peak_hold.h"
#include "protocol.h"
#include "scratch_folder.h"
#include "scripted_transport.h"
#include "settings_file.h"
#include "spin_edit.h"
#include "trend_chart.h"
#include "unit1.h"

// One window against an in-memory unit, driven by small programs: each step calls a handler with the
// replies the program gives for it. After every step the window must show what a model of its rules,
// fed the same replies, expects; the model never looks at the window.
using namespace zorvik;

namespace {

const QString kPort = QStringLiteral("/dev/zorvik-scripted");
constexpr std::size_t kMaxReplySize = 64;
// Bounds the time one input can take; bytes left after the last step are ignored.
constexpr int kMaxSteps = 16;
// Model::accept() fills index 0 and then three values per line, up to index 3 * kLineCount, so 13
// fields have room for four lines.
constexpr int kSettingsFieldCount = 13;
// Besides "Запись", the buttons a running test locks.
constexpr std::array<int, 3> kLockedDuringTest{8, 7, 2};

// Count is not a step but the number of them. The step byte is taken modulo Count, so 7 means
// TestTick (7 % 5 = 2), and adding or reordering steps changes what kept inputs do.
enum class Step : std::uint8_t { Discover, ReadAgain, TestTick, IdleTick, LevelPoll, Count };

// An empty value means the model cannot tell what the window shows, and expect() then compares
// nothing.
template <class T>
using Known = std::optional<T>;
using LineKnowns = std::array<Known<int>, kLineCount>;

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

// What the window must show, derived only from the replies each step supplied.
struct Model {
    bool linkOpen = false;
    bool settingsLoaded = false;
    Known<bool> writeEnabled;
    Known<bool> readEnabled;
    Known<bool> testLocked;
    // Index i is the field SpinEdit(i + 1): the interval first, then range, error duration and
    // short circuit for each line, so the second line takes 4, 5 and 6.
    std::array<Known<int>, kSettingsFieldCount> settingsFields;
    Known<bool> settingsFieldsShown;
    Known<int> frequencyPosition;
    Known<bool> controlDisabled;
    LineKnowns calibration;
    LineKnowns lastGood;
    // The running peak and the number on screen are kept apart: reading again sets the peak to 0,
    // but the field keeps its old number until the next level poll.
    Known<std::uint32_t> peak;
    Known<int> peakShown;
    QStringList log;
    // Points in each chart since the charts were last emptied; unknown until bringToKnownState()
    // sets it to 0, and not counted before that.
    Known<int> plottedPoints;
    QByteArray written;

    // plottedPoints is left out, since bringToKnownState() sets it only after this check.
    bool fullyKnown() const {
        const auto allKnown = [](const auto& values) {
            return std::all_of(values.begin(), values.end(),
                               [](const auto& value) { return value.has_value(); });
        };
        return writeEnabled && readEnabled && testLocked && allKnown(settingsFields) && settingsFieldsShown &&
               frequencyPosition && controlDisabled && allKnown(calibration) && allKnown(lastGood) && peak &&
               peakShown;
    }

    void send(std::uint8_t command) {
        if (linkOpen) {
            written.append(static_cast<char>(command));
        }
    }

    // What the link reads for a command: the whole reply, which arrives at once here, and nothing on a
    // closed link. Only a reply of exactly the expected size may count.
    QByteArray received(const QByteArray& reply) const { return linkOpen ? reply : QByteArray(); }

    void discover(const QByteArray& hello, const QByteArray& settings) {
        // These resets come before the greeting, so a failed discovery leaves zeros in the fields
        // and the write locked. readEnabled is not touched and keeps its value.
        settingsFields.fill(0);
        settingsLoaded = false;
        writeEnabled = false;
        linkOpen = true;
        send(CMD_HELLO);
        // Discovery judges the greeting by its first byte alone.
        if (const QByteArray greeting = received(hello);
            greeting.isEmpty() || greeting[0] != static_cast<char>(HELLO_ACK)) {
            log.append(log_texts::kUnknownDevice);
            // The release has to go out before linkOpen turns false, as send() drops commands on a
            // closed link.
            send(CMD_RELEASE);
            linkOpen = false;
            return;
        }
        // An accepted greeting starts the log afresh, while an unknown device only adds a line to
        // it.
        log = QStringList{log_texts::kFound};
        readSettings(settings, true);
    }

    // This does not open the link. After a failed discovery nothing is sent, the reply counts as
    // empty, and a read error is logged below the "found" line.
    void readAgain(const QByteArray& settings) {
        peak = 0;
        log.append(log_texts::kFound);
        readSettings(settings, false);
    }

    // The size is checked before decoding because the decoder gets a bare pointer without a
    // length. A wrong size logs one line; a non-zero status logs its number and then the checksum
    // text.
    void readSettings(const QByteArray& reply, bool first) {
        send(CMD_READ_SETTINGS);
        const QByteArray bytes = received(reply);
        if (bytes.size() != static_cast<qsizetype>(kSettingsReplySize)) {
            log.append(log_texts::kReadError);
        } else if (const SettingsReply decoded =
                       decodeSettingsReply(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
                   decoded.status != 0) {
            log.append(QString::number(decoded.status));
            log.append(log_texts::kSettingsChecksumError);
        } else {
            accept(decoded, first);
            return;
        }
        // A rejected reply changes no field and leaves the write as it was.
        send(CMD_RELEASE);
        // Reached only by a rejected read, which is also the only one to send a release: accept()
        // locks the read button and returns before this.
        readEnabled = true;
    }

    void accept(const SettingsReply& reply, bool first) {
        const UnitSettings& settings = reply.settings;
        const auto shown = [](int value) { return std::clamp(value, kMinSettingValue, kMaxSettingValue); };
        settingsFields[0] = shown(settings.intervalMinutes);
        for (int line = 0; line < kLineCount; ++line) {
            settingsFields[1 + 3 * line] = shown(settings.range[line]);
            settingsFields[2 + 3 * line] = shown(settings.errorDuration[line]);
            settingsFields[3 + 3 * line] = shown(settings.shortCircuit[line]);
            // Calibration values are expected exactly as they came, without the clamp used for the
            // settings, and no warning covers them.
            calibration[line] = reply.calibration[line];
        }
        frequencyPosition = std::clamp(int{settings.frequencyCode}, kMinFrequencyCode, kMaxFrequencyCode);
        // Only discovery moves this check box; reading again leaves it as it was, whatever the
        // unit reports.
        if (first) {
            controlDisabled = settings.controlDisabled;
        }
        settingsFieldsShown = true;
        settingsLoaded = true;
        writeEnabled = true;
        readEnabled = false;
        // Has to come after the fields and the frequency are filled, as it dereferences those
        // optionals to compare them with the unit's values.
        warnAboutClamps(settings);
    }

    // One line per value the fields show other than the unit's, in the unit's order (after accept() filled
    // the fields).
    void warnAboutClamps(const UnitSettings& settings) {
        const auto warn = [this](const QString& setting, int held, int shown) {
            if (held != shown) {
                log.append(log_texts::kValueBeyondField.arg(setting).arg(held).arg(shown));
            }
        };
        const char* const lineLabels[] = {"Диапазон контроля", "Длительность ошибки", "КЗ линии"};
        for (int line = 0; line < kLineCount; ++line) {
            // The order here must match lineLabels and the order in which accept() fills the
            // fields, since one index, field, serves all three. For the second line's short
            // circuit, 1 + 3 * 1 + 2 = 6, the index accept() wrote.
            const int held[] = {settings.range[line], settings.errorDuration[line],
                                settings.shortCircuit[line]};
            for (int field = 0; field < 3; ++field) {
                warn(QStringLiteral("Линия%1, %2").arg(line + 1).arg(QString::fromUtf8(lineLabels[field])),
                     held[field], *settingsFields[1 + 3 * line + field]);
            }
        }
        warn(QStringLiteral("Частота контроля"), settings.frequencyCode, *frequencyPosition);
        // The interval is warned about last although it is field 0; the log is compared as one
        // text, so the order matters.
        warn(QStringLiteral("Интервал измерения (Мин)"), settings.intervalMinutes, *settingsFields[0]);
    }

    // The values the tick shows and plots.
    LineKnowns tick(bool testOn, const QByteArray& reply) {
        // An idle tick sends nothing and plots nothing. It gives the write back only if the last
        // discovery or a later read had its settings accepted.
        testLocked = testOn;
        if (!testOn) {
            writeEnabled = settingsLoaded;
            return lastGood;
        }
        writeEnabled = false;
        send(CMD_MEASURE);
        const QByteArray bytes = received(reply);
        // Starting from the last good values means that a short or damaged frame shows and plots
        // them once more.
        LineKnowns values = lastGood;
        if (bytes.size() != static_cast<qsizetype>(kMeasurementFrameSize)) {
            log.append(log_texts::kReceiveError);
        } else if (const MeasurementFrame frame =
                       decodeMeasurementFrame(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
                   !frame.checksumMatches()) {
            log.append(log_texts::kMeasurementChecksumError + QString::number(frame.computedChecksum) +
                       QLatin1Char(':') + QString::number(frame.checksum));
        } else {
            values = lastGoodAfter(values, checkedFrameTick(frame));
        }
        lastGood = values;
        // A rejected frame adds a point too, so the count follows test ticks and not good frames.
        if (plottedPoints) {
            ++*plottedPoints;
        }
        // Sent whatever became of the frame, so a failed measurement is closed like a good one.
        send(CMD_MEASURE_DONE);
        return values;
    }

    void pollLevel(const QByteArray& reply) {
        send(CMD_LEVEL);
        const QByteArray bytes = received(reply);
        // A short reply is no reading; an unknown peak stays unknown.
        if (peak && bytes.size() == static_cast<qsizetype>(kLevelReplySize)) {
            peak =
                nextPeak(*peak, decodeLevelReply(reinterpret_cast<const std::uint8_t*>(bytes.constData())));
        }
        // Only the shown number is capped; the peak itself keeps its full value. The minimum is
        // taken while still unsigned, since 4294967295 turned into an int first would become -1
        // and pass under the cap.
        peakShown = peak ? Known<int>(static_cast<int>(std::min<std::uint32_t>(*peak, kMaxSettingValue)))
                         : std::nullopt;
    }
};

// The steps of one input: a byte choosing the step, then the replies it takes, each a length byte and
// that many bytes (fewer where the input ends).
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_position >= m_size; }

    // Past the end this gives 0, which as a length means an empty reply, so an input cut off
    // anywhere still makes a valid program.
    std::uint8_t next() { return atEnd() ? 0 : m_data[m_position++]; }

    QByteArray reply() {
        // Lengths run from 0 to 64 inclusive: a length byte of 70 asks for 70 % 65 = 5 bytes.
        const std::size_t wanted = next() % (kMaxReplySize + 1);
        // With 10 bytes in all and the position at 8, a wish for 5 gives 2. The inner minimum
        // keeps the unsigned subtraction from wrapping round.
        const std::size_t length = std::min(wanted, m_size - std::min(m_position, m_size));
        QByteArray bytes(reinterpret_cast<const char*>(m_data + m_position), static_cast<qsizetype>(length));
        m_position += length;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// The window's recordings and backups, kept apart from the user's and removed when the process ends.
QTemporaryDir& dataFolder() {
    // Created on the first call, which the WindowFuzzer constructor makes, so the folder exists
    // before the form is given paths inside it.
    static QTemporaryDir folder(fastScratchTemplate());
    return folder;
}

QString recordingsFolder() {
    return dataFolder().filePath(QStringLiteral("recordings"));
}

class WindowFuzzer {
public:
    // The form gets its ports, its sleep, its transport and its folders through the options, so no
    // device is opened and no time is spent waiting. The script is shared with the transport
    // factory: replies set later through m_script are the ones the form reads.
    WindowFuzzer() : m_script(std::make_shared<UnitScript>()) {
        m_script->ports = QStringList{kPort};
        FormOptions options;
        options.ports = [] { return QStringList{kPort}; };
        options.sleep = [](std::chrono::milliseconds) {};
        options.transports = ScriptedTransport::factory(m_script);
        options.recordingsFolder = recordingsFolder();
        options.backupsFolder = dataFolder().filePath(QStringLiteral("backups"));
        m_form = std::make_unique<TForm1>(options);
        m_form->FormCreate();
        for (int i = 0; i < kSettingsFieldCount; ++i) {
            // The field numbers are fixed by the form: 1 to 13 are settings, 14 is the peak,
            // calibration starts at 15 and measurements at 19.
            m_settingsFields[i] = spinEdit(1 + i);
        }
        for (int line = 0; line < kLineCount; ++line) {
            m_calibrationFields[line] = spinEdit(15 + line);
            m_measurementFields[line] = spinEdit(19 + line);
            m_charts[line] = child<TrendChart>(QStringLiteral("Chart%1").arg(line + 1));
        }
        m_peakField = spinEdit(14);
        m_trackBar = child<QSlider>(QStringLiteral("TrackBar1"));
        m_testBox = child<QCheckBox>(QStringLiteral("CheckBox1"));
        m_controlDisabledBox = child<QCheckBox>(QStringLiteral("CheckBox2"));
        m_readButton = child<QPushButton>(QStringLiteral("Button1"));
        m_writeButton = child<QPushButton>(QStringLiteral("Button5"));
        for (std::size_t i = 0; i < kLockedDuringTest.size(); ++i) {
            m_lockedDuringTest[i] = child<QPushButton>(QStringLiteral("Button%1").arg(kLockedDuringTest[i]));
        }
        m_log = child<QPlainTextEdit>(QStringLiteral("Memo1"));
    }

    void run(const std::uint8_t* data, std::size_t size) {
        m_trace.clear();
        bringToKnownState();
        Program program(data, size);
        for (int step = 0; step < kMaxSteps && !program.atEnd(); ++step) {
            const auto kind = static_cast<Step>(program.next() % static_cast<int>(Step::Count));
            if (kind == Step::Discover) {
                // The greeting is read in a statement of its own because C++ does not fix the
                // order in which arguments are evaluated. Two reply() calls in one argument list
                // could swap the replies from one compiler to another.
                const QByteArray hello = program.reply();
                discover(hello, program.reply());
            } else if (kind == Step::ReadAgain) {
                readAgain(program.reply());
            } else if (kind == Step::TestTick || kind == Step::IdleTick) {
                tick(kind == Step::TestTick, program.reply());
            } else {
                pollLevel(program.reply());
            }
        }
        // Lets the charts redraw what was added, as the event loop would.
        QCoreApplication::sendPostedEvents();
    }

private:
    // Whatever earlier inputs left: a read, a failed read, a test tick and a level poll with known
    // replies leave every checked value known, and the log and charts are emptied.
    void bringToKnownState() {
        // A new model knows nothing and has its link closed, so the steps below are compared only
        // where they have already made a value known.
        m_model = Model{};
        m_log->clear();
        const auto zeros = encodeSettingsReply(SettingsReply{});
        const QByteArray ack(1, static_cast<char>(HELLO_ACK));
        // An accepted read makes the calibration, the frequency and the check box known, which a
        // failed one cannot do.
        discover(ack, toBytes(zeros));
        // The empty settings reply then fails the read, which zeroes the fields, locks the write
        // and frees the read button. An input therefore starts with the link open and no settings
        // accepted.
        discover(ack, QByteArray());
        tick(true, toBytes(encodeMeasurementFrame(LineWords{})));
        // Ends the test begun on the line before, so that the locked buttons are free again and
        // the recordings can be removed.
        tick(false, QByteArray());
        // No test is recording now, and a long run starts many: their files can go.
        QDir(recordingsFolder()).removeRecursively();
        // Reading again is the step that makes the peak known, as 0. The poll after it has to
        // follow, because only a poll brings the peak to its field.
        readAgain(QByteArray());
        pollLevel(QByteArray());
        // Without this, a model value that the steps above fail to settle would go unnoticed, as
        // expect() passes over unknown values.
        if (!m_model.fullyKnown()) {
            fail(QStringLiteral("the known state is not fully known"));
        }
        // These four handlers empty the charts, which is why the point count can start from 0
        // below.
        m_form->Button9Click();
        m_form->Button10Click();
        m_form->Button11Click();
        m_form->Button12Click();
        m_log->clear();
        m_model.log.clear();
        m_model.plottedPoints = 0;
        // From here on a failure lists only the steps of the input, not the ones that prepared the
        // window.
        m_trace.clear();
        check();
    }

    // begin() has to come first, as it clears the scripted replies, and both replies must be in
    // place before the handler runs, since it reads them within the call.
    void discover(const QByteArray& hello, const QByteArray& settings) {
        begin(QStringLiteral("discover, hello [%1], settings [%2]").arg(hex(hello), hex(settings)));
        m_script->scriptReply(CMD_HELLO, hello);
        m_script->scriptReply(CMD_READ_SETTINGS, settings);
        m_model.discover(hello, settings);
        m_form->Button1Click();
        check();
    }

    void readAgain(const QByteArray& settings) {
        begin(QStringLiteral("read again, settings [%1]").arg(hex(settings)));
        m_script->scriptReply(CMD_READ_SETTINGS, settings);
        m_model.readAgain(settings);
        m_form->Button7Click();
        check();
    }

    void tick(bool testOn, const QByteArray& frame) {
        begin(QStringLiteral("tick, test %1, frame [%2]").arg(testOn ? "on" : "off", hex(frame)));
        m_script->scriptReply(CMD_MEASURE, frame);
        const LineKnowns values = m_model.tick(testOn, frame);
        // The box is set before the timer handler is called, so that this very tick already runs
        // with the test on or off.
        m_testBox->setChecked(testOn);
        m_form->Timer3Timer();
        check();
        if (!testOn) {
            return;
        }
        for (int line = 0; line < kLineCount; ++line) {
            const TrendSeries& measured = m_charts[line]->measuredSeries();
            const TrendSeries& calibration = m_charts[line]->calibrationSeries();
            const QString what = QStringLiteral("Chart%1 ").arg(line + 1);
            // The last point is read at count() - 1 below, so an empty series has to stop here.
            // While the known state is being set up the expected count is unknown, and the
            // comparison after this would not catch it.
            if (measured.count() == 0 || calibration.count() == 0) {
                fail(what + QStringLiteral("plotted nothing"));
            }
            expect(measured.count(), m_model.plottedPoints, what + QStringLiteral("points"));
            expect(calibration.count(), m_model.plottedPoints, what + QStringLiteral("calibration points"));
            // The newest point must equal the level the model returned for this tick, which after
            // a rejected frame is the previous good one.
            expect(static_cast<int>(measured.y(measured.count() - 1)), values[line],
                   what + QStringLiteral("last level"));
            expect(static_cast<int>(calibration.y(calibration.count() - 1)), m_model.calibration[line],
                   what + QStringLiteral("last calibration value"));
        }
    }

    void pollLevel(const QByteArray& reply) {
        begin(QStringLiteral("level poll, reply [%1]").arg(hex(reply)));
        m_script->scriptReply(CMD_LEVEL, reply);
        m_model.pollLevel(reply);
        m_form->Timer2Timer();
        check();
    }

    // Clearing the replies keeps an unused one from answering a later step. Clearing the written
    // bytes on both sides limits the comparison to what this step sent.
    void begin(const QString& step) {
        m_trace.append(step);
        m_script->replies.clear();
        m_script->written.clear();
        m_model.written.clear();
    }

    // Every control is compared after every step, not just those the step should change, so a
    // handler that disturbs something else is caught at once.
    void check() {
        expect(hex(m_script->written), Known<QString>(hex(m_model.written)), QStringLiteral("bytes written"));
        expect(m_log->toPlainText(), Known<QString>(m_model.log.join(QLatin1Char('\n'))),
               QStringLiteral("log"));
        for (int i = 0; i < kSettingsFieldCount; ++i) {
            expect(m_settingsFields[i]->value(), m_model.settingsFields[i],
                   m_settingsFields[i]->objectName());
            // isHidden() tells whether the field itself was hidden. isVisible() would also depend
            // on the window being shown, which nothing here does.
            expect(!m_settingsFields[i]->isHidden(), m_model.settingsFieldsShown,
                   m_settingsFields[i]->objectName() + QStringLiteral(" shown"));
        }
        for (int line = 0; line < kLineCount; ++line) {
            expect(m_calibrationFields[line]->value(), m_model.calibration[line],
                   m_calibrationFields[line]->objectName());
            expect(m_measurementFields[line]->value(), m_model.lastGood[line],
                   m_measurementFields[line]->objectName());
        }
        expect(m_peakField->value(), m_model.peakShown, QStringLiteral("SpinEdit14"));
        expect(m_trackBar->value(), m_model.frequencyPosition, QStringLiteral("TrackBar1"));
        expect(m_controlDisabledBox->isChecked(), m_model.controlDisabled, QStringLiteral("CheckBox2"));
        expect(m_writeButton->isEnabled(), m_model.writeEnabled, QStringLiteral("Button5 enabled"));
        // This rule is held against the window even while writeEnabled is unknown, and it would
        // also catch a model that wrongly allowed the write.
        if (m_writeButton->isEnabled() && !m_model.settingsLoaded) {
            fail(QStringLiteral("Button5 enabled without an accepted settings read"));
        }
        expect(m_readButton->isEnabled(), m_model.readEnabled, QStringLiteral("Button1 enabled"));
        if (m_model.testLocked) {
            for (QPushButton* button : m_lockedDuringTest) {
                expect(button->isEnabled(), Known<bool>(!*m_model.testLocked),
                       button->objectName() + QStringLiteral(" enabled"));
            }
        }
    }

    // T is deduced from both arguments and must come out the same, which is why callers wrap plain
    // values in Known and cast chart levels to int.
    template <class T>
    void expect(const T& shown, const Known<T>& expected, const QString& what) {
        if (expected && shown != *expected) {
            fail(QStringLiteral("%1 is %2, expected %3")
                     .arg(what, QVariant::fromValue(shown).toString(),
                          QVariant::fromValue(*expected).toString()));
        }
    }

    // Never returns, so the code after a failed check can rely on what was checked, as child()
    // does with its pointer.
    [[noreturn]] void fail(const QString& what) {
        std::fprintf(stderr, "fuzz_window: %s\nsteps:\n  %s\n", qPrintable(what),
                     qPrintable(m_trace.join(QStringLiteral("\n  "))));
        std::abort();
    }

    template <class Control>
    Control* child(const QString& name) {
        auto* found = m_form->findChild<Control*>(name);
        if (!found) {
            fail(QStringLiteral("no control ") + name);
        }
        return found;
    }

    SpinEdit* spinEdit(int number) { return child<SpinEdit>(QStringLiteral("SpinEdit%1").arg(number)); }

    std::shared_ptr<UnitScript> m_script;
    std::unique_ptr<TForm1> m_form;
    Model m_model;
    QStringList m_trace;

    // These pointers are borrowed: the controls belong to the form and are valid only while m_form
    // lives.
    std::array<SpinEdit*, kSettingsFieldCount> m_settingsFields{};
    std::array<SpinEdit*, kLineCount> m_calibrationFields{};
    std::array<SpinEdit*, kLineCount> m_measurementFields{};
    std::array<TrendChart*, kLineCount> m_charts{};
    SpinEdit* m_peakField = nullptr;
    QSlider* m_trackBar = nullptr;
    QCheckBox* m_testBox = nullptr;
    QCheckBox* m_controlDisabledBox = nullptr;
    QPushButton* m_readButton = nullptr;
    QPushButton* m_writeButton = nullptr;
    std::array<QPushButton*, kLockedDuringTest.size()> m_lockedDuringTest{};
    QPlainTextEdit* m_log = nullptr;
};

// Set once by LLVMFuzzerInitialize(), which has to run before the first input, and never deleted.
WindowFuzzer* fuzzer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Must be set before the QApplication is made, because its constructor chooses the platform
    // plugin. Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "fuzz_window";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    fuzzer = new WindowFuzzer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzer->run(data, size);
    return 0;
}
