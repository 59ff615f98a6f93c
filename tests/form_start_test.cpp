#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "bare_pty.h"
#include "form_fixture.h"
#include "log_texts.h"

using namespace zorvik;
using namespace std::chrono_literals;

// The window shown as the program shows it: on the screen first, its scan right after its first paint.
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReadWaitMs = 5000;
// Bounds only a failure: the unit is idle within milliseconds.
constexpr std::chrono::milliseconds kIdleWait = 5s;

// The window's first paint: when it came and what the unit and a silent port had received by then.
class FirstPaintSeen : public QObject {
public:
    FirstPaintSeen(QWidget& window, const sim::UnitSimulator& unit, BarePty& silent)
        : m_unit(unit), m_silent(silent) {
        window.installEventFilter(this);
    }

    std::optional<Clock::time_point> at;
    std::size_t unitReceived = 0;
    QByteArray silentReceived;
    // Runs at the paint, before the window's own start is queued.
    std::function<void()> then;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !at) {
            at = Clock::now();
            unitReceived = m_unit.received().size();
            silentReceived = m_silent.takeWritten();
            if (then) {
                then();
            }
        }
        return false;
    }

private:
    const sim::UnitSimulator& m_unit;
    BarePty& m_silent;
};

// Counts the window's paints from its making on.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& window) { window.installEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Runs what the window queued so far, as a start queued behind a paint: what it would send has then been
// sent.
void runQueuedCalls() {
    QCoreApplication::sendPostedEvents();
}

class FormStartTest : public FormFixture {
protected:
    // A port that never answers, then the unit.
    TForm1& makeWindow() { return makeForm(QStringList{m_silent.portName(), unit.portName()}); }

    // Shows the window and waits until its start has read the unit.
    ::testing::AssertionResult showAndRead() {
        form->show();
        if (!QTest::qWaitFor([this] { return enabled("Button5"); }, kReadWaitMs)) {
            return ::testing::AssertionFailure()
                   << "no read after the show: " << logLines().join(" | ").toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    BarePty m_silent;
};

TEST_F(FormStartTest, TheWindowIsPaintedBeforeTheScanSendsAByte) {
    makeWindow();
    FirstPaintSeen paint(*form, unit, m_silent);
    EXPECT_TRUE(unit.receivedBytes().isEmpty()) << "made, not yet shown";

    ASSERT_TRUE(showAndRead());

    ASSERT_TRUE(paint.at);
    EXPECT_TRUE(paint.silentReceived.isEmpty()) << "the scan greeted a port before the window was painted";
    EXPECT_EQ(paint.unitReceived, 0u);
    const std::vector<sim::ReceivedByte> received = unit.received();
    ASSERT_FALSE(received.empty());
    EXPECT_GT(received.front().at, *paint.at);
    // The scan itself as it always was: the silent port greeted and let go, then the unit found and read.
    EXPECT_EQ(m_silent.takeWritten(), QByteArray("\x55\xFA"));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15"));
    EXPECT_EQ(logLines(), QStringList{log_texts::kFound});
}

// Only the start scans: showing the window again, restoring it or asking for the start again sends
// nothing.
TEST_F(FormStartTest, TheWindowScansOnceAtItsStart) {
    makeWindow();
    ASSERT_TRUE(showAndRead());
    const std::vector<std::pair<const char*, std::function<void()>>> afterwards{
        {"hidden and shown",
         [this] {
             form->hide();
             form->show();
         }},
        {"minimised and restored",
         [this] {
             form->showMinimized();
             form->showNormal();
         }},
        {"started again", [this] { form->FormCreate(); }},
    };
    for (const auto& [name, action] : afterwards) {
        SCOPED_TRACE(name);
        unit.clearReceived();
        m_silent.takeWritten();
        PaintCount count(*form);
        action();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The start is queued behind a paint: one comes, then what it queued runs.
        form->update();
        ASSERT_TRUE(QTest::qWaitFor([&count] { return count.paints > 0; }, kReadWaitMs));
        runQueuedCalls();
        EXPECT_TRUE(unit.waitIdle(kIdleWait));
        EXPECT_TRUE(unit.receivedBytes().isEmpty()) << unit.receivedBytes().toHex(' ').toStdString();
        EXPECT_TRUE(m_silent.takeWritten().isEmpty());
        EXPECT_EQ(logLines(), QStringList{log_texts::kFound});
    }
}

// A tick that falls due during the start's scan runs once the scan and its read are over.
TEST_F(FormStartTest, ATickDuringTheScanComesAfterIt) {
    makeWindow();
    control<QCheckBox>("CheckBox1")->setChecked(true);
    // Due at once, within the scan's first wait; the next one not before the test is over.
    auto* timer = control<QTimer>("Timer3");
    timer->setInterval(1ms);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] { timer->setInterval(1h); });

    form->show();

    EXPECT_TRUE(QTest::qWaitFor([this] { return unit.receivedBytes().size() >= 4; }, kReadWaitMs));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15\x18\x19"))
        << unit.receivedBytes().toHex(' ').toStdString();
    EXPECT_EQ(m_silent.takeWritten(), QByteArray("\x55\xFA"));
}

// "Чтение" clicked the moment the window appeared, before its start: the click's scan and the start's run
// one after the other, never one inside the other.
TEST_F(FormStartTest, AScanClickedBeforeTheStartRunsWholeBeforeIt) {
    makeWindow();
    FirstPaintSeen paint(*form, unit, m_silent);
    paint.then = [this] {
        QMetaObject::invokeMethod(
            form.get(), [this] { click("Button1"); }, Qt::QueuedConnection);
    };

    ASSERT_TRUE(showAndRead());

    EXPECT_TRUE(unit.waitIdle(kIdleWait));
    EXPECT_EQ(m_silent.takeWritten(), QByteArray("\x55\xFA\x55\xFA"));
    EXPECT_EQ(unit.receivedBytes(), QByteArray("\x55\x15\x55\x15"))
        << unit.receivedBytes().toHex(' ').toStdString();
    EXPECT_EQ(logLines(), QStringList{log_texts::kFound});
}

// A window closed from its title bar between its first paint and its scan scans nothing.
TEST_F(FormStartTest, AWindowClosedBeforeItsScanScansNothing) {
    makeWindow();
    FirstPaintSeen paint(*form, unit, m_silent);
    paint.then = [this] { QMetaObject::invokeMethod(form.get(), &QWidget::close, Qt::QueuedConnection); };

    form->show();

    ASSERT_TRUE(QTest::qWaitFor([this, &paint] { return paint.at && form->isHidden(); }, kReadWaitMs));
    // The start was queued at the paint, behind the close.
    runQueuedCalls();
    EXPECT_TRUE(unit.waitIdle(kIdleWait));
    EXPECT_TRUE(unit.receivedBytes().isEmpty()) << unit.receivedBytes().toHex(' ').toStdString();
    EXPECT_TRUE(m_silent.takeWritten().isEmpty());
    EXPECT_FALSE(control<QTimer>("Timer3")->isActive());
}

}  // namespace
