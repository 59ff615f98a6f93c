#pragma once

#include <chrono>
#include <functional>
#include <vector>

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

    bool busy() const { return m_depth > 0; }
    bool waiting() const { return m_waits > 0; }

    // Runs `handler` now if no handler runs, else once after it; a source (a timer) that is already
    // waiting is not queued twice.
    void deliver(const void* source, std::function<void()> handler);

    // Waits without letting another handler in.
    void wait(std::chrono::milliseconds duration);

private:
    struct Pending {
        const void* source;
        std::function<void()> handler;
    };

    void deliverPending();

    int m_depth = 0;
    int m_waits = 0;
    std::vector<Pending> m_pending;
};
