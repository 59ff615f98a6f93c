#include "unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>

#include "editable_range.h"
#include "first_paint.h"
#include "last_port.h"
#include "log_texts.h"
#include "port_candidates.h"
#include "refused_port_line.h"
#include "review_window.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

constexpr auto kLevelPollInterval = 100ms;
constexpr auto kTestInterval = 5000ms;

}  // namespace

TForm1::TForm1(FormOptions options, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_unit([this](std::chrono::milliseconds duration) { Sleep(duration); }, m_options.transports) {
    setupUi(this);
    // The layout is absolute: a bigger window would only show empty space.
    setFixedSize(size());
    ProgressBar1->setMaximum(m_unit.waits().calibrationSteps);
    Series1 = &Chart1->measuredSeries();
    Series2 = &Chart2->measuredSeries();
    Series3 = &Chart3->measuredSeries();
    Series4 = &Chart4->measuredSeries();
    Series5 = &Chart1->calibrationSeries();
    Series6 = &Chart2->calibrationSeries();
    Series7 = &Chart3->calibrationSeries();
    Series8 = &Chart4->calibrationSeries();
    m_lines = {{
        {SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit15, SpinEdit19, Chart1, Series1, Series5},
        {SpinEdit5, SpinEdit6, SpinEdit7, SpinEdit16, SpinEdit20, Chart2, Series2, Series6},
        {SpinEdit8, SpinEdit9, SpinEdit10, SpinEdit17, SpinEdit21, Chart3, Series3, Series7},
        {SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit18, SpinEdit22, Chart4, Series4, Series8},
    }};
    setFieldRanges();
    createTimers();
    connectHandlers();
    // The scan may take seconds (many ports, a port slow to open): the window is on the screen first. It
    // waits for a handler under way, and a window closed before it scans nothing.
    callAfterFirstPaint(this, [this] {
        m_gate.deliver(&m_started, [this] {
            if (isVisible()) {
                FormCreate();
            }
        });
    });
}

TForm1::~TForm1() = default;

// The ranges come from where the settings file and zorvik-cli take them, so the three cannot drift apart.
void TForm1::setFieldRanges() {
    const auto limit = [](SpinEdit* field) {
        field->setMinValue(kMinSettingValue);
        field->setMaxValue(kMaxSettingValue);
    };
    for (const LineControls& controls : m_lines) {
        limit(controls.range);
        limit(controls.errorDuration);
        limit(controls.shortCircuit);
    }
    limit(SpinEdit1);
    // The live readout shows levels in the range the fields hold.
    limit(SpinEdit14);
    TrackBar1->setRange(kMinFrequencyCode, kMaxFrequencyCode);
}

void TForm1::createTimers() {
    const auto makeTimer = [this](const char* name, std::chrono::milliseconds interval) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        return timer;
    };
    Timer1 = makeTimer("Timer1", m_unit.waits().storeTime);
    Timer2 = makeTimer("Timer2", kLevelPollInterval);
    Timer3 = makeTimer("Timer3", kTestInterval);
}

