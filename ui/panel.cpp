/*
 * Draws a framed area with a caption: the setters store their value and schedule a repaint only
 * when it changes, and paintEvent() draws from what they stored.
 */
#include "panel.h"

#include <QPainter>

Panel::Panel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void Panel::setCaption(const QString& caption) {
    if (m_caption == caption) {
        return;
    }
    m_caption = caption;
    update();
}

void Panel::setShowCaption(bool show) {
    if (m_showCaption == show) {
        return;
    }
    m_showCaption = show;
    update();
}

void Panel::paintEvent(QPaintEvent* event) {
    // The border comes first; contentsRect() below then keeps the caption inside it.
    QFrame::paintEvent(event);
    if (!m_showCaption || m_caption.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_caption);
}
