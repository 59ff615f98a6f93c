/*
 * Drives a live TrendChart the way the form and a user would, then checks its axis ranges, graph
 * data, tick labels, replot counts and exported pixels. The fixture builds and shows a fresh chart
 * for each test, and its helpers feed the two series and send synthetic wheel and mouse events.
 * Adding points does not draw at once, so tests add or interact first, call refresh(), and then
 * read what the graphs and axes hold. Checks of the shown range measure the margin in pixels, so
 * they work for sample positions and for values in the thousands alike.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "trend_chart.h"
#include "trend_export.h"

namespace {

// Small, yet wide enough for the plot area to keep more than 100 pixel columns, which the
// point-thinning test asserts.
constexpr int kWidth = 280;
constexpr int kHeight = 237;

class TrendChartTest : public ::testing::Test {
protected:
    // The wait lets the window's first events arrive, so the pixel checks and mouse positions work
    // on a plot that has been laid out. A failed assertion here makes GoogleTest skip the test
    // body.
    void SetUp() override {
        m_chart = std::make_unique<TrendChart>();
        m_chart->resize(kWidth, kHeight);
        m_chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_chart.get()));
    }

    // What the form does every tick: the measured point, then the calibration point, with one label.
    void addTick(double measured, double calibration, int label) {
        m_chart->measuredSeries().Add(measured, label);
        m_chart->calibrationSeries().Add(calibration, label);
    }

    // The measured sine stays within 500 to 1500 and the calibration within 2000 to 2006, so a
    // correct Y range has to take its lower bound from one series and its upper from the other.
    // The sine restarts with i on every call; labels go on from firstLabel.
    void addTicks(int ticks, int firstLabel) {
        for (int i = 0; i < ticks; ++i) {
            addTick(1000.0 + 500.0 * std::sin(i / 50.0), 2000.0 + (i % 7), firstLabel + i);
        }
    }

    // One tick per character: '.' measured, 'F' failed, 'O' over the limit; the failed and over-limit
    // points hold the level before them, as the form adds them.
    void addMarkedTicks(const std::string& marks) {
        // Held by a failed or over-limit tick that comes before the first measured one.
        double held = 1000;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const TickMark mark = marks[i] == 'F'   ? TickMark::Failed
                                  : marks[i] == 'O' ? TickMark::OverLimit
                                                    : TickMark::None;
            if (mark == TickMark::None) {
                // The level changes from tick to tick, 1000 to 1400 in a cycle of five, so a mark
                // drawn at a wrong level shows. In "...FFF" points 3, 4 and 5 hold 1200, the level
                // of point 2.
                held = 1000.0 + 100.0 * static_cast<double>(i % 5);
            }
            m_chart->measuredSeries().Add(held, static_cast<int>(i), mark);
            m_chart->calibrationSeries().Add(2000.0, static_cast<int>(i));
        }
    }

    QPoint plotCentre() const { return m_chart->axisRect()->rect().center(); }

    // Qt counts wheel rotation in eighths of a degree, so 120 is one notch of 15 degrees. Positive
    // steps zoom in around the plot centre, and sendEvent delivers before it returns, so a stack
    // event is enough.
    void wheel(int steps) {
        const QPointF at = plotCentre();
        QWheelEvent event(at, m_chart->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_chart.get(), &event);
    }

    // A drag needs all three events in this order. The move names no button of its own and carries
    // the left one as held; the release names the left one and holds none, which is how Qt reports
    // real mouse input.
    void drag(int dx, int dy) {
        const QPointF from = plotCentre();
        const QPointF to = from + QPointF(dx, dy);
        QMouseEvent press(QEvent::MouseButtonPress, from, m_chart->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_chart.get(), &press);
        QMouseEvent move(QEvent::MouseMove, to, m_chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_chart.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, m_chart->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_chart.get(), &release);
    }

    // The axis shows [lower, upper] whole: widened by half a mark and a pixel on each side (5 px, give or
    // take what the layout moved after the ranges were set), no more.
    static void expectShows(const QCPAxis* axis, double lower, double upper) {
        const QCPRange range = axis->range();
        const double pixels = axis->orientation() == Qt::Horizontal ? axis->axisRect()->width()
                                                                     : axis->axisRect()->height();
        // Turning the gap into pixels makes one tolerance fit every scale. For 0..99 on a plot 200
        // px wide, 190 px are left for 99 units, so the range is about 104.2 units and each side
        // gets about 2.6 units, or 5 px.
        const double pixelsPerUnit = pixels / range.size();
        EXPECT_NEAR((lower - range.lower) * pixelsPerUnit, 5.0, 0.75) << range.lower << " for " << lower;
        EXPECT_NEAR((range.upper - upper) * pixelsPerUnit, 5.0, 0.75) << range.upper << " for " << upper;
    }

    // Y must span exactly the points with x inside the X range, of both series.
    void expectYFitsVisiblePoints() {
        const QCPRange x = m_chart->xAxis->range();
        const auto a = m_chart->measuredSeries().extentIn(x.lower, x.upper);
        const auto b = m_chart->calibrationSeries().extentIn(x.lower, x.upper);
        // The fallbacks below read the other series' bounds when one has no number in view, so at
        // least one must have a value.
        ASSERT_TRUE(a.has_value() || b.has_value());
        const double lower = std::min(a ? a->lower : b->lower, b ? b->lower : a->lower);
        const double upper = std::max(a ? a->upper : b->upper, b ? b->upper : a->upper);
        expectShows(m_chart->yAxis, lower, upper);
    }

    std::unique_ptr<TrendChart> m_chart;
};

}  // namespace

TEST_F(TrendChartTest, LooksAsTheFormExpects) {
    m_chart->setTitle(QStringLiteral("Линия1"));
    EXPECT_EQ(m_chart->title(), QStringLiteral("Линия1"));
    EXPECT_FALSE(m_chart->legend->visible());
    // Two graphs for the series and two for the marks laid over them.
    ASSERT_EQ(m_chart->graphCount(), 4);

    QCPGraph* measured = m_chart->measuredGraph();
    EXPECT_EQ(measured->pen().color(), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(measured->lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(measured->scatterStyle().shape(), QCPScatterStyle::ssSquare);

    QCPGraph* calibration = m_chart->calibrationGraph();
    EXPECT_EQ(calibration->pen().color(), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(calibration->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(calibration->scatterStyle().shape(), QCPScatterStyle::ssSquare);

    // Hollow marks over the points that are no measurement.
    const struct {
        QCPGraph* graph;
        QCPScatterStyle::ScatterShape shape;
        QColor color;
    } marks[] = {{m_chart->failedMarks(), QCPScatterStyle::ssCircle, QColor(0x00, 0x40, 0xC0)},
                 {m_chart->overLimitMarks(), QCPScatterStyle::ssTriangle, QColor(0xE0, 0x70, 0x00)}};
    for (const auto& mark : marks) {
        EXPECT_EQ(mark.graph->lineStyle(), QCPGraph::lsNone);
        EXPECT_EQ(mark.graph->scatterStyle().shape(), mark.shape);
        EXPECT_EQ(mark.graph->scatterStyle().pen().color(), mark.color);
        EXPECT_EQ(mark.graph->scatterStyle().brush().style(), Qt::NoBrush);
    }

    // Row 0 is the top of the layout. The cast gives null if something other than a text element
    // sits there, hence the fatal check before text() is read.
    auto* title = qobject_cast<QCPTextElement*>(m_chart->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr) << "the title sits above the plot";
    EXPECT_EQ(title->text(), QStringLiteral("Линия1"));
}

TEST_F(TrendChartTest, ATickOfAddsReplotsEachChartOnce) {
    TrendChart second;
    second.resize(kWidth, kHeight);
    second.show();
    // Lets the second window work off the events of being shown before the spies start counting,
    // so that those replots are not taken for ones caused by points.
    QCoreApplication::processEvents();
    QSignalSpy firstReplots(m_chart.get(), &QCustomPlot::afterReplot);
    QSignalSpy secondReplots(&second, &QCustomPlot::afterReplot);

    // The adds alternate between the charts, so a pending replot has to be tracked per chart;
    // state shared by both would lose or double one.
    m_chart->measuredSeries().Add(10.0, 0);
    second.measuredSeries().Add(20.0, 0);
    m_chart->calibrationSeries().Add(11.0, 0);
    second.calibrationSeries().Add(21.0, 0);
    EXPECT_EQ(firstReplots.count(), 0) << "adding must not draw at once";

    // QTRY_COMPARE runs the event loop until the count fits or time runs out, which gives the
    // queued replot its chance to happen.
    QTRY_COMPARE(firstReplots.count(), 1);
    QTRY_COMPARE(secondReplots.count(), 1);
    // One more pass through the event loop, so that a second queued replot would be counted as
    // well.
    QCoreApplication::processEvents();
    EXPECT_EQ(firstReplots.count(), 1);
    EXPECT_EQ(secondReplots.count(), 1);
}

TEST_F(TrendChartTest, FollowingShowsTheWholeHistoryAfterEveryPoint) {
    addTicks(100, 0);
    m_chart->refresh();
    EXPECT_TRUE(m_chart->isFollowing());
    expectShows(m_chart->xAxis, 0, 99);
    const double lower = std::min(m_chart->measuredSeries().minY(), m_chart->calibrationSeries().minY());
    const double upper = std::max(m_chart->measuredSeries().maxY(), m_chart->calibrationSeries().maxY());
    expectShows(m_chart->yAxis, lower, upper);

    // 5000 is above everything added so far, so the upper Y bound has to move while the lower one
    // stays as it was.
    addTick(5000.0, 2000.0, 100);
    m_chart->refresh();
    expectShows(m_chart->xAxis, 0, 100);
    expectShows(m_chart->yAxis, lower, 5000.0);
}

TEST_F(TrendChartTest, ASinglePointKeepsTheSpanCentredOnIt) {
    const QCPRange before = m_chart->xAxis->range();
    // A lone point has no width to fit, so the X span stays and is centred on the point. Its x is
    // 0 because it is the first; label 7 must not shift the view.
    addTick(42.0, 42.0, 7);
    m_chart->refresh();
    EXPECT_DOUBLE_EQ(m_chart->xAxis->range().center(), 0.0);
    EXPECT_DOUBLE_EQ(m_chart->xAxis->range().size(), before.size());
    EXPECT_DOUBLE_EQ(m_chart->yAxis->range().center(), 42.0);
}

TEST_F(TrendChartTest, GraphsGetAboutTwoPointsPerPixelColumnWhateverTheHistory) {
    addTicks(200000, 0);
    m_chart->refresh();
    const int columns = m_chart->axisRect()->width();
    ASSERT_GT(columns, 100);
    // Two bounds per pixel column plus one neighbour beyond each edge: 200 columns allow 402
    // points.
    EXPECT_LE(m_chart->measuredGraph()->dataCount(), 2 * columns + 2);
    EXPECT_LE(m_chart->calibrationGraph()->dataCount(), 2 * columns + 2);
    // The lower limit catches thinning that drops too much, such as one point for several columns.
    EXPECT_GE(m_chart->measuredGraph()->dataCount(), columns);

    // The drawn line spans what the series holds.
    bool found = false;
    const QCPRange drawn = m_chart->measuredGraph()->getValueRange(found);
    ASSERT_TRUE(found);
    // Exact equality holds when each column keeps its lowest and highest value. Taking every n-th
    // point would miss the extremes.
    EXPECT_EQ(drawn.lower, m_chart->measuredSeries().minY());
    EXPECT_EQ(drawn.upper, m_chart->measuredSeries().maxY());
}

TEST_F(TrendChartTest, XAxisShowsSampleLabelsAtIntegerPointsOnly) {
    // Labels start at 1000 so that a position shown in place of its label is noticed: x 0 must
    // read 1000.
    addTicks(40, 1000);
    m_chart->refresh();
    const QVector<double> ticks = m_chart->xAxis->tickVector();
    const QVector<QString> labels = m_chart->xAxis->tickVectorLabels();
    ASSERT_EQ(ticks.size(), labels.size());
    ASSERT_GE(ticks.size(), 2);
    for (int i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i], std::round(ticks[i]));
        EXPECT_EQ(labels[i], QString::number(1000 + static_cast<int>(ticks[i])));
    }

    // Zoomed in between points, no tick may sit between two samples.
    m_chart->xAxis->setRange(10.1, 12.9);
    m_chart->refresh();
    for (int i = 0; i < m_chart->xAxis->tickVector().size(); ++i) {
        const double tick = m_chart->xAxis->tickVector()[i];
        EXPECT_EQ(tick, std::round(tick));
        EXPECT_EQ(m_chart->xAxis->tickVectorLabels()[i], QString::number(1000 + static_cast<int>(tick)));
    }

    // Past the history there is nothing to name.
    m_chart->xAxis->setRange(-20, 60);
    m_chart->refresh();
    for (int i = 0; i < m_chart->xAxis->tickVector().size(); ++i) {
        const double tick = m_chart->xAxis->tickVector()[i];
        if (tick < 0 || tick >= 40) {
            EXPECT_TRUE(m_chart->xAxis->tickVectorLabels()[i].isEmpty()) << tick;
        }
    }
}

TEST_F(TrendChartTest, ClearRestartsXWhileLabelsContinue) {
    addTicks(10, 0);
    m_chart->measuredSeries().Clear();
    m_chart->calibrationSeries().Clear();
    EXPECT_EQ(m_chart->measuredSeries().count(), 0);
    addTick(7.0, 8.0, 10);
    addTick(9.0, 8.0, 11);
    m_chart->refresh();
    // Position and label part ways here: the first point after clearing is at x 0 but keeps sample
    // number 10, and the tick at 0 must read "10".
    EXPECT_EQ(m_chart->measuredSeries().x(0), 0.0);
    EXPECT_EQ(m_chart->measuredSeries().label(0), 10);
    EXPECT_EQ(m_chart->calibrationSeries().label(1), 11);
    expectShows(m_chart->xAxis, 0, 1);
    const QVector<double> ticks = m_chart->xAxis->tickVector();
    const QVector<QString> labels = m_chart->xAxis->tickVectorLabels();
    ASSERT_TRUE(ticks.contains(0.0));
    EXPECT_EQ(labels[ticks.indexOf(0.0)], QStringLiteral("10"));
}

TEST_F(TrendChartTest, WheelZoomsXOnlyAndYFitsTheVisiblePoints) {
    addTicks(1000, 0);
    m_chart->refresh();
    const QCPRange before = m_chart->xAxis->range();

    wheel(3);
    m_chart->refresh();
    EXPECT_FALSE(m_chart->isFollowing());
    EXPECT_LT(m_chart->xAxis->range().size(), before.size());
    expectYFitsVisiblePoints();

    // New points do not move a zoomed view.
    const QCPRange zoomed = m_chart->xAxis->range();
    // These land at x 1000 to 1049. A following chart would widen to include them; a zoomed one
    // must keep its range to the last bit.
    addTicks(50, 1000);
    m_chart->refresh();
    EXPECT_EQ(m_chart->xAxis->range(), zoomed);
    EXPECT_FALSE(m_chart->isFollowing());
}

TEST_F(TrendChartTest, DragPansXOnly) {
    addTicks(1000, 0);
    m_chart->refresh();
    // Zooming in around the centre first leaves earlier points to the left for the drag to reveal.
    wheel(5);
    m_chart->refresh();
    const QCPRange zoomed = m_chart->xAxis->range();

    // The 60 px of vertical movement would shift Y if it could be dragged; the fit check below
    // shows that Y still follows the visible points.
    drag(40, 60);
    m_chart->refresh();
    EXPECT_LT(m_chart->xAxis->range().lower, zoomed.lower) << "dragging right shows earlier points";
    // Panning moves both ends in floating point, so the width may differ by rounding.
    EXPECT_NEAR(m_chart->xAxis->range().size(), zoomed.size(), 1e-9 * zoomed.size());
    expectYFitsVisiblePoints();
}

TEST_F(TrendChartTest, DoubleClickReturnsToFollowing) {
    addTicks(1000, 0);
    m_chart->refresh();
    wheel(4);
    m_chart->refresh();
    ASSERT_FALSE(m_chart->isFollowing());

    QTest::mouseDClick(m_chart.get(), Qt::LeftButton, Qt::NoModifier, plotCentre());
    // Checked before refresh(), because the double click itself must switch following back on.
    EXPECT_TRUE(m_chart->isFollowing());
    m_chart->refresh();
    expectShows(m_chart->xAxis, 0, 999);

    // Another point tells real following from a range that was merely reset once.
    addTick(1.0, 2.0, 1000);
    m_chart->refresh();
    expectShows(m_chart->xAxis, 0, 1000);
}

TEST_F(TrendChartTest, ZoomedFarInTheGraphsGetTheRealPointsAndTheirNeighbours) {
    addTicks(5000, 0);
    m_chart->refresh();
    // Setting the range from code ends following just as the wheel does. The neighbour beyond each
    // edge lets the line run out of the plot instead of stopping at the last visible point.
    m_chart->xAxis->setRange(2000.5, 2010.5);
    m_chart->refresh();
    ASSERT_FALSE(m_chart->isFollowing());
    QCPGraph* graph = m_chart->measuredGraph();
    ASSERT_EQ(graph->dataCount(), 12) << "points 2001..2010 plus 2000 and 2011";
    for (int i = 0; i < graph->dataCount(); ++i) {
        const auto point = graph->data()->at(i);
        EXPECT_EQ(point->key, 2000.0 + i);
        EXPECT_EQ(point->value, m_chart->measuredSeries().y(2000 + i));
    }
}

TEST_F(TrendChartTest, ClearingBothSeriesResumesFollowing) {
    addTicks(100, 0);
    m_chart->xAxis->setRange(10, 20);
    m_chart->refresh();
    ASSERT_FALSE(m_chart->isFollowing());
    m_chart->measuredSeries().Clear();
    m_chart->calibrationSeries().Clear();
    // No refresh() comes between, so clearing alone must restore following. The next three points
    // then fill x 0 to 2 whatever range was set before.
    EXPECT_TRUE(m_chart->isFollowing());
    addTicks(3, 100);
    m_chart->refresh();
    expectShows(m_chart->xAxis, 0, 2);
}

TEST_F(TrendChartTest, ResizingRecomputesTheDrawnPoints) {
    addTicks(100000, 0);
    m_chart->refresh();
    const int narrow = m_chart->measuredGraph()->dataCount();
    m_chart->resize(2 * kWidth, kHeight);
    m_chart->refresh();
    const int wide = m_chart->measuredGraph()->dataCount();
    // About 280 more columns could give up to 560 more points. Asking for more than 140 leaves
    // room for columns whose two bounds are equal and are drawn as one point.
    EXPECT_GT(wide, narrow + kWidth / 2);
    EXPECT_LE(wide, 2 * m_chart->axisRect()->width() + 2);
}

TEST_F(TrendChartTest, LongSampleNumbersKeepTheirTickLabelsApart) {
    // A little over a million samples: labels of seven digits, and a range just past a round step.
    addTicks(1000200, 0);
    m_chart->refresh();
    const QVector<double> ticks = m_chart->xAxis->tickVector();
    const QVector<QString> labels = m_chart->xAxis->tickVectorLabels();
    ASSERT_EQ(ticks.size(), labels.size());
    // Without this, an axis with all its labels blank would pass the spacing check below.
    EXPECT_GE(
        std::count_if(labels.begin(), labels.end(), [](const QString& label) { return !label.isEmpty(); }), 2)
        << "the axis must still name some samples";
    const QFontMetrics metrics(m_chart->xAxis->tickLabelFont());
    for (int i = 1; i < ticks.size(); ++i) {
        const double apart =
            m_chart->xAxis->coordToPixel(ticks[i]) - m_chart->xAxis->coordToPixel(ticks[i - 1]);
        // Labels are centred on their ticks, so two neighbours touch when the ticks are half of
        // each width apart: labels of 40 and 44 px need more than 42 px.
        const double needed =
            (metrics.horizontalAdvance(labels[i]) + metrics.horizontalAdvance(labels[i - 1])) / 2.0;
        EXPECT_GT(apart, needed) << labels[i - 1].toStdString() << " and " << labels[i].toStdString();
    }
}

TEST_F(TrendChartTest, MarksAreDrawnOnThePointsThatAreNoMeasurement) {
    addMarkedTicks("...FFF..O..F");
    m_chart->refresh();
    const struct {
        QCPGraph* graph;
        // Positions of the F and O characters. Twelve points are fewer than the pixel columns, so
        // each marked point keeps a mark of its own.
        std::vector<double> keys;
    } cases[] = {{m_chart->failedMarks(), {3, 4, 5, 11}}, {m_chart->overLimitMarks(), {8}}};
    for (const auto& c : cases) {
        std::vector<double> keys;
        for (auto it = c.graph->data()->constBegin(); it != c.graph->data()->constEnd(); ++it) {
            keys.push_back(it->key);
            EXPECT_EQ(it->value, m_chart->measuredSeries().y(static_cast<int>(it->key)))
                << "a mark sits on its point, at the level held";
        }
        EXPECT_EQ(keys, c.keys);
    }

    m_chart->measuredSeries().Clear();
    m_chart->calibrationSeries().Clear();
    // The mark graphs are filled on refresh, so they are read only after it.
    m_chart->refresh();
    EXPECT_EQ(m_chart->failedMarks()->dataCount(), 0);
    EXPECT_EQ(m_chart->overLimitMarks()->dataCount(), 0);
}

// The saved picture shows the failed tick's blue circle around its point, and no blue there without it.
TEST_F(TrendChartTest, ThePngShowsTheFailedMarkAtItsPoint) {
    // The second case is the control: it shows that the blue really comes from the mark.
    const struct {
        const char* marks;
        bool blue;
    } cases[] = {{"......F.....", true}, {"............", false}};
    for (const auto& c : cases) {
        m_chart->measuredSeries().Clear();
        m_chart->calibrationSeries().Clear();
        addMarkedTicks(c.marks);
        m_chart->refresh();
        QBuffer png;
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeTrendPng(*m_chart, png));
        const QImage image = QImage::fromData(png.data(), "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        // Axis coordinates are widget pixels, so this comparison relies on the PNG having the
        // widget's own size and ranges.
        const QPoint at(
            static_cast<int>(std::lround(m_chart->xAxis->coordToPixel(6))),
            static_cast<int>(std::lround(m_chart->yAxis->coordToPixel(m_chart->measuredSeries().y(6)))));
        int bluePixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The mark's colour 0, 64, 192 passes, with room for smoothed edges. The red,
                // green and orange of the other graphs have too little blue, and white and greys
                // have too much red.
                if (pixel.blue() > 150 && pixel.red() < 100 && pixel.green() < 130) {
                    // On its diagonals a circle of radius r reaches about 1.41 r in Manhattan
                    // length, so 12 admits a radius of roughly 8 px.
                    EXPECT_LE((QPoint(x, y) - at).manhattanLength(), 12)
                        << c.marks << ": blue at " << x << "," << y;
                    ++bluePixels;
                }
            }
        }
        EXPECT_EQ(bluePixels > 0, c.blue) << c.marks << ": " << bluePixels << " blue pixels";
    }
}
