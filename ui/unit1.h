#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "file_choice.h"
#include "file_error.h"
#include "handler_gate.h"
#include "keep_awake.h"
#include "protocol.h"
#include "recording_format.h"
#include "test_recorder.h"
#include "ui_Unit1.h"
#include "unit_client.h"

class QTimer;
class TrendSeries;

struct FormOptions {
    // The ports each scan tries, in this order, asked anew at every scan (a unit may come back under
    // another name); the system's serial ports when not set.
    std::function<QStringList()> ports;
    // Replaces the handlers' waits (tests); by default they wait with the window painting.
    zorvik::Sleeper sleep;
    // Opens ports some other way than as serial ports (tests).
    zorvik::TransportFactory transports;
    // Replaces the standard file dialogs (tests).
    FileChooser chooseFile;
    // Where settings are backed up before each write, and where each test is recorded; the user's data
    // folder when empty.
    QString backupsFolder;
    QString recordingsFolder;
    // Where an earlier version recorded, for "Открыть запись…" while the recordings folder holds no
    // recording; the system's former place when empty.
    QString earlierRecordingsFolder;
    // Puts each recorded row on the disk before the next tick (tests count or fail it).
    zorvik::DiskSync syncRecording = zorvik::syncToDisk;
};

// The configurator's one window. Handlers are named after their control and event; each exchange with
// the unit runs synchronously inside the handler that needs it.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(FormOptions options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    void Scanport();
    void CleanALL();

    // The window's start: the test's ticks and the first scan. It runs once, right after the window's
    // first paint; whoever drives the window without showing it (tests, tools) calls it.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button7Click();
    void Button8Click();
    void TrackBar1Change();
    void Timer1Timer();
    void Timer3Timer();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button6Click();
    void Timer2Timer();

    // Ctrl+S and Ctrl+O.
    void saveSettingsToFile();
    void loadSettingsFromFile();

    const zorvik::UnitClient& unit() const { return m_unit; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class SettingsRead { First, Again };

    void setFieldRanges();
    void createTimers();
    void connectHandlers();
    void Sleep(std::chrono::milliseconds duration);
    void log(const QString& line);
    QStringList candidatePorts() const;

    void readSettings(SettingsRead kind);
    void showSettings(const zorvik::SettingsReply& reply, SettingsRead kind);
    zorvik::UnitSettings settingsFromFields() const;
    void setSettingsFieldsVisible(bool visible);

    void reportValuesBeyondFields(const zorvik::UnitSettings& held);
    void reportWriteCheck(const zorvik::WriteCheck& check);
    zorvik::FileError backUpHeldSettings(const zorvik::UnitSettings& toWrite);
    void showSettingsFields(const zorvik::UnitSettings& settings);
    QString chooseFile(const FileRequest& request);
    // Where this run records its tests and backs up settings.
    QString recordingsFolder() const;
    QString backupsFolder() const;
    QString chooseSettingsFile(FileChoice choice);
    void saveChart(int line, FileChoice choice);
    // Asks for a test recording and shows it in a review window of its own.
    void openRecording();

    // One line's controls: its three setting fields, its calibration and measurement fields, and its
    // chart with the measured and calibration series.
    struct LineControls {
        SpinEdit* range = nullptr;
        SpinEdit* errorDuration = nullptr;
        SpinEdit* shortCircuit = nullptr;
        SpinEdit* calibration = nullptr;
        SpinEdit* measurement = nullptr;
        TrendChart* chart = nullptr;
        TrendSeries* measured = nullptr;
        TrendSeries* calibrationSeries = nullptr;
    };
    void clearChart(int line);

    using LineValues = std::array<int, zorvik::kLineCount>;
    LineValues judgeMeasurement(const zorvik::Measurement& measurement);
    zorvik::RecordedTick recordedTick(const zorvik::Measurement& measurement) const;
    // Looks for the unit whose port went away; when it is back, its settings are shown and the return is
    // what the next row records.
    std::optional<zorvik::UnitReturn> takeUnitBack();
    zorvik::TestFacts testFacts() const;
    void recordTick(const zorvik::RecordedTick& tick, const zorvik::UnitReturn* back = nullptr);
    void endRecording();
    // The test is over: its recording is finished and the PC may sleep again.
    void endTest();
    std::vector<zorvik::RecordedTick> ticksOf(const TrendChart& chart) const;
    // The values shown for a tick; the charts mark the lines `tick` did not measure.
    void showMeasurement(const LineValues& values, const zorvik::RecordedTick& tick);

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    TrendSeries* Series1 = nullptr;
    TrendSeries* Series2 = nullptr;
    TrendSeries* Series3 = nullptr;
    TrendSeries* Series4 = nullptr;
    TrendSeries* Series5 = nullptr;
    TrendSeries* Series6 = nullptr;
    TrendSeries* Series7 = nullptr;
    TrendSeries* Series8 = nullptr;
    std::array<LineControls, zorvik::kLineCount> m_lines{};

    FormOptions m_options;
    HandlerGate m_gate;
    // FormCreate has run. Its address names the start at the gate.
    bool m_started = false;
    zorvik::UnitClient m_unit;
    LineValues LastGood{};
    std::int32_t SampleCounter = 0;
    // Ticks of the running test so far: the recorded sample number, 1 for the test's first tick.
    std::int32_t m_testTicks = 0;
    std::uint32_t PeakLevel = 0;
    // Where Ctrl+O and Ctrl+S last found or put a file, for the next of either to start in.
    QString m_settingsFolder;
    // "Запись" may only send values that came from the unit, never the blanked fields.
    bool m_settingsLoaded = false;
    // What the last accepted read found in the unit.
    std::optional<zorvik::SettingsReply> m_heldByUnit;
    // A write that went out and waits for its re-read, and why the backup before it failed, if it did.
    struct WriteAwaitingReRead {
        zorvik::PendingWrite write;
        zorvik::FileError backupError;
    };
    std::optional<WriteAwaitingReRead> m_pendingWrite;
    // The running test's recording, from its first tick to the tick that ends it.
    std::unique_ptr<zorvik::TestRecorder> m_recorder;
    // Held from the test's first tick to its end.
    std::optional<zorvik::KeepAwake> m_keepAwake;
    // What the unit held when the running test started, to tell whether a unit that comes back holds
    // the same.
    std::optional<zorvik::SettingsReply> m_heldAtTestStart;
    // The port that went away during the running test; each tick looks for the unit until it is back.
    std::optional<QString> m_lostPort;
    // Every tick since the program started, by SampleCounter (a chart point's label), for exporting a
    // chart's history.
    std::vector<zorvik::RecordedTick> m_ticks;
};
