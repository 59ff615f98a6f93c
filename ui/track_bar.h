#pragma once

#include <QSlider>

// A horizontal slider whose thumb can be left undrawn: with sliderVisible off only the groove and the
// tick marks show, and they look the same at every position.
class TrackBar : public QSlider {
    Q_OBJECT
    Q_PROPERTY(bool sliderVisible READ isSliderVisible WRITE setSliderVisible)
public:
    explicit TrackBar(QWidget* parent = nullptr);

    bool isSliderVisible() const { return m_sliderVisible; }
    void setSliderVisible(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_sliderVisible = true;
};
