#pragma once

#include <chrono>
#include <functional>
#include <vector>

class QEventLoop;
class QObject;

// Lets the form's handlers run one at a time, as their exchanges with the unit must never interleave,
// while the window keeps painting during their waits. A handler runs inside a Scope; its waits process
// every event except user input (Qt holds clicks and keys back until the wait is over). Timer ticks
// that fall due meanwhile are held and delivered once the outermost handler returns, one per timer.
class HandlerGate {
public:
    class Scope {
    public:
        explicit Scope(HandlerGate& gate);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HandlerGate& m_gate;
    };

    // Around a handler whose waits are long (a calibration's thirty seconds), which the operator may end
    // by closing the window. Its waits take closing the window (from its title bar, or input for
    // `wayOut`, the window's own close button) and drop every other click, key and shortcut, so that
    // no handler runs in the middle of another; interrupt() ends them.
    class Interruptible {
    public:
        Interruptible(HandlerGate& gate, const QObject* wayOut);
        ~Interruptible();
        Interruptible(const Interruptible&) = delete;
        Interruptible& operator=(const Interruptible&) = delete;

    private:
        HandlerGate& m_gate;
    };

    bool busy() const { return m_depth > 0; }
    bool waiting() const { return m_waits > 0; }

    // Runs `handler` now if no handler runs, else once after it; a source (a timer) that is already
    // waiting is not queued twice.
    void deliver(const void* source, std::function<void()> handler);

    // Waits without letting another handler in.
    void wait(std::chrono::milliseconds duration);

    // Inside an Interruptible: ends the wait in progress, and the ones after it return at once, until the
    // Interruptible ends. Elsewhere it does nothing: a short wait is over soon enough.
    void interrupt();
    bool interrupted() const { return m_interrupted; }

private:
    struct Pending {
        const void* source;
        std::function<void()> handler;
    };

    void deliverPending();

    int m_depth = 0;
    int m_waits = 0;
    std::vector<Pending> m_pending;
    const QObject* m_wayOut = nullptr;
    bool m_interrupted = false;
    QEventLoop* m_waitLoop = nullptr;
};
