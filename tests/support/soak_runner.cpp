#include "soak_runner.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "checked_frame.h"
#include "english_issues.h"
#include "last_good.h"
#include "log_texts.h"
#include "peak_hold.h"
#include "protocol.h"
#include "recording_reader.h"
#include "scratch_folder.h"
#include "serial_link.h"
#include "settings_file.h"
#include "spin_edit.h"
#include "trend_chart.h"
#include "unit1.h"

using namespace std::chrono_literals;
using namespace zorvik;
using sim::ExchangeRecord;
using sim::FaultKind;
using Clock = std::chrono::steady_clock;

namespace {

// The longest the window's waits really sleep, so that a long soak is not spent in its 100 ms waits.
constexpr auto kLongestSleep = 1ms;
// Late replies and a pulled cable's return come well within this.
constexpr auto kIdleWait = 5s;
// A hang check, not a speed test: a step may take twice its read time-outs and sleeps, and then some.
constexpr int kBoundFactor = 2;
constexpr auto kBoundMargin = 250ms;
// Problems described in full, per check; the figures count them all.
constexpr int kProblemsKeptPerCheck = 5;
// A run that has not had a single exchange for this many steps has got stuck.
constexpr std::uint64_t kStepsWithoutExchange = 10'000;
// A loaded machine may move one exchange in this many past the read time-out, not more.
constexpr std::uint64_t kExchangesPerTimingMove = 100;

enum class Check { Log, Values, WriteOffered, Exchanges, Bound, Idle, Count };

enum class Step { Read, ReadAgain, Write, WriteDone, TestTick, TestOff, LevelPoll };

struct StepWeight {
    Step step;
    int weight;
};
// Mostly the test cycle and the level readout, as a unit spends its days; now and then the operator.
// WriteDone follows every Write and is never drawn.
constexpr StepWeight kStepWeights[] = {{Step::TestTick, 40},  {Step::LevelPoll, 20}, {Step::TestOff, 10},
                                       {Step::ReadAgain, 15}, {Step::Read, 8},       {Step::Write, 7}};

const char* stepName(Step step) {
    switch (step) {
        case Step::Read:
            return "read (Button1)";
        case Step::ReadAgain:
            return "read again (Button7)";
        case Step::Write:
            return "write (Button5)";
        case Step::WriteDone:
            return "write done (Timer1)";
        case Step::TestTick:
            return "test tick (Timer3)";
        case Step::TestOff:
            return "test tick, test off (Timer3)";
        case Step::LevelPoll:
            return "level poll (Timer2)";
    }
    return "?";
}

std::chrono::milliseconds readTimeout(std::uint8_t command) {
    return replyDeadline(replySize(command));
}

// The read time-outs a step may run into, all of them.
std::chrono::milliseconds readTimeouts(Step step) {
    switch (step) {
        case Step::Read:
        case Step::WriteDone:
            return readTimeout(CMD_HELLO) + readTimeout(CMD_READ_SETTINGS);
        case Step::ReadAgain:
            return readTimeout(CMD_READ_SETTINGS);
        case Step::TestTick:
            // A tick that looks for a lost unit greets it and reads its settings before it measures.
            return readTimeout(CMD_HELLO) + readTimeout(CMD_READ_SETTINGS) + readTimeout(CMD_MEASURE);
        case Step::LevelPoll:
            return readTimeout(CMD_LEVEL);
        case Step::Write:
        case Step::TestOff:
            return 0ms;
    }
    return 0ms;
}

const std::uint8_t* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

std::string describe(const ExchangeRecord& record) {
    std::ostringstream out;
    out << "  " << std::hex << std::setw(2) << std::setfill('0') << int(record.command) << std::dec << " "
        << sim::faultKindName(record.fault) << (record.pulled ? " (pulled)" : "") << " in time ["
        << record.inTime.toHex(' ').toStdString() << "] late [" << record.late.toHex(' ').toStdString()
        << "]";
    if (!record.inTime.isEmpty()) {
        out << " sent after " << std::chrono::duration<double, std::milli>(record.sentAt - record.at).count()
            << " ms";
    }
    return out.str();
}

// One event in the log: a line, or the log being cleared.
struct LogEvent {
    bool cleared = false;
    // The texts the line may have; more than one only where the exchanges leave the outcome open.
    QStringList texts;
    // The line starts with the text and names a port after it.
    bool namesPort = false;

