#include <gtest/gtest.h>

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
