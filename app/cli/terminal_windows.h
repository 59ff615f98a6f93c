#pragma once

#include <windows.h>

// The console calls QuickEditOff makes (terminal.h), replaceable so that a test can play a console.
struct ConsoleInputCalls {
    decltype(&::GetStdHandle) getStdHandle = &::GetStdHandle;
    decltype(&::GetConsoleMode) getConsoleMode = &::GetConsoleMode;
    decltype(&::SetConsoleMode) setConsoleMode = &::SetConsoleMode;
};

// Turns QuickEdit off on stdin's console and keeps the mode it had; nothing when stdin is no console or
// QuickEdit is off already.
void turnQuickEditOff(const ConsoleInputCalls& calls = {});
// Puts back, once, the mode turnQuickEditOff() found, exactly as it was. Safe from the console's own thread
// while the main thread may do the same.
void restoreConsoleInput(const ConsoleInputCalls& calls = {});
