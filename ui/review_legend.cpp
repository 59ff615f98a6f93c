/*
 * Paints small sample pictures with the pens and scatter styles of a chart's graphs and sets them
 * in a row, each beside its text. The constructor gets each picture from a sample function, which
 * paints on the canvas drawn() prepares, and addEntry() appends picture and text under the same
 * index. The chart is read only during construction, so a later change of its pens does not reach
 * the legend.
 */
#include "review_legend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <functional>

#include "review_chart.h"
#include "review_texts.h"
#include "tick_status_word.h"

using namespace zorvik;

namespace {

const QSize kSampleSize(28, 14);
constexpr int kEntryGap = 16;

QPixmap drawn(const std::function<void(QCPPainter&, const QRectF&)>& draw) {
    QPixmap pixmap(kSampleSize);
    // A new pixmap has undefined contents, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QCPPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset by 1 on each side, here (1, 1) to (27, 13), so that strokes along its edge
    // are not cut off.
    draw(painter, QRectF(QPointF(0, 0), kSampleSize).adjusted(1, 1, -1, -1));
    return pixmap;
}

QPixmap lineSample(const QCPGraph& graph) {
    return drawn([&graph](QCPPainter& painter, const QRectF& box) {
        painter.setPen(graph.pen());
        painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        // Sets the mark's own pen and brush, with the graph's pen where the style defines none, so
        // it must precede drawShape().
        graph.scatterStyle().applyTo(&painter, graph.pen());
        graph.scatterStyle().drawShape(&painter, box.center());
    });
}

QPixmap stepSample(const QCPGraph& graph) {
    return drawn([&graph](QCPPainter& painter, const QRectF& box) {
        painter.setPen(graph.pen());
        // One step up, y growing downwards: along y = 13 to x = 14, up to y = 1, then on to x =
        // 27.
        const QPointF points[] = {{box.left(), box.bottom()},
                                  {box.center().x(), box.bottom()},
                                  {box.center().x(), box.top()},
                                  {box.right(), box.top()}};
        painter.drawPolyline(points, std::size(points));
    });
}

QPixmap markSample(const QCPGraph& graph) {
    return drawn([&graph](QCPPainter& painter, const QRectF& box) {
        graph.scatterStyle().applyTo(&painter, graph.pen());
        graph.scatterStyle().drawShape(&painter, box.center());
    });
}

// The measured line with a stretch left out in the middle.
QPixmap gapSample(const QCPGraph& graph) {
    return drawn([&graph](QCPPainter& painter, const QRectF& box) {
        painter.setPen(graph.pen());
        const double y = box.center().y();
        // With a box 26 wide a third is about 8.7: strokes from 1 to 9.7 and from 18.3 to 27.
        const double third = box.width() / 3;
        painter.drawLine(QPointF(box.left(), y), QPointF(box.left() + third, y));
        painter.drawLine(QPointF(box.right() - third, y), QPointF(box.right(), y));
    });
}

}  // namespace

ReviewLegend::ReviewLegend(const ReviewChart& chart, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kEntryGap);
    addEntry(lineSample(*chart.measuredGraph()), review_texts::kLevel);
    addEntry(stepSample(*chart.calibrationGraph()), review_texts::kCalibration);
    addEntry(markSample(*chart.failedMarks()),
             QStringList{tickStatusWord(TickStatus::ReceiveError), tickStatusWord(TickStatus::ChecksumError),
                         tickStatusWord(TickStatus::PortLost)}
                 .join(QStringLiteral(" / ")));
    addEntry(markSample(*chart.overLimitMarks()), tickStatusWord(TickStatus::OverLimit));
    addEntry(gapSample(*chart.measuredGraph()), review_texts::kGap);
    // Takes the spare width, so the entries stay together at the left.
    layout->addStretch(1);
}

QPixmap ReviewLegend::sample(int i) const {
    // An index out of range gives a null pixmap.
    return m_samples.value(i);
}

void ReviewLegend::addEntry(const QPixmap& sample, const QString& text) {
    auto* entry = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(sample);
    entry->addWidget(picture);
    entry->addWidget(new QLabel(text, this));
    // The cast holds because the constructor installs a QHBoxLayout before it adds the first
    // entry.
    static_cast<QHBoxLayout*>(layout())->addLayout(entry);
    m_entries.append(text);
    m_samples.append(sample);
}
