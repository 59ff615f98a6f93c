#pragma once

#include <chrono>

// What a terminal shows when a command is interrupted. A command that ends its own line (a progress
// bar) keeps it; one that prints whole lines starts a new one at once, so the echoed ^C stands alone.
enum class OnInterrupt { KeepLine, StartNewLine };

// SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows, and the console being closed) as a request to stop
// at the next safe point, so the unit is still released. A second request ends the program the usual way.
void catchInterrupts(OnInterrupt terminal = OnInterrupt::KeepLine);
bool interrupted();
// Sleeps in short slices; false when interrupted before `duration` was over.
bool sleepUnlessInterrupted(std::chrono::milliseconds duration);

// The tool's work is over: the unit released, its port closed, the output flushed. A Windows console being
// closed waits for this (interrupt_handler_windows.cpp), since the system ends the tool once it stops
// waiting.
void markFinished();
// True once markFinished() was called; false when `grace` passed first.
bool waitUntilFinished(std::chrono::milliseconds grace);