void TForm1::connectHandlers() {
    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] {
            HandlerGate::Scope scope(m_gate);
            (this->*handler)();
        });
    };
    onClick(Button1, &TForm1::Button1Click);
    onClick(Button2, &TForm1::Button2Click);
    onClick(Button3, &TForm1::Button3Click);
    onClick(Button4, &TForm1::Button4Click);
    onClick(Button5, &TForm1::Button5Click);
    onClick(Button7, &TForm1::Button7Click);
    onClick(Button8, &TForm1::Button8Click);
    onClick(Button6, &TForm1::Button6Click);
    onClick(Button9, &TForm1::Button9Click);
    onClick(Button10, &TForm1::Button10Click);
    onClick(Button11, &TForm1::Button11Click);
    onClick(Button12, &TForm1::Button12Click);

    // A tick held back during another handler is dropped if that handler stopped the timer.
    const auto onTick = [this](QTimer* timer, void (TForm1::*handler)()) {
        connect(timer, &QTimer::timeout, this, [this, timer, handler] {
            m_gate.deliver(timer, [this, timer, handler] {
                if (timer->isActive()) {
                    (this->*handler)();
                }
            });
        });
    };
    onTick(Timer1, &TForm1::Timer1Timer);
    onTick(Timer2, &TForm1::Timer2Timer);
    onTick(Timer3, &TForm1::Timer3Timer);

    // File handlers talk to no unit: the test cycle may go on while their dialogs are open.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &TForm1::saveSettingsToFile);
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            &TForm1::loadSettingsFromFile);
    for (int line = 0; line < kLineCount; ++line) {
        TrendChart* chart = m_lines[line].chart;
        connect(chart, &TrendChart::saveCsvRequested, this,
                [this, line] { saveChart(line, FileChoice::SaveChartCsv); });
        connect(chart, &TrendChart::savePngRequested, this,
                [this, line] { saveChart(line, FileChoice::SaveChartPng); });
        connect(chart, &TrendChart::openRecordingRequested, this, &TForm1::openRecording);
    }

    connect(TrackBar1, &QSlider::valueChanged, this, [this] {
        HandlerGate::Scope scope(m_gate);
        TrackBar1Change();
    });
}

// Closing the window, by "Х" or from its title bar, ends the program whatever else is open: no tick, poll or
// re-read after it, the unit released, its port and the port's lock free for other programs, the recording
// finished and every review window closed, so that nothing keeps the event loop running.
void TForm1::closeEvent(QCloseEvent* event) {
    // A window-manager close during a handler's wait would pull the form from under that handler: the
    // handler is cut short where it waits long, and the window closes once it has returned.
    if (m_gate.waiting()) {
        event->ignore();
        m_gate.interrupt();
        m_gate.deliver(this, [this] { close(); });
        return;
    }
    for (QTimer* timer : {Timer1, Timer2, Timer3}) {
        timer->stop();
    }
    endTest();
    m_unit.release();
    m_unit.close();
    // Review windows are opened only from this window's charts.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* review = qobject_cast<ReviewWindow*>(window)) {
            review->close();
        }
    }
    QWidget::closeEvent(event);
}

void TForm1::Sleep(std::chrono::milliseconds duration) {
    if (m_options.sleep) {
        m_options.sleep(duration);
    } else {
        m_gate.wait(duration);
    }
}

void TForm1::log(const QString& line) {
    Memo1->appendPlainText(line);
}

QStringList TForm1::candidatePorts() const {
    return m_options.ports ? m_options.ports() : systemCandidatePorts(lastAnsweredPort());
}

void TForm1::FormCreate() {
    if (m_started) {
        return;
    }
    m_started = true;
    // Ticks start with the window's start: none comes before its first scan.
    Timer3->start();
    HandlerGate::Scope scope(m_gate);
    Scanport();
}

void TForm1::Scanport() {
    CleanALL();
    m_unit.close();
    Button5->setEnabled(false);
    const ScanResult result = m_unit.find(candidatePorts(), [this](const PortAttempt& attempt) {
        if (attempt.outcome == PortOutcome::NoAnswer || attempt.outcome == PortOutcome::WrongAnswer) {
            log(log_texts::kUnknownDevice);
        }
    });
    if (!result.found) {
        for (const PortAttempt& attempt : result.attempts) {
            if (const std::optional<QString> line = refusedPortLine(attempt)) {
                log(*line);
            }
        }
        return;
    }
    rememberAnsweredPort(*result.found);
    Memo1->clear();
    log(log_texts::kFound);
    readSettings(SettingsRead::First);
}

void TForm1::CleanALL() {
    SpinEdit1->setValue(0);
    for (const LineControls& controls : m_lines) {
        for (SpinEdit* field : {controls.range, controls.errorDuration, controls.shortCircuit}) {
            field->setValue(0);
        }
    }
    m_settingsLoaded = false;
    m_heldByUnit.reset();
}

void TForm1::Button1Click() {
    Scanport();
}

void TForm1::Button2Click() {
    close();
}