    static LogEvent line(const QString& text) { return {false, {text}, false}; }
    static LogEvent anyOf(const QStringList& texts) { return {false, texts, false}; }
    static LogEvent clear() { return {true, {}, false}; }
    // `text` is a log text whose "%1" is the port.
    static LogEvent withPort(const QString& text) { return {false, {text.arg(QString())}, true}; }
    bool matches(const LogEvent& actual) const {
        if (cleared || actual.cleared) {
            return cleared == actual.cleared;
        }
        const QString got = actual.texts.value(0);
        return namesPort ? got.startsWith(texts.value(0)) && got.size() > texts.value(0).size()
                         : texts.contains(got);
    }
};

std::string describe(const std::vector<LogEvent>& events) {
    std::string out;
    for (const LogEvent& event : events) {
        out +=
            event.cleared ? std::string("<cleared>") : event.texts.join(QStringLiteral(" | ")).toStdString();
        out += "; ";
    }
    return out.empty() ? "<nothing>" : out;
}

// The lines the checks are about. Anything else the window logs (a write's verification, files) is
// another feature's business and is passed over.
bool watchedLine(const QString& text) {
    static const QStringList fixed{
        log_texts::kFound,        log_texts::kReadError,    log_texts::kSettingsChecksumError,
        log_texts::kPleaseWait,   log_texts::kDone,         log_texts::kWriteError,
        log_texts::kReceiveError, log_texts::kUnknownDevice};
    if (fixed.contains(text) || text.startsWith(log_texts::kMeasurementChecksumError) ||
        text.startsWith(log_texts::kConnectionLost.arg(QString())) ||
        text.startsWith(log_texts::kConnectionRestored.arg(QString()))) {
        return true;
    }
    bool isNumber = false;
    text.toInt(&isNumber);
    return isNumber;
}

// How the machine may have moved one exchange's bytes against the window's read time-out.
enum class Delivery { AsSent, InTimeMissed, LateInTime };

// The records of one step, taken in the order the window's handlers make their exchanges.
class StepRecords {
public:
    explicit StepRecords(std::vector<ExchangeRecord> records) : m_records(std::move(records)) {}

    const ExchangeRecord* take(std::uint8_t command) {
        if (m_next < m_records.size() && m_records[m_next].command == command) {
            return &m_records[m_next++];
        }
        return nullptr;
    }
    // The bytes of `record`'s reply that reached the window before its read gave up.
    QByteArray arrived(const ExchangeRecord* record) const {
        if (!record) {
            return {};
        }
        if (static_cast<std::size_t>(record - m_records.data()) == m_moved) {
            return m_delivery == Delivery::InTimeMissed ? QByteArray() : record->inTime + record->late;
        }
        return record->inTime;
    }
    // Starts over, with exchange `moved` delivered as `delivery`.
    void rewind(std::size_t moved = kNone, Delivery delivery = Delivery::AsSent) {
        m_next = 0;
        m_moved = moved;
        m_delivery = delivery;
    }
    std::vector<ExchangeRecord> left() const {
        return {m_records.begin() + static_cast<std::ptrdiff_t>(m_next), m_records.end()};
    }
    const std::vector<ExchangeRecord>& all() const { return m_records; }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

private:
    std::vector<ExchangeRecord> m_records;
    std::size_t m_next = 0;
    std::size_t m_moved = kNone;
    Delivery m_delivery = Delivery::AsSent;
};

enum class WriteOutcome { Sent, NotSent, EitherWay };

// The window as the unit's records say it must be.
struct WindowModel {
    std::array<int, kLineCount> lastGood{};
    int points = 0;
    std::uint32_t peak = 0;
    int readout = 0;
    bool settingsAccepted = false;
    WriteOutcome writeOutcome = WriteOutcome::NotSent;
    // The window's link lost its port to a pulled cable and has been neither closed nor opened since: the
    // next measurement finds the port gone.
    bool linkGone = false;
    // The test lost its unit: each tick looks for it instead of measuring.
    bool away = false;
};

// What a step should have done, worked out from the unit's records, and how the window compares.
struct Verdict {
    std::vector<LogEvent> expectedLog;
    int faultsToLog = 0;
    int faultsWithoutLogLine = 0;
    bool ticked = false;
    bool unitLost = false;
    bool unitBack = false;

    bool logRight = false;
    std::string logProblem;
    int wrongValues = 0;
    std::string valueProblems;
    bool writeOfferedWrongly = false;

    bool clean() const { return logRight && wrongValues == 0 && !writeOfferedWrongly; }
};

}  // namespace

std::uint64_t SoakFigures::faultsInjected() const {
    std::uint64_t total = 0;
    for (int kind = 1; kind < sim::kFaultKindCount; ++kind) {
        total += injected[static_cast<std::size_t>(kind)];
    }
    return total;
}

bool SoakFigures::clean() const {
    return wrongValues == 0 && faultsLogged == faultsToLog && logMismatches == 0 &&
           ticksRecorded == testTicks && recordingFaults == 0 && writeOfferedWrongly == 0 &&
           unaskedWrites == 0 && unexplainedExchanges == 0 && stepsOverBound == 0 &&
           timingMovedByMachine * kExchangesPerTimingMove <= exchanges && problems.empty();
}

