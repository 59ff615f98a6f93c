#include "quit_after_first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

// The benchmark stops its clock at this line: the program's end after it is not part of the start.
void sayDrawnAndQuit() {
    std::fputs("drawn\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
}

class FirstPaintQuit : public QObject {
public:
    using QObject::QObject;

protected:
    // A window's widgets are painted and its backing store flushed within one event: a call queued from
    // its first paint runs after the flush.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &sayDrawnAndQuit, Qt::QueuedConnection);
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

void quitAfterFirstPaintWhenAsked(QApplication& app) {
    if (qEnvironmentVariableIsSet("ZORVIK_QUIT_AFTER_FIRST_PAINT")) {
        app.installEventFilter(new FirstPaintQuit(&app));
    }
}
