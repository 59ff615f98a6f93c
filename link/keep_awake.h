#pragma once

namespace zorvik {

// While it lives the system does not go to sleep on its own (the screen may still go dark): a sleeping PC
// drops the unit's USB adapter in the middle of a test. Windows keeps the request per thread, so one at a
// time on a thread.
class KeepAwake {
public:
    KeepAwake();
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;
};

}  // namespace zorvik
