#pragma once

#include <chrono>

// SIGINT and SIGTERM as a request to stop at the next safe point, so the unit is still released.
// A second signal ends the program the usual way.
void catchInterrupts();
bool interrupted();
// Sleeps in short slices; false when interrupted before `duration` was over.
bool sleepUnlessInterrupted(std::chrono::milliseconds duration);
