#pragma once

#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <functional>

// Where a window may go: the part of its screen left free for windows (the taskbar's place taken off),
// and the frame the system draws around it. The system's own answers unless a test gives others.
struct WindowRoom {
    std::function<QRect(const QScreen&)> availableArea = &QScreen::availableGeometry;
    std::function<QMargins(const QWindow&)> frame = &QWindow::frameMargins;
};

// A top-level window for a form of fixed size. Where its screen has room, the window is the form's size
// and cannot be resized; where not, it is as large as the room allows and the form, its layout
// untouched, scrolls inside it. The form's close closes the window, and the window's close (from its
// title bar) is the form's, which may refuse it.
class FittedWindow : public QScrollArea {
    Q_OBJECT
public:
    // Takes the form, which keeps its size and its place among the window's children.
    explicit FittedWindow(QWidget* form, WindowRoom room = {});

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followScreen(QScreen* screen);
    void fitToScreen();
    // The window's size with the scroll bars the room calls for.
    QSize neededSize(QSize room) const;
    // Moves the window, if it sticks out of the free part of its screen, to lie within it.
    void keepWithin(const QRect& area, const QMargins& frame);

    QWidget* m_form;
    WindowRoom m_room;
    QMetaObject::Connection m_screenArea;
    bool m_shownBefore = false;
};
