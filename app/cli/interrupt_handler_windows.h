#pragma once

#include <windows.h>

// What the console calls in a thread of its own for each of its events, once installInterruptHandler() has
// run; declared here for the tests, which play the console.
BOOL WINAPI onConsoleEvent(DWORD event);
