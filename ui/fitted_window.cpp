#include "fitted_window.h"

#include <QCloseEvent>
#include <QScrollBar>

FittedWindow::FittedWindow(QWidget* form, WindowRoom room) : m_form(form), m_room(std::move(room)) {
    // With no frame of its own the window's face is the form's, at the size it had as a window itself.
    setFrameShape(QFrame::NoFrame);
    setWidget(form);
    setWindowTitle(form->windowTitle());
    form->installEventFilter(this);
}

void FittedWindow::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (m_shownBefore) {
        return;
    }
    m_shownBefore = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
        followScreen(screen);
        fitToScreen();
    });
    followScreen(screen());
    fitToScreen();
    keepWithin(m_room.availableArea(*screen()), m_room.frame(*windowHandle()));
}

void FittedWindow::closeEvent(QCloseEvent* event) {
    // A form that closed itself has had its say.
    if (!m_form->isHidden() && !m_form->close()) {
        event->ignore();
    }
}

bool FittedWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_form && event->type() == QEvent::HideToParent) {
        close();
    }
    return QScrollArea::eventFilter(watched, event);
}

void FittedWindow::followScreen(QScreen* screen) {
    disconnect(m_screenArea);
    m_screenArea = connect(screen, &QScreen::availableGeometryChanged, this, &FittedWindow::fitToScreen);
}

void FittedWindow::fitToScreen() {
    const QSize room = m_room.availableArea(*screen()).marginsRemoved(m_room.frame(*windowHandle())).size();
    const QSize needed = neededSize(room);
    const bool fits = needed == m_form->size();
    // A scroll bar once shown would stay when the window grows to the form's size, its range counting
    // the bar's own width: where the form fits, there are none.
    const Qt::ScrollBarPolicy bars = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    if (fits) {
        setFixedSize(needed);
        return;
    }
    // Smaller is still of use; larger would only show empty space.
    setMinimumSize(0, 0);
    setMaximumSize(needed);
    resize(needed.boundedTo(room));
}

QSize FittedWindow::neededSize(QSize room) const {
    const QSize form = m_form->size();
    const QSize bars(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
    // A scroll bar takes room from the other direction, which may then call for the other bar too.
    bool across = false;
    bool down = false;
    QSize needed = form;
    for (;;) {
        const bool needsAcross = needed.width() > room.width();
        const bool needsDown = needed.height() > room.height();
        if (needsAcross == across && needsDown == down) {
            return needed;
        }
        across = needsAcross;
        down = needsDown;
        needed = form + QSize(down ? bars.width() : 0, across ? bars.height() : 0);
    }
}

void FittedWindow::keepWithin(const QRect& area, const QMargins& frame) {
    const QRect outer = geometry().marginsAdded(frame);
    const QPoint inside(qBound(area.left(), outer.left(), area.right() - outer.width() + 1),
                        qBound(area.top(), outer.top(), area.bottom() - outer.height() + 1));
    move(pos() + (inside - outer.topLeft()));
}
