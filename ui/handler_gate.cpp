#include "handler_gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// While it lives, drops user input meant for any widget but one, and every shortcut. Events for a window
// are let through: the window hands them on to the widget they are for, where they are judged.
class InputOnlyFor : public QObject {
public:
    explicit InputOnlyFor(const QObject* wayOut) : m_wayOut(wayOut) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputOnlyFor() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            return true;
        }
        return event->isInputEvent() && receiver->isWidgetType() && receiver != m_wayOut;
    }

private:
    const QObject* m_wayOut;
};

}  // namespace

HandlerGate::Scope::Scope(HandlerGate& gate) : m_gate(gate) { ++m_gate.m_depth; }

HandlerGate::Scope::~Scope() {
    if (--m_gate.m_depth == 0) {
        m_gate.deliverPending();
    }
}

HandlerGate::Interruptible::Interruptible(HandlerGate& gate, const QObject* wayOut) : m_gate(gate) {
    m_gate.m_wayOut = wayOut;
}

HandlerGate::Interruptible::~Interruptible() {
    m_gate.m_wayOut = nullptr;
    m_gate.m_interrupted = false;
}

void HandlerGate::deliver(const void* source, std::function<void()> handler) {
    if (busy()) {
        const bool waiting = std::any_of(m_pending.begin(), m_pending.end(),
                                         [source](const Pending& p) { return p.source == source; });
        if (!waiting) {
            m_pending.push_back({source, std::move(handler)});
        }
        return;
    }
    Scope scope(*this);
    handler();
}

void HandlerGate::wait(std::chrono::milliseconds duration) {
    if (m_interrupted) {
        return;
    }
    ++m_waits;
    QEventLoop loop;
    QEventLoop* const outer = std::exchange(m_waitLoop, &loop);
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // Qt would hold a close of the window back with the clicks, so an interruptible wait takes all input
    // and sorts it itself.
    std::optional<InputOnlyFor> filter;
    if (m_wayOut) {
        filter.emplace(m_wayOut);
    }
    loop.exec(m_wayOut ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    m_waitLoop = outer;
    --m_waits;
}

void HandlerGate::interrupt() {
    if (!m_wayOut) {
        return;
    }
    m_interrupted = true;
    if (m_waitLoop) {
        m_waitLoop->quit();
    }
}

void HandlerGate::deliverPending() {
    while (!m_pending.empty()) {
        Pending next = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        // Anything delivered during this handler joins the queue, and a Scope opened in it cannot
        // reach zero and drain the queue recursively.
        ++m_depth;
        next.handler();
        --m_depth;
    }
}
