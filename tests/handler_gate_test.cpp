#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "handler_gate.h"

using namespace std::chrono_literals;

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// What a QShortcut gets when its keys are pressed.
class ShortcutTarget : public QObject {
public:
    int shortcuts = 0;

    void press() {
        QShortcutEvent event(QKeySequence::Save, 0);
        QCoreApplication::sendEvent(this, &event);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::Shortcut) {
            return QObject::event(event);
        }
        ++shortcuts;
        return true;
    }
};

// A left click as the window passes it on to the button: a press and a release at its centre.
void click(QPushButton* button) {
    const QPointF centre = QRectF(button->rect()).center();
    for (const auto& [type, buttons] : {std::pair(QEvent::MouseButtonPress, Qt::LeftButton),
                                        std::pair(QEvent::MouseButtonRelease, Qt::NoButton)}) {
        QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &event);
    }
}

TEST(HandlerGate, TicksDuringAHandlersWaitComeAfterItOncePerTimer) {
    HandlerGate gate;
    std::vector<std::string> order;
    QTimer timer;
    timer.setInterval(5ms);
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { gate.deliver(&timer, [&] { order.push_back("tick"); }); });

    {
        HandlerGate::Scope handler(gate);
        order.push_back("handler starts");
        timer.start();
        gate.wait(60ms);
        timer.stop();
        order.push_back("handler ends");
    }

    EXPECT_EQ(order, (std::vector<std::string>{"handler starts", "handler ends", "tick"}));
}

// A handler called from a handler runs at once; a tick that falls due inside it waits for the outermost
// handler, not only for the one it came in.
TEST(HandlerGate, HandlersCalledFromAHandlerRunAtOnceAndTheirTicksWaitForTheOutermost) {
    HandlerGate gate;
    std::vector<std::string> order;
    {
        HandlerGate::Scope outer(gate);
        order.push_back("outer starts");
        {
            HandlerGate::Scope inner(gate);
            order.push_back("inner runs");
            gate.deliver(&order, [&] { order.push_back("tick"); });
            order.push_back("inner ends");
        }
        EXPECT_TRUE(gate.busy());
        order.push_back("outer ends");
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"outer starts", "inner runs", "inner ends", "outer ends", "tick"}));
    EXPECT_FALSE(gate.busy());
}

TEST(HandlerGate, TheWindowKeepsPaintingWhileAHandlerWaits) {
    HandlerGate gate;
    PaintCounter widget;
    widget.resize(50, 50);
    widget.show();
    gate.wait(20ms);
    // Read after a first wait, so that paints caused by show() are not taken for the one update()
    // asks for.
    const int before = widget.paints;

    HandlerGate::Scope handler(gate);
    widget.update();
    gate.wait(50ms);
    EXPECT_GT(widget.paints, before);
}

TEST(HandlerGate, WithNoHandlerRunningATickRunsAtOnce) {
    HandlerGate gate;
    int ticks = 0;
    gate.deliver(&ticks, [&] { ++ticks; });
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(gate.busy());
}

// A long wait lets the window be closed by its way out, and nothing else in: other buttons and shortcuts
// would start a handler in the middle of this one.
TEST(HandlerGate, AnInterruptibleWaitTakesInputOnlyForItsWayOutAndEndsWhenInterrupted) {
    HandlerGate gate;
    QWidget window;
    auto* wayOut = new QPushButton(&window);
    auto* other = new QPushButton(&window);
    ShortcutTarget shortcut;
    window.show();
    std::vector<std::string> taken;
    QObject::connect(wayOut, &QPushButton::clicked, [&] {
        taken.push_back("way out");
        gate.interrupt();
    });
    QObject::connect(other, &QPushButton::clicked, [&] { taken.push_back("other"); });
    QTimer::singleShot(20ms, &window, [&] {
        click(other);
        shortcut.press();
        EXPECT_FALSE(gate.interrupted());
        click(wayOut);
    });
    QElapsedTimer clock;
    clock.start();
    {
        HandlerGate::Scope handler(gate);
        HandlerGate::Interruptible closable(gate, wayOut);
        gate.wait(10s);
        EXPECT_TRUE(gate.interrupted());
        gate.wait(10s);
    }
    EXPECT_LT(clock.elapsed(), 5000) << "both waits ended once interrupted";
    EXPECT_EQ(taken, std::vector<std::string>{"way out"});
    EXPECT_EQ(shortcut.shortcuts, 0);
    EXPECT_FALSE(gate.interrupted()) << "the next handler waits in full";

    // Without the way out, the same input reaches every control again.
    click(other);
    shortcut.press();
    EXPECT_EQ(taken, (std::vector<std::string>{"way out", "other"}));
    EXPECT_EQ(shortcut.shortcuts, 1);
}

TEST(HandlerGate, AnInterruptOutsideAnInterruptibleWaitChangesNothing) {
    HandlerGate gate;
    HandlerGate::Scope handler(gate);
    QTimer::singleShot(5ms, [&] { gate.interrupt(); });
    QElapsedTimer clock;
    clock.start();
    gate.wait(60ms);
    EXPECT_GE(clock.elapsed(), 60);
    EXPECT_FALSE(gate.interrupted());
}

}  // namespace