std::string SoakFigures::summary() const {
    std::ostringstream out;
    out << "exchanges: " << exchanges << " in " << steps << " steps (";
    const char* separator = "";
    for (const auto& [command, count] : exchangesByCommand) {
        out << separator << std::hex << std::setw(2) << std::setfill('0') << int(command) << std::dec << ": "
            << count;
        separator = ", ";
    }
    out << ")\n";
    out << "faults injected: " << faultsInjected() << " (";
    for (int kind = 1; kind < sim::kFaultKindCount; ++kind) {
        out << (kind > 1 ? ", " : "") << sim::faultKindName(static_cast<FaultKind>(kind)) << " "
            << injected[static_cast<std::size_t>(kind)];
    }
    out << ")\n";
    out << "faults logged: " << faultsLogged << " of " << faultsToLog << " the log must show ("
        << faultsWithoutLogLine << " more need no line)\n";
    out << "log mismatches: " << logMismatches << "\n";
    out << "units lost during a test: " << unitsLost << ", taken back: " << unitsBack << "\n";
    out << "test ticks: " << testTicks << ", recorded: " << ticksRecorded
        << " (faulty recordings: " << recordingFaults << ")\n";
    out << "wrong values shown: " << wrongValues << "\n";
    out << "\"Запись\" enabled without an accepted read: " << writeOfferedWrongly << "\n";
    out << "writes not asked for: " << unaskedWrites << "\n";
    out << "unexplained exchanges: " << unexplainedExchanges << "\n";
    out << "steps over their time bound: " << stepsOverBound << " (longest step: " << std::fixed
        << std::setprecision(2) << worstBoundShare << " of its bound)\n";
    out << "replies the machine delivered on the other side of the read time-out: " << timingMovedByMachine
        << "\n";
    out << "waits requested: " << waitsRequested << " (" << waitRequestedTotal.count()
        << " ms, slept at most 1 ms each)\n";
    out << "seed: " << seed << "\n";
    out << "duration: " << std::setprecision(1) << std::chrono::duration<double>(duration).count() << " s\n";
    return out.str();
}

class SoakRunner::Session {
public:
    explicit Session(const SoakOptions& options) : m_options(options) {}
    SoakFigures run();

private:
    bool start();
    Step chooseStep();
    void runStep(Step step);
    void act(Step step);
    Verdict judge(Step step, StepRecords& records);
    std::optional<Verdict> judgeWithTimingMoved(Step step, StepRecords& records, const WindowModel& before);
    void expect(Step step, StepRecords& records, Verdict& verdict);
    void expectDiscovery(StepRecords& records, Verdict& verdict);
    void expectSettingsRead(StepRecords& records, Verdict& verdict);
    void expectTestTick(StepRecords& records, Verdict& verdict);
    void expectReturn(StepRecords& records, Verdict& verdict);
    void expectLoss(Verdict& verdict);
    bool windowLogged(const QString& text) const;
    void expectLevelPoll(StepRecords& records, Verdict& verdict);
    static void account(const ExchangeRecord* record, bool logged, Verdict& verdict);
    void compareLog(Verdict& verdict) const;
    void compareValues(Verdict& verdict) const;
    void report(Step step, const StepRecords& records, const Verdict& verdict);
    void checkExchanges(Step step, const StepRecords& records);
    void checkBound(Step step, const StepRecords& records, std::chrono::nanoseconds elapsed,
                    std::chrono::nanoseconds slept);
    QString unitLink() const { return m_dataFolder.filePath(QStringLiteral("unit")); }
    void pointLinkAtUnit();
    void checkRecordings();
    void onLogChanged();
    void sleep(std::chrono::milliseconds requested);
    void problem(Check check, Step step, const StepRecords& records, const std::string& what);

    template <class Control>
    Control* control(const char* name) {
        return m_form->findChild<Control*>(QString::fromLatin1(name));
    }

    SoakOptions m_options;
    SoakFigures m_figures;
    sim::UnitSimulator m_unit;
    // The window's backups and recordings stay with the run.
    QTemporaryDir m_dataFolder{fastScratchTemplate()};
    std::unique_ptr<TForm1> m_form;
    std::mt19937_64 m_random;
    bool m_offerUnit = false;

    QPushButton* m_read = nullptr;
    QPushButton* m_readAgain = nullptr;
    QPushButton* m_write = nullptr;
    QCheckBox* m_test = nullptr;
    QPlainTextEdit* m_log = nullptr;
    SpinEdit* m_readout = nullptr;
    std::array<SpinEdit*, kLineCount> m_levelFields{};
    std::array<TrendChart*, kLineCount> m_charts{};

    std::vector<LogEvent> m_logEvents;
    int m_logBlocks = 0;
    std::chrono::nanoseconds m_slept{0};

    WindowModel m_model;
    std::uint64_t m_step = 0;
    std::array<int, static_cast<std::size_t>(Check::Count)> m_problemsKept{};
};

