/*
 * Keeps handlers from nesting by counting depth. A Scope or a queued handler raises the count,
 * deliver() queues while it is above zero, and the outermost Scope drains the queue in order as it
 * ends. While a source is queued, its first handler is kept and later ones are dropped.
 */
#include "handler_gate.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

HandlerGate::Scope::Scope(HandlerGate& gate) : m_gate(gate) { ++m_gate.m_depth; }

HandlerGate::Scope::~Scope() {
    if (--m_gate.m_depth == 0) {
        m_gate.deliverPending();
    }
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
    ++m_waits;
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --m_waits;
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
