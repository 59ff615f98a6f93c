#pragma once

#include <chrono>
#include <functional>

namespace zorvik {

// How the unit's pauses are waited: the window passes a sleeper of its own that keeps it painting.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Blocks the calling thread.
void threadSleep(std::chrono::milliseconds duration);

}  // namespace zorvik