bool SoakRunner::Session::start() {
    m_figures.seed = m_options.seed ? *m_options.seed
                                    : (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    m_random.seed(m_figures.seed);
    sim::RandomFaults random;
    random.probability = m_options.probability;
    random.seed = m_figures.seed;
    random.replugAfter = m_options.replugAfter;
    m_unit.setRandomFaults(random);
    if (!m_unit.start()) {
        m_figures.problems.push_back("no simulated unit: " + m_unit.errorString().toStdString());
        return false;
    }

    FormOptions options;
    options.ports = [this] { return m_offerUnit ? QStringList{unitLink()} : QStringList{}; };
    options.sleep = [this](std::chrono::milliseconds requested) { sleep(requested); };
    options.backupsFolder = m_dataFolder.filePath(QStringLiteral("backups"));
    options.recordingsFolder = m_dataFolder.filePath(QStringLiteral("recordings"));
    // The window's first scan finds nothing; the first read is the soak's.
    m_form = std::make_unique<TForm1>(options);
    m_form->FormCreate();
    m_offerUnit = true;

    m_read = control<QPushButton>("Button1");
    m_readAgain = control<QPushButton>("Button7");
    m_write = control<QPushButton>("Button5");
    m_test = control<QCheckBox>("CheckBox1");
    m_log = control<QPlainTextEdit>("Memo1");
    m_readout = control<SpinEdit>("SpinEdit14");
    const char* const fields[] = {"SpinEdit19", "SpinEdit20", "SpinEdit21", "SpinEdit22"};
    const char* const charts[] = {"Chart1", "Chart2", "Chart3", "Chart4"};
    for (int line = 0; line < kLineCount; ++line) {
        m_levelFields[line] = control<SpinEdit>(fields[line]);
        m_charts[line] = control<TrendChart>(charts[line]);
    }
    QObject::connect(m_log, &QPlainTextEdit::textChanged, m_form.get(), [this] { onLogChanged(); });
    m_logBlocks = m_log->document()->isEmpty() ? 0 : m_log->document()->blockCount();

    // The level readout stays on for the whole run.
    control<QPushButton>("Button6")->click();
    return true;
}

SoakFigures SoakRunner::Session::run() {
    const auto began = Clock::now();
    if (!start()) {
        return m_figures;
    }
    if (!m_unit.waitIdle(kIdleWait)) {
        m_figures.problems.push_back("the unit never fell idle");
        return m_figures;
    }
    std::size_t exchangesBefore = 0;
    std::uint64_t stepsWithoutExchange = 0;
    while (m_unit.exchangeCount() < m_options.exchanges) {
        const Step step = chooseStep();
        runStep(step);
        if (step == Step::Write) {
            runStep(Step::WriteDone);
        }
        const std::size_t exchanges = m_unit.exchangeCount();
        stepsWithoutExchange = exchanges == exchangesBefore ? stepsWithoutExchange + 1 : 0;
        exchangesBefore = exchanges;
        if (stepsWithoutExchange >= kStepsWithoutExchange) {
            m_figures.problems.push_back("stuck: no exchange for " + std::to_string(stepsWithoutExchange) +
                                         " steps");
            break;
        }
        if (m_options.progress && m_figures.steps % m_options.progressEvery == 0) {
            m_figures.exchanges = exchanges;
            m_figures.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
            m_options.progress(m_figures);
        }
    }
    m_unit.waitIdle(kIdleWait);
    const std::vector<ExchangeRecord> records = m_unit.exchanges();
    m_figures.exchanges = records.size();
    for (const ExchangeRecord& record : records) {
        ++m_figures.injected[static_cast<std::size_t>(record.fault)];
        ++m_figures.exchangesByCommand[record.command];
    }
    m_form.reset();
    m_unit.stop();
    checkRecordings();
    m_figures.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    return m_figures;
}

Step SoakRunner::Session::chooseStep() {
    int total = 0;
    for (const StepWeight& entry : kStepWeights) {
        total += entry.weight;
    }
    std::uniform_int_distribution<int> draw(0, total - 1);
    // An operator can only click a button that is enabled; draw again until the step can be taken.
    for (;;) {
        int ticket = draw(m_random);
        Step step = kStepWeights[0].step;
        for (const StepWeight& entry : kStepWeights) {
            if (ticket < entry.weight) {
                step = entry.step;
                break;
            }
            ticket -= entry.weight;
        }
        const bool possible = (step != Step::Read || m_read->isEnabled()) &&
                              (step != Step::ReadAgain || m_readAgain->isEnabled()) &&
                              (step != Step::Write || m_write->isEnabled());
        if (possible) {
            return step;
        }
    }
}

void SoakRunner::Session::runStep(Step step) {
    ++m_step;
    ++m_figures.steps;
    const std::size_t first = m_unit.exchangeCount();
    m_unit.clearReceived();
    m_logEvents.clear();
    const auto sleptBefore = m_slept;
    pointLinkAtUnit();
    const auto began = Clock::now();
    act(step);
    const auto elapsed = Clock::now() - began;
    // Late bytes and a pulled cable's return finish here, before the records are read and the next step.
    if (!m_unit.waitIdle(kIdleWait)) {
        problem(Check::Idle, step, StepRecords({}), "the unit did not fall idle\n");
    }
    StepRecords records(m_unit.exchanges(first));
    const WindowModel before = m_model;
    Verdict verdict = judge(step, records);
    if (!verdict.clean()) {
        if (std::optional<Verdict> moved = judgeWithTimingMoved(step, records, before)) {
            verdict = *moved;
        } else {
            m_model = before;
            records.rewind();
            verdict = judge(step, records);
        }
    }
    report(step, records, verdict);
    checkExchanges(step, records);
    checkBound(step, records, elapsed, m_slept - sleptBefore);
    // Chart redraws queued by the step; the timers stay out, the soak is their only caller.
    QCoreApplication::sendPostedEvents();
}

void SoakRunner::Session::act(Step step) {
    switch (step) {
        case Step::Read:
            m_read->click();
            break;
        case Step::ReadAgain:
            m_readAgain->click();
            break;
        case Step::Write:
            m_write->click();
            break;
        case Step::WriteDone:
            m_form->Timer1Timer();
            break;
        case Step::TestTick:
            m_test->setChecked(true);
            m_form->Timer3Timer();
            break;
        case Step::TestOff:
            m_test->setChecked(false);
            m_form->Timer3Timer();
            break;
        case Step::LevelPoll:
            m_form->Timer2Timer();
            break;
    }
}

// Works out the step from the records, advancing the model, and compares the window with it.
Verdict SoakRunner::Session::judge(Step step, StepRecords& records) {
    Verdict verdict;
    expect(step, records, verdict);
    compareLog(verdict);
    compareValues(verdict);
    verdict.writeOfferedWrongly = m_write->isEnabled() && !m_model.settingsAccepted;
    return verdict;
}

// A loaded machine can deliver a reply the unit sent at once after the window's read gave up (or, far
// less likely, a late one before). The step then matches with one exchange delivered that way; nothing
// else is accepted.
std::optional<Verdict> SoakRunner::Session::judgeWithTimingMoved(Step step, StepRecords& records,
                                                                 const WindowModel& before) {
    for (std::size_t index = 0; index < records.all().size(); ++index) {
        const ExchangeRecord& record = records.all()[index];
        for (const Delivery delivery : {Delivery::InTimeMissed, Delivery::LateInTime}) {
            const QByteArray& moved = delivery == Delivery::InTimeMissed ? record.inTime : record.late;
            if (record.pulled || moved.isEmpty()) {
                continue;
            }
            m_model = before;
            records.rewind(index, delivery);
            Verdict verdict = judge(step, records);
            if (verdict.clean()) {
                ++m_figures.timingMovedByMachine;
                if (m_figures.timingNotes.size() < static_cast<std::size_t>(kProblemsKeptPerCheck)) {
                    m_figures.timingNotes.push_back(
                        "step " + std::to_string(m_step) + ", " + stepName(step) + ": " +
                        (delivery == Delivery::InTimeMissed ? "reply missed the read:"
                                                            : "late reply taken:") +
                        describe(record));
                }
                return verdict;
            }
        }
    }
    return std::nullopt;
}

void SoakRunner::Session::expect(Step step, StepRecords& records, Verdict& verdict) {
    switch (step) {
        case Step::Read:
            expectDiscovery(records, verdict);
            break;
        case Step::ReadAgain:
            m_model.peak = 0;
            verdict.expectedLog.push_back(LogEvent::line(log_texts::kFound));
            expectSettingsRead(records, verdict);
            break;
        case Step::Write: {
            // The write closes the port, whatever became of it.
            m_model.linkGone = false;
            verdict.expectedLog.push_back(LogEvent::line(log_texts::kPleaseWait));
            const ExchangeRecord* write = records.take(CMD_WRITE_SETTINGS);
            // Pulled halfway, the block may or may not have left the port before the line went.
            m_model.writeOutcome = !write          ? WriteOutcome::NotSent
                                   : write->pulled ? WriteOutcome::EitherWay
                                                   : WriteOutcome::Sent;
            account(write, false, verdict);
            break;
        }
        case Step::WriteDone:
            switch (m_model.writeOutcome) {
                case WriteOutcome::Sent:
                    verdict.expectedLog.push_back(LogEvent::line(log_texts::kDone));
                    break;
                case WriteOutcome::NotSent:
                    verdict.expectedLog.push_back(LogEvent::line(log_texts::kWriteError));
                    break;
                case WriteOutcome::EitherWay:
                    verdict.expectedLog.push_back(
                        LogEvent::anyOf({log_texts::kDone, log_texts::kWriteError}));
                    break;
            }
            expectDiscovery(records, verdict);
            break;
        case Step::TestTick:
            expectTestTick(records, verdict);
            break;
        case Step::TestOff:
            m_model.away = false;
            break;
        case Step::LevelPoll:
            expectLevelPoll(records, verdict);
            break;
    }
}

// The greeting and, when the unit answers it, the settings read (Scanport).
void SoakRunner::Session::expectDiscovery(StepRecords& records, Verdict& verdict) {
    m_model.settingsAccepted = false;
    m_model.linkGone = false;
    const ExchangeRecord* hello = records.take(CMD_HELLO);
    if (!hello) {
        // The port did not open: nothing to greet, nothing to log.
        return;
    }
    const QByteArray reply = records.arrived(hello);
    const bool greets = !reply.isEmpty() && bytesOf(reply)[0] == HELLO_ACK;
    account(hello, !greets, verdict);
    if (!greets) {
        verdict.expectedLog.push_back(LogEvent::line(log_texts::kUnknownDevice));
        return;
    }
    verdict.expectedLog.push_back(LogEvent::clear());
    verdict.expectedLog.push_back(LogEvent::line(log_texts::kFound));
    expectSettingsRead(records, verdict);
}

void SoakRunner::Session::expectSettingsRead(StepRecords& records, Verdict& verdict) {
    const ExchangeRecord* read = records.take(CMD_READ_SETTINGS);
    const QByteArray reply = records.arrived(read);
    const SettingsReplyCheck check =
        checkSettingsReply(bytesOf(reply), static_cast<std::size_t>(reply.size()));
    switch (check) {
        case SettingsReplyCheck::Short:
            verdict.expectedLog.push_back(LogEvent::line(log_texts::kReadError));
            break;
        case SettingsReplyCheck::BadStatus:
            verdict.expectedLog.push_back(
                LogEvent::line(QString::number(decodeSettingsReply(bytesOf(reply)).status)));
            verdict.expectedLog.push_back(LogEvent::line(log_texts::kSettingsChecksumError));
            break;
        case SettingsReplyCheck::Accepted:
            break;
    }
    m_model.linkGone = m_model.linkGone || (read && read->pulled);
    // A rejected read leaves the write as it was; discovery has taken it back already.
    const bool accepted = check == SettingsReplyCheck::Accepted;
    m_model.settingsAccepted = m_model.settingsAccepted || accepted;
    account(read, !accepted, verdict);
}

// Only a reply of exactly a frame's length with a matching checksum brings new values, and then only
// for plausible levels; everything else shows the last good values again.
void SoakRunner::Session::expectTestTick(StepRecords& records, Verdict& verdict) {
    verdict.ticked = true;
    ++m_model.points;
    if (m_model.away) {
        expectReturn(records, verdict);
        if (m_model.away) {
            return;
        }
    }
    const ExchangeRecord* measure = records.take(CMD_MEASURE);
    const QByteArray reply = records.arrived(measure);
    bool logged = true;
    if (m_model.linkGone && !measure) {
        expectLoss(verdict);
    } else if (static_cast<std::size_t>(reply.size()) != kMeasurementFrameSize) {
        // Pulled during the read, the port is seen gone then, or else at the next exchange.
        const bool pulled = measure && measure->pulled;
        if (pulled && windowLogged(log_texts::kConnectionLost.arg(QString()))) {
            expectLoss(verdict);
        } else {
            verdict.expectedLog.push_back(LogEvent::line(log_texts::kReceiveError));
            m_model.linkGone = m_model.linkGone || pulled;
        }
    } else {
        const MeasurementFrame frame = decodeMeasurementFrame(bytesOf(reply));
        if (!frame.checksumMatches()) {
            verdict.expectedLog.push_back(LogEvent::line(log_texts::kMeasurementChecksumError +
                                                         QString::number(frame.computedChecksum) +
                                                         QLatin1Char(':') + QString::number(frame.checksum)));
        } else {
            logged = false;
            m_model.lastGood = lastGoodAfter(m_model.lastGood, checkedFrameTick(frame));
        }
    }
    account(measure, logged, verdict);
}

// The tick that finds the port gone says so, once; from the next tick on the window looks for the unit.
void SoakRunner::Session::expectLoss(Verdict& verdict) {
    verdict.expectedLog.push_back(LogEvent::line(log_texts::kReceiveError));
    verdict.expectedLog.push_back(LogEvent::withPort(log_texts::kConnectionLost));
    // Gone until the window looks for the unit: a test ticked off and on again finds it gone again.
    m_model.linkGone = true;
    m_model.away = true;
    verdict.unitLost = true;
}

// Looking for the unit: its greeting and settings read, silent whatever they meet; back only with settings
// accepted.
void SoakRunner::Session::expectReturn(StepRecords& records, Verdict& verdict) {
    m_model.linkGone = false;
    const ExchangeRecord* hello = records.take(CMD_HELLO);
    const QByteArray greeting = records.arrived(hello);
    account(hello, false, verdict);
    if (greeting.isEmpty() || bytesOf(greeting)[0] != HELLO_ACK) {
        return;
    }
    const ExchangeRecord* read = records.take(CMD_READ_SETTINGS);
    const QByteArray reply = records.arrived(read);
    account(read, false, verdict);
    if (checkSettingsReply(bytesOf(reply), static_cast<std::size_t>(reply.size())) !=
        SettingsReplyCheck::Accepted) {
        return;
    }
    m_model.away = false;
    m_model.settingsAccepted = true;
    verdict.unitBack = true;
    verdict.expectedLog.push_back(LogEvent::withPort(log_texts::kConnectionRestored));
}

bool SoakRunner::Session::windowLogged(const QString& text) const {
    return std::any_of(m_logEvents.begin(), m_logEvents.end(),
                       [&text](const LogEvent& event) { return event.texts.value(0).startsWith(text); });
}

// Peak hold: a higher level is taken at once, otherwise the held level falls a little per poll; a poll
// without a whole reply holds it where it is.
void SoakRunner::Session::expectLevelPoll(StepRecords& records, Verdict& verdict) {
    const ExchangeRecord* poll = records.take(CMD_LEVEL);
    const QByteArray reply = records.arrived(poll);
    m_model.linkGone = m_model.linkGone || (poll && poll->pulled);
    std::uint32_t& peak = m_model.peak;
    if (static_cast<std::size_t>(reply.size()) == kLevelReplySize) {
        peak = nextPeak(peak, decodeLevelReply(bytesOf(reply)));
    }
    m_model.readout = static_cast<int>(std::min<std::uint32_t>(peak, kMaxSettingValue));
    account(poll, false, verdict);
}

void SoakRunner::Session::account(const ExchangeRecord* record, bool logged, Verdict& verdict) {
    if (!record || record->fault == FaultKind::None) {
        return;
    }
    ++(logged ? verdict.faultsToLog : verdict.faultsWithoutLogLine);
}

void SoakRunner::Session::compareLog(Verdict& verdict) const {
    std::vector<LogEvent> logged;
    std::copy_if(m_logEvents.begin(), m_logEvents.end(), std::back_inserter(logged),
                 [](const LogEvent& event) { return event.cleared || watchedLine(event.texts.value(0)); });
    const std::vector<LogEvent>& expected = verdict.expectedLog;
    verdict.logRight =
        logged.size() == expected.size() &&
        std::equal(expected.begin(), expected.end(), logged.begin(),
                   [](const LogEvent& want, const LogEvent& got) { return want.matches(got); });
    if (!verdict.logRight) {
        verdict.logProblem = "log: expected " + describe(expected) + "\n     got " + describe(logged) + "\n";
    }
}

// Counts the values shown or plotted that differ from what the records allow.
void SoakRunner::Session::compareValues(Verdict& verdict) const {
    std::ostringstream found;
    for (int line = 0; line < kLineCount; ++line) {
        const int allowed = m_model.lastGood[line];
        const int shown = m_levelFields[line]->value();
        if (shown != allowed) {
            ++verdict.wrongValues;
            found << "line " << line + 1 << " shows " << shown << ", the records allow " << allowed << "\n";
        }
        const TrendSeries& series = m_charts[line]->measuredSeries();
        if (series.count() != m_model.points) {
            ++verdict.wrongValues;
            found << "chart " << line + 1 << " holds " << series.count() << " points, expected "
                  << m_model.points << "\n";
        } else if (verdict.ticked && series.y(series.count() - 1) != double(allowed)) {
            ++verdict.wrongValues;
            found << "chart " << line + 1 << " plotted " << series.y(series.count() - 1)
                  << ", the records allow " << allowed << "\n";
        }
    }
    if (m_readout->value() != m_model.readout) {
        ++verdict.wrongValues;
        found << "level readout shows " << m_readout->value() << ", the records allow " << m_model.readout
              << "\n";
    }
    verdict.valueProblems = found.str();
}

void SoakRunner::Session::report(Step step, const StepRecords& records, const Verdict& verdict) {
    m_figures.faultsToLog += static_cast<std::uint64_t>(verdict.faultsToLog);
    m_figures.unitsLost += verdict.unitLost ? 1 : 0;
    m_figures.unitsBack += verdict.unitBack ? 1 : 0;
    m_figures.testTicks += step == Step::TestTick ? 1 : 0;
    m_figures.faultsWithoutLogLine += static_cast<std::uint64_t>(verdict.faultsWithoutLogLine);
    if (verdict.logRight) {
        m_figures.faultsLogged += static_cast<std::uint64_t>(verdict.faultsToLog);
    } else {
        ++m_figures.logMismatches;
        problem(Check::Log, step, records, verdict.logProblem);
    }
    if (verdict.wrongValues > 0) {
        m_figures.wrongValues += static_cast<std::uint64_t>(verdict.wrongValues);
        problem(Check::Values, step, records, verdict.valueProblems);
    }
    if (verdict.writeOfferedWrongly) {
        ++m_figures.writeOfferedWrongly;
        problem(Check::WriteOffered, step, records,
                "\"Запись\" is enabled, but the last settings read was not accepted\n");
    }
}

void SoakRunner::Session::checkExchanges(Step step, const StepRecords& records) {
    for (const ExchangeRecord& record : records.left()) {
        ++(record.command == CMD_WRITE_SETTINGS ? m_figures.unaskedWrites : m_figures.unexplainedExchanges);
        problem(Check::Exchanges, step, records,
                "an exchange the step had no reason for:" + describe(record) + "\n");
    }
}

void SoakRunner::Session::checkBound(Step step, const StepRecords& records, std::chrono::nanoseconds elapsed,
                                     std::chrono::nanoseconds slept) {
    const auto bound = kBoundFactor * (std::chrono::nanoseconds(readTimeouts(step)) + slept) + kBoundMargin;
    m_figures.worstBoundShare = std::max(m_figures.worstBoundShare, double(elapsed.count()) / bound.count());
    if (elapsed > bound) {
        ++m_figures.stepsOverBound;
        problem(Check::Bound, step, records,
                "took " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) +
                    " ms, bound " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()) +
                    " ms\n");
    }
}

