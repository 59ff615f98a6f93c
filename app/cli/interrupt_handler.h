#pragma once

#include <QString>

// How the system asks the tool to stop: SIGINT and SIGTERM on Linux (interrupt_handler_posix.cpp), Ctrl+C
// and Ctrl+Break in a Windows console, and the console being closed, which waits for markFinished()
// (interrupt_handler_windows.cpp). `onInterrupt` runs for each request and must be async-signal-safe; once
// one was taken (interrupted()), the next ends the program the usual way.
void installInterruptHandler(void (*onInterrupt)());

// What the help names as stopping the tool, as installInterruptHandler takes it.
QString interruptRequestsHelp();
