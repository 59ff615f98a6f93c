/*
 * Leaves painting to QSlider while the thumb is visible; otherwise paintEvent has the style draw
 * the slider from an option stripped of its handle. Only the drawing changes, so the slider's real
 * position and value stay as they are.
 */
#include "track_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TrackBar::setSliderVisible(bool visible) {
    if (m_sliderVisible == visible) {
        return;
    }
    m_sliderVisible = visible;
    update();
}

void TrackBar::paintEvent(QPaintEvent* event) {
    if (m_sliderVisible) {
        QSlider::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    if (tickPosition() != QSlider::NoTicks) {
        option.subControls |= QStyle::SC_SliderTickmarks;
    }
    // With no active part, nothing is drawn as hovered or pressed.
    option.activeSubControls = QStyle::SC_None;
    // Some styles fill the groove up to the thumb; pinning the drawn position keeps it from showing.
    option.sliderPosition = option.minimum;
    option.sliderValue = option.minimum;
    QPainter painter(this);
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
