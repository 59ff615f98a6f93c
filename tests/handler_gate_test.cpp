/*
 * Checks when a gate runs its callbacks: at once with no handler running, otherwise after the
 * handler ends. A Scope marks a handler as running for its lifetime, and wait lets timers and
 * painting go on meanwhile. The address given to deliver tells callers apart, so repeats from one
 * timer become one call.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include "handler_gate.h"

using namespace std::chrono_literals;

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(HandlerGate, TicksDuringAHandlersWaitComeAfterItOncePerTimer) {
    HandlerGate gate;
    std::vector<std::string> order;
    QTimer timer;
    timer.setInterval(5ms);
    QObject::connect(&timer, &QTimer::timeout, [&] { gate.deliver(&timer, [&] { order.push_back("tick"); }); });

    {
        HandlerGate::Scope handler(gate);
        order.push_back("handler starts");
        timer.start();
        // At 5 ms the timer can fire about a dozen times here, yet a single tick is expected once
        // the Scope is gone.
        gate.wait(60ms);
        timer.stop();
        order.push_back("handler ends");
    }

    EXPECT_EQ(order, (std::vector<std::string>{"handler starts", "handler ends", "tick"}));
}

TEST(HandlerGate, HandlersCalledFromAHandlerRunAtOnce) {
    HandlerGate gate;
    std::vector<int> order;
    HandlerGate::Scope outer(gate);
    {
        HandlerGate::Scope inner(gate);
        order.push_back(1);
    }
    order.push_back(2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(gate.busy());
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

}  // namespace
