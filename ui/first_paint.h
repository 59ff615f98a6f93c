#pragma once

#include <functional>

class QObject;

// Calls `then` once, queued after the first paint of a window that `watched` sees: the widget itself (a
// window, or a widget held in one), or every window when `watched` is the application. A window's widgets are
// painted and its backing store flushed within one event, so the call runs once the window is on the screen.
// Nothing is called if `watched` goes first.
void callAfterFirstPaint(QObject* watched, std::function<void()> then);
