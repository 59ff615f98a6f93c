#include "first_paint.h"

#include <QEvent>
#include <QWidget>

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QObject* watched, std::function<void()> then)
        : QObject(watched), m_then(std::move(then)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // A widget held in another window (a form in a scroll area) is on the screen with its own paint.
        const bool watchedPainted = object == parent();
        if (event->type() == QEvent::Paint &&
            (watchedPainted || (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()))) {
            parent()->removeEventFilter(this);
            QMetaObject::invokeMethod(parent(), std::move(m_then), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

}  // namespace

void callAfterFirstPaint(QObject* watched, std::function<void()> then) {
    new FirstPaintWatch(watched, std::move(then));
}
