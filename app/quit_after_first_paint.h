#pragma once

class QApplication;

// For benchmarks only: with ZORVIK_QUIT_AFTER_FIRST_PAINT set in the environment, the program prints
// "drawn" on standard output as soon as its first window has been painted and handed to the screen, and
// quits: the time from its start to that line is its start-up to a drawn window.
void quitAfterFirstPaintWhenAsked(QApplication& app);
