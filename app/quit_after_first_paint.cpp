#include "quit_after_first_paint.h"

#include <QApplication>
#include <cstdio>

#include "first_paint.h"

namespace {

// The benchmark stops its clock at this line: the program's end after it is not part of the start.
void sayDrawnAndQuit() {
    std::fputs("drawn\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
}

}  // namespace

void quitAfterFirstPaintWhenAsked(QApplication& app) {
    if (qEnvironmentVariableIsSet("ZORVIK_QUIT_AFTER_FIRST_PAINT")) {
        callAfterFirstPaint(&app, &sayDrawnAndQuit);
    }
}