// Every tick of every test is in the recordings, numbered from 1 in each, whatever the unit did meanwhile.
void SoakRunner::Session::checkRecordings() {
    const QDir folder(m_dataFolder.filePath(QStringLiteral("recordings")));
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const Recording recording = loadRecordingFile(file.filePath());
        bool inOrder = recording.summary.issues.empty();
        for (std::size_t i = 0; i < recording.ticks.size(); ++i) {
            inOrder = inOrder && recording.ticks[i].sample == static_cast<std::int32_t>(i) + 1;
        }
        m_figures.ticksRecorded += recording.ticks.size();
        if (!inOrder) {
            ++m_figures.recordingFaults;
            m_figures.problems.push_back(file.fileName().toStdString() + ": rows out of order or faulty: " +
                                         issueTexts(recording.summary).join('\n').toStdString());
        }
    }
}

// The window reaches the unit through a link, as /dev/serial/by-id/ names an adapter, pointing at its
// pseudo-terminal of the moment and gone while the cable is out. A window that looked for a lost unit on the
// terminal's own name could meet another program's terminal that was given the name meanwhile.
void SoakRunner::Session::pointLinkAtUnit() {
    const QString name = m_unit.portName();
    if (QFileInfo(unitLink()).symLinkTarget() == name) {
        return;
    }
    QFile::remove(unitLink());
    if (!name.isEmpty() && !QFile::link(name, unitLink())) {
        m_figures.problems.push_back("cannot link " + unitLink().toStdString() + " to the unit");
    }
}

