#pragma once

class QApplication;

// For benchmarks only: with ZORVIK_QUIT_AFTER_FIRST_PAINT set in the environment, the program quits as soon
// as its first window has been painted and handed to the screen, so that timing the whole process times
// start-up to a drawn window.
void quitAfterFirstPaintWhenAsked(QApplication& app);