void SoakRunner::Session::onLogChanged() {
    const QTextDocument* document = m_log->document();
    if (document->isEmpty()) {
        m_logEvents.push_back(LogEvent::clear());
        m_logBlocks = 0;
        return;
    }
    const int blocks = document->blockCount();
    for (int block = m_logBlocks; block < blocks; ++block) {
        m_logEvents.push_back(LogEvent::line(document->findBlockByNumber(block).text()));
    }
    m_logBlocks = blocks;
}

void SoakRunner::Session::sleep(std::chrono::milliseconds requested) {
    ++m_figures.waitsRequested;
    m_figures.waitRequestedTotal += requested;
    const auto began = Clock::now();
    std::this_thread::sleep_for(std::min(requested, std::chrono::milliseconds(kLongestSleep)));
    m_slept += Clock::now() - began;
}

void SoakRunner::Session::problem(Check check, Step step, const StepRecords& records,
                                  const std::string& what) {
    int& kept = m_problemsKept[static_cast<std::size_t>(check)];
    if (kept >= kProblemsKeptPerCheck) {
        return;
    }
    ++kept;
    std::string text = "step " + std::to_string(m_step) + ", " + stepName(step) + ":\n" + what;
    for (const ExchangeRecord& record : records.all()) {
        text += describe(record) + "\n";
    }
    m_figures.problems.push_back(text);
}

SoakRunner::SoakRunner(SoakOptions options) : m_options(std::move(options)) {}

SoakRunner::~SoakRunner() = default;

SoakFigures SoakRunner::run() {
    return Session(m_options).run();
}
