/*
 * Writes recordings into a temporary folder, opens them in a ReviewWindow and checks what the
 * operator would see: curves, gaps and marks, the readout, the summary table, the legend, saved
 * pictures and the messages about bad rows or files. Most tests start from the eight ticks of
 * everyStatus, written by write or edited as text and stored by writeBytes. show then opens the
 * file and records each file request the window makes. Mouse and wheel events are sent straight to
 * the charts, and a refresh is forced before drawn data is read. Expected times rest on the time
 * zone set once for the whole suite.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <vector>

#include "qt_printers.h"
#include "review_chart.h"
#include "review_clock.h"
#include "review_issues.h"
#include "review_legend.h"
#include "review_summary.h"
#include "review_window.h"
#include "shown_review.h"
#include "tick_status_word.h"
#include "unit1.h"

using namespace zorvik;

namespace {

using namespace review_clock;

// One tick of each status around local midnight; line 2 is over the limit at tick 4 (the unit sent 5000),
// and line 1's calibration changes at tick 5.
std::vector<RecordedTick> everyStatus() {
    // The ticks are one second apart from 23:59:56 local time, so tick 4 falls exactly on
    // midnight.
    std::vector<RecordedTick> ticks(8);
    for (int i = 0; i < 8; ++i) {
        RecordedTick& tick = ticks[i];
        tick.timeMs = kStartMs + kTickMs * i;
        tick.sample = 100 + i;
        tick.levels = {static_cast<std::uint16_t>(1000 + i), static_cast<std::uint16_t>(2000 + i), 3000,
                       4000};
        tick.calibration = {static_cast<std::uint16_t>(i < 5 ? 1900 : 1950), 1985, 2040, 1970};
    }
    // Ticks 2 and 3 fail one after the other, which lets a test check that the second mark still
    // finds the last measured level two ticks back.
    ticks[2].status = TickStatus::ReceiveError;
    ticks[2].levels = {};
    ticks[3].status = TickStatus::ChecksumError;
    ticks[3].levels = {};
    ticks[3].computedChecksum = 0x12;
    ticks[3].receivedChecksum = 0x13;
    ticks[4].status = TickStatus::OverLimit;
    ticks[4].overLimitMask = 0b0010;
    ticks[4].levels[1] = 5000;
    return ticks;
}

// The time axis counts seconds, with milliseconds as the fraction. This equals a chart's key only
// while the recorded clock never goes back; after such a step, ask ReviewTicks::keyAt instead.
double keyOf(int tick) {
    return static_cast<double>(kStartMs + kTickMs * tick) / 1000.0;
}

// Takes the key of every point, those with a NaN value included, so gaps appear in the result too.
std::vector<double> keys(const QCPGraph* graph) {
    std::vector<double> result;
    for (const QCPGraphData& point : *graph->data()) {
        result.push_back(point.key);
    }
    return result;
}

class ReviewWindowTest : public ::testing::Test {
protected:
    // tzset makes the C library read the changed TZ. It runs before the first window of the suite
    // opens, as the +03:00 in the expected texts depends on it.
    static void SetUpTestSuite() {
        qputenv("TZ", kZone);
        tzset();
    }

    // Returns the path of the finished file: `file` is closed when the function returns, so its
    // contents are flushed before a window reads them. EXPECT is used because the ASSERT macros
    // return without a value, which a function returning QString cannot do.
    QString write(const QString& name, const std::vector<RecordedTick>& ticks) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        TestFacts facts;
        facts.port = QStringLiteral("/dev/ttyUSB0");
        facts.programVersion = QStringLiteral("1.0.0");
        EXPECT_TRUE(writeRecording(file, facts, ticks));
        return file.fileName();
    }

    // For files that writeRecording would not produce, such as cut rows, foreign text or offsets
    // chosen by hand.
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    // Opens and draws the recording as the operator would see it.
    std::unique_ptr<ReviewWindow> show(const QString& path) {
        // Stands in for the file dialog. m_answer is read when the window asks, not when it opens,
        // so a test may change the answer between two saves. The lambda holds `this`, so the
        // window must not outlive the fixture.
        return shownReview(path, [this](QWidget*, const FileRequest& request) {
            choices.push_back(request.choice);
            requests.push_back(request);
            return m_answer;
        });
    }

    // The middle of the plot, not of the widget, so that a pointer event lands where the curve is
    // drawn.
    static QPoint centre(const ReviewChart* chart) { return chart->axisRect()->rect().center(); }

    // `button` is the one that caused the event and `buttons` those held afterwards. A drag is
    // thus a press with left in both, a move with NoButton and left held, and a release with left
    // and nothing held. sendEvent delivers at once, so the event may live on the stack.
    static void send(ReviewChart* chart, QEvent::Type type, QPointF at, Qt::MouseButton button,
                     Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, chart->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }

    // Must stay ahead of m_answer, whose initialiser asks it for a path: members are initialised
    // in the order they are declared. The folder is removed with the fixture.
    QTemporaryDir m_dir;
    // What the file dialogs answer.
    QString m_answer = m_dir.filePath(QStringLiteral("chart.png"));
    std::vector<FileChoice> choices;
    std::vector<FileRequest> requests;
};

// Needs a date-time ticker on the x axis: with another kind dynamicCast gives null, and the call
// on it would crash.
QString dateFormat(const ReviewChart* chart) {
    return chart->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>()->dateTimeFormat();
}

TEST_F(ReviewWindowTest, ShowsTheWholeRecordingAgainstLocalTime) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Запись теста — every-status.csv"));
    EXPECT_TRUE(window->issuesLabel()->isHidden());
    for (int line = 0; line < kLineCount; ++line) {
        const ReviewChart* chart = window->chart(line);
        EXPECT_EQ(chart->title(), QStringLiteral("Линия%1").arg(line + 1));
        // Both ends have some room beyond the first and last tick, but less than half a tick
        // interval.
        const QCPRange range = chart->xAxis->range();
        EXPECT_LT(range.lower, keyOf(0));
        EXPECT_GT(range.lower, keyOf(0) - 0.5);
        EXPECT_GT(range.upper, keyOf(7));
        EXPECT_LT(range.upper, keyOf(7) + 0.5);
        // The view crosses midnight: the labels carry the date.
        EXPECT_TRUE(dateFormat(chart).contains(QStringLiteral("dd.MM.yyyy")))
            << dateFormat(chart).toStdString();
    }
}

// Failed ticks break every line; an over-limit tick breaks only its line; each gets a mark of its kind.
TEST_F(ReviewWindowTest, TicksWithoutAMeasurementAreGapsWithMarks) {
    const std::vector<RecordedTick> ticks = everyStatus();
    const auto window = show(write(QStringLiteral("every-status.csv"), ticks));
    ASSERT_TRUE(window);
    for (int line = 0; line < kLineCount; ++line) {
        const ReviewChart* chart = window->chart(line);
        std::vector<double> drawnKeys;
        for (const QCPGraphData& point : *chart->measuredGraph()->data()) {
            drawnKeys.push_back(point.key);
            // With ticks one second apart, the rounded distance from the first key is the tick's
            // index.
            const int i = static_cast<int>(std::lround(point.key - keyOf(0)));
            const bool gap = i == 2 || i == 3 || (line == 1 && i == 4);
            if (gap) {
                // NaN is unequal to itself, so it has to be asked for with isnan. It is also the
                // value at which QCustomPlot interrupts a graph's line.
                EXPECT_TRUE(std::isnan(point.value)) << "line " << line + 1 << " tick " << i;
            } else {
                EXPECT_EQ(point.value, ticks[i].levels[line]) << "line " << line + 1 << " tick " << i;
            }
        }
        // A tick without a measurement stays in the data as a NaN point. If it were left out, the
        // line would be drawn straight across it.
        EXPECT_EQ(drawnKeys, (std::vector<double>{keyOf(0), keyOf(1), keyOf(2), keyOf(3), keyOf(4), keyOf(5),
                                                  keyOf(6), keyOf(7)}));
        EXPECT_EQ(keys(chart->failedMarks()), (std::vector<double>{keyOf(2), keyOf(3)}))
            << "line " << line + 1;
        EXPECT_EQ(keys(chart->overLimitMarks()),
                  line == 1 ? std::vector<double>{keyOf(4)} : std::vector<double>{})
            << "line " << line + 1;
        // A mark sits at the level the line held, also after a tick without a measurement.
        EXPECT_EQ(chart->failedMarks()->data()->at(0)->value, ticks[1].levels[line]);
        EXPECT_EQ(chart->failedMarks()->data()->at(1)->value, ticks[1].levels[line]);
        if (line == 1) {
            // The mark sits at 2001, the last measured level, and not at the 5000 the unit sent.
            EXPECT_EQ(chart->overLimitMarks()->data()->at(0)->value, ticks[1].levels[line]);
        }
    }
    const QCPGraph* calibration = window->chart(0)->calibrationGraph();
    // The calibration needs just three points: the first tick, the change from 1900 to 1950 at
    // tick 5, and the last tick.
    EXPECT_EQ(keys(calibration), (std::vector<double>{keyOf(0), keyOf(5), keyOf(7)}));
    EXPECT_EQ(calibration->data()->at(1)->value, 1950);
}

// Ticks with the port lost are present ticks without a measurement: marked as failed, named in the readout
// and counted in a column of their own, with no gap in the record around them.
TEST_F(ReviewWindowTest, TicksWithThePortLostAreMarkedNamedAndCounted) {
    std::vector<RecordedTick> ticks = everyStatus();
    for (const int lost : {5, 6}) {
        // The port is lost after midnight at ticks 5 and 6, apart from the failures at 2 and 3, so
        // the marks form two separate pairs.
        ticks[lost].status = TickStatus::PortLost;
        ticks[lost].levels = {};
    }
    const auto window = show(write(QStringLiteral("port-lost.csv"), ticks));
    ASSERT_TRUE(window);
    for (int line = 0; line < kLineCount; ++line) {
        SCOPED_TRACE(line + 1);
        const ReviewChart* chart = window->chart(line);
        EXPECT_EQ(keys(chart->failedMarks()), (std::vector<double>{keyOf(2), keyOf(3), keyOf(5), keyOf(6)}));
        EXPECT_EQ(keys(chart->measuredGraph()),
                  (std::vector<double>{keyOf(0), keyOf(1), keyOf(2), keyOf(3), keyOf(4), keyOf(5), keyOf(6),
                                       keyOf(7)}));
        EXPECT_TRUE(std::isnan(chart->measuredSeries().y(5)) && std::isnan(chart->measuredSeries().y(6)));
    }
    // Neither the sample numbers nor the times jump here, so ticks 4 and 7 belong to one unbroken
    // record although two ticks between them hold no level.
    EXPECT_FALSE(window->ticks().gapBetween(4, 7));
    EXPECT_EQ(
        window->chart(0)->readoutAt(keyOf(5) + 0.3),
        QStringLiteral("Линия1: 15.12.2026 00:00:01.000 +03:00, уровень —, калибровка 1950, нет связи"));

    const ReviewSummary& summary = *window->summary();
    // The column is found by its heading, so the test does not depend on its place in the table.
    int column = 0;
    while (column < summary.columnCount() &&
           summary.horizontalHeaderItem(column)->text() != QStringLiteral("нет\nсвязи")) {
        ++column;
    }
    // The search stops at columnCount when the heading is missing; without this check item() would
    // return null and be dereferenced below.
    ASSERT_LT(column, summary.columnCount());
    for (int line = 0; line < kLineCount; ++line) {
        EXPECT_EQ(summary.item(line, column)->text(), QStringLiteral("2")) << "line " << line + 1;
    }
}

// Rows taken out of a file, or ticks never taken, break every line between the ticks either side.
TEST_F(ReviewWindowTest, MissingTicksBreakTheLine) {
    // The sample number and the time are varied separately, because either jump alone has to break
    // the line. The steady case guards against a break that is always there.
    const struct {
        const char* what;
        int sampleJump;
        std::int64_t timeJumpMs;
    } cases[] = {{"sample jump", 3, 0}, {"time jump", 0, 10 * kTickMs}, {"steady", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecordedTick> ticks = everyStatus();
        // Ticks 6 and 7 move together, so the only new gap lies between ticks 5 and 6.
        for (std::size_t i = 6; i < ticks.size(); ++i) {
            ticks[i].sample += c.sampleJump;
            ticks[i].timeMs += c.timeJumpMs;
        }
        const bool gap = c.sampleJump != 0 || c.timeJumpMs != 0;
        const auto window = show(write(QStringLiteral("gap.csv"), ticks));
        ASSERT_TRUE(window);
        for (int line = 0; line < kLineCount; ++line) {
            std::vector<double> breaks;
            for (const QCPGraphData& point : *window->chart(line)->measuredGraph()->data()) {
                // everyStatus already has NaN points at ticks 2 to 4; looking after tick 5 leaves
                // them out.
                if (std::isnan(point.value) && point.key > keyOf(5)) {
                    breaks.push_back(point.key);
                }
            }
            ASSERT_EQ(breaks.size(), gap ? 1U : 0U) << "line " << line + 1;
            if (gap) {
                EXPECT_GT(breaks.front(), keyOf(5));
                // The break must fall strictly between the two ticks. With the time jump, tick 6
                // stands 10 s later than usual, so the upper bound moves by the same amount.
                EXPECT_LT(breaks.front(), keyOf(6) + c.timeJumpMs / 1000.0);
            }
        }
    }
}

// A failed row holds no levels: its cells are empty, or, in recordings written before, hold the levels the
// window kept then, which are no measurement either.
TEST_F(ReviewWindowTest, FailedRowsDrawNoLevelWhateverTheirCellsHold) {
    struct Case {
        const char* name;
        // The text of four cells with the commas between them; ",,," is four empty cells.
        QByteArray levels;
    };
    const Case cases[] = {
        {"empty cells", ",,,"},
        {"levels kept by an older window", "1001,2001,3000,4000"},
    };
    QFile written(write(QStringLiteral("written.csv"), everyStatus()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Index 0 is the header, so tick i is found at index i + 1, which is line i + 2 of the file.
    const QList<QByteArray> lines = written.readAll().split('\n');
    for (const Case& c : cases) {
        QList<QByteArray> edited = lines;
        // Lines 4 and 5 of the file: ticks 2 and 3, a receive error and a checksum error.
        for (const int failed : {3, 4}) {
            QList<QByteArray> cells = edited[failed].split(',');
            // The four level cells are taken out and one piece of text holding its own three
            // commas goes in. After the join the row has fifteen columns again.
            cells.erase(cells.begin() + 3, cells.begin() + 3 + kLineCount);
            cells.insert(3, c.levels);
            edited[failed] = cells.join(',');
        }
        const auto window = show(writeBytes(QStringLiteral("failed-rows.csv"), edited.join('\n')));
        ASSERT_TRUE(window) << c.name;
        // Levels within range in a failed row do not cost the row: it is kept and they are
        // ignored.
        EXPECT_EQ(window->ticks().count(), 8) << c.name;
        EXPECT_TRUE(window->issuesLabel()->isHidden())
            << c.name << ": " << window->issuesLabel()->text().toStdString();
        for (int line = 0; line < kLineCount; ++line) {
            const TrendSeries& levels = window->chart(line)->measuredSeries();
            EXPECT_TRUE(std::isnan(levels.y(2)) && std::isnan(levels.y(3)))
                << c.name << ", line " << line + 1;
            // The tick just before the failures must still be drawn, which shows that the edit
            // spoiled no neighbouring row.
            EXPECT_EQ(levels.y(1), everyStatus()[1].levels[line]) << c.name << ", line " << line + 1;
        }
    }
}

TEST_F(ReviewWindowTest, TheReadoutNamesTimeLevelCalibrationAndStatus) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    struct Case {
        int line;
        int tick;
        QString text;
    };
    const Case cases[] = {
        {0, 0, "Линия1: 14.12.2026 23:59:56.000 +03:00, уровень 1000, калибровка 1900, измерено"},
        {0, 2, "Линия1: 14.12.2026 23:59:58.000 +03:00, уровень —, калибровка 1900, ошибка приёма"},
        {2, 3,
         "Линия3: 14.12.2026 23:59:59.000 +03:00, уровень —, калибровка 2040, ошибка контрольной суммы"},
        {1, 4,
         "Линия2: 15.12.2026 00:00:00.000 +03:00, уровень — (в блоке 5000), калибровка 1985, выше предела"},
        {0, 4, "Линия1: 15.12.2026 00:00:00.000 +03:00, уровень 1004, калибровка 1900, измерено"},
        {0, 5, "Линия1: 15.12.2026 00:00:01.000 +03:00, уровень 1005, калибровка 1950, измерено"},
    };
    for (const Case& c : cases) {
        // The moment asked for is 0.3 s past the tick, as a pointer seldom hits it exactly; the
        // tick nearest to it is expected.
        EXPECT_EQ(window->chart(c.line)->readoutAt(keyOf(c.tick) + 0.3), c.text);
    }
    // The pointer over a point shows it under the charts.
    ReviewChart* chart = window->chart(3);
    // The x position is worked out from the axis, so the pointer is over tick 6 whatever the size
    // of the chart.
    const QPointF over(chart->xAxis->coordToPixel(keyOf(6)), centre(chart).y());
    send(chart, QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(
        window->readoutLabel()->text(),
        QStringLiteral("Линия4: 15.12.2026 00:00:02.000 +03:00, уровень 4000, калибровка 1970, измерено"));
}

// Rows written by hand with the offsets given, a row every 5 s from `startMs` unless `times` says.
QByteArray rowsAt(const std::vector<std::int64_t>& times, const std::vector<int>& offsetMinutes) {
    QByteArray bytes = QByteArray(kRecordingHeader) + '\n';
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The offsets are given in minutes, but formatRecordingTime takes seconds: 330 becomes
        // 19'800, written as +05:30.
        bytes += QByteArray::fromStdString(formatRecordingTime(times[i], offsetMinutes[i] * 60)) + ',' +
                 QByteArray::number(static_cast<int>(i) + 1) + ",measured,1000,2000,3000,4000,1,2,3,4,,,,\n";
    }
    return bytes;
}

// The clock set back an hour in the middle of a test: every row is shown, in the order of the file, the
// time axis still goes forward, the readout gives each tick's recorded time, and one sentence says where.
TEST_F(ReviewWindowTest, AClockSetBackCostsNoRowAndIsNamedOnce) {
    constexpr int kRows = 2000;
    constexpr int kStepAt = 1000;
    std::vector<std::int64_t> times;
    for (int row = 0; row < kRows; ++row) {
        times.push_back(kStartMs + 5000LL * row - (row >= kStepAt ? 3'600'000 : 0));
    }
    const auto window =
        show(writeBytes(QStringLiteral("clock-back.csv"), rowsAt(times, std::vector<int>(kRows, 180))));
    ASSERT_TRUE(window);
    const ReviewTicks& ticks = window->ticks();
    ASSERT_EQ(ticks.count(), kRows);
    for (int i = 0; i < kRows; ++i) {
        // ASSERT stops at the first wrong row; with EXPECT one shifted tick could report up to
        // 2000 failures.
        ASSERT_EQ(ticks.timeMs(i), times[static_cast<std::size_t>(i)]) << i;
        // The sample number still counts from 1 in file order, so no row was dropped or sorted by
        // time.
        ASSERT_EQ(window->chart(0)->measuredSeries().label(i), i + 1) << i;
        if (i > 0) {
            ASSERT_GT(ticks.keyAt(i), ticks.keyAt(i - 1)) << "the time axis goes forward at " << i;
        }
    }
    // After the step the ticks sit one tick interval after the tick before it.
    EXPECT_DOUBLE_EQ(ticks.keyAt(kStepAt) - ticks.keyAt(kStepAt - 1), 5.0);
    // The key comes from keyAt because, from the step on, a tick's place on the axis is no longer
    // its recorded time. The readout must show the recorded time all the same.
    EXPECT_EQ(window->chart(0)->readoutAt(ticks.keyAt(kStepAt)),
              QStringLiteral("Линия1: 15.12.2026 00:23:16.000 +03:00, уровень 1000, калибровка 1, измерено"));
    EXPECT_EQ(window->chart(0)->readoutAt(ticks.keyAt(kStepAt - 1)),
              QStringLiteral("Линия1: 15.12.2026 01:23:11.000 +03:00, уровень 1000, калибровка 1, измерено"));
    EXPECT_FALSE(window->issuesLabel()->isHidden());
    EXPECT_EQ(window->issuesLabel()->text(),
              QStringLiteral("Часы ушли назад: строка 1002, с 15.12.2026 01:23:11.000 +03:00 на 15.12.2026 "
                             "00:23:16.000 +03:00. Строки показаны в порядке файла: после такого места точки "
                             "сдвинуты по оси времени вперёд, чтобы она не шла назад; под указателем — "
                             "записанное время."));
}

// However often the clock went back, it is said once, from the first place on.
TEST_F(ReviewWindowTest, AClockSetBackTwiceIsNamedOnceFromTheFirstPlace) {
    const std::vector<std::int64_t> times{kStartMs, kStartMs + 5000, kStartMs - 55'000, kStartMs - 50'000,
                                          kStartMs - 120'000};
    const auto window =
        show(writeBytes(QStringLiteral("twice.csv"), rowsAt(times, std::vector<int>(5, 180))));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ticks().count(), 5);
    // Only the beginning is compared; the explanation that follows is checked in full by the test
    // with a single step.
    EXPECT_TRUE(window->issuesLabel()->text().startsWith(
        QStringLiteral("Часы уходили назад (мест: 2), первое — строка 4, с 15.12.2026 00:00:01.000 +03:00 на "
                       "14.12.2026 23:59:01.000 +03:00. ")))
        << window->issuesLabel()->text().toStdString();
}

// Whatever zone the machine is in, each tick is read out with the offset it was recorded with: here across
// the end of summer time in Berlin, and a row from India.
TEST_F(ReviewWindowTest, TheReadoutGivesEachTimeWithItsOwnOffset) {
    const std::int64_t endOfSummerMs = 1'792'890'000'000;  // 2026-10-25T01:00:00Z
    // The instants rise by five minutes each time, while the wall clock reads 02:55, 02:00, 02:05
    // and, in India, 06:40.
    const std::vector<std::int64_t> times{endOfSummerMs - 300'000, endOfSummerMs, endOfSummerMs + 300'000,
                                          endOfSummerMs + 600'000};
    const auto window =
        show(writeBytes(QStringLiteral("summer-time.csv"), rowsAt(times, {120, 60, 60, 330})));
    ASSERT_TRUE(window);
    ASSERT_EQ(window->ticks().count(), 4);
    // Only the instants decide whether a clock went back, so a wall clock falling from 02:55 to
    // 02:00 at the end of summer time is no issue.
    EXPECT_TRUE(window->issuesLabel()->isHidden()) << window->issuesLabel()->text().toStdString();
    const QString expected[] = {
        "25.10.2026 02:55:00.000 +02:00",
        "25.10.2026 02:00:00.000 +01:00",
        "25.10.2026 02:05:00.000 +01:00",
        "25.10.2026 06:40:00.000 +05:30",
    };
    for (int i = 0; i < 4; ++i) {
        // The suite runs at +03:00, which none of the four rows has, so a readout converted to
        // local time would fail here.
        EXPECT_EQ(window->chart(2)->readoutAt(window->ticks().keyAt(i)),
                  QStringLiteral("Линия3: %1, уровень 3000, калибровка 3, измерено").arg(expected[i]));
    }
}

TEST_F(ReviewWindowTest, WheelZoomsDragPansDoubleClickShowsAll) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    ReviewChart* chart = window->chart(0);
    // Kept as the range that the double click has to bring back at the end.
    const QCPRange whole = chart->xAxis->range();

    const QPointF at = centre(chart);
    for (int step = 0; step < 6; ++step) {
        // 120 is one notch of an ordinary wheel, in Qt's eighths of a degree. It goes into the
        // angle delta, and the pixel delta stays empty.
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
    }
    // Redraws now rather than when the event loop next runs, so the range and the graph's points
    // read below belong to the new view.
    chart->refresh(QCustomPlot::rpImmediateRefresh);
    const QCPRange zoomed = chart->xAxis->range();
    EXPECT_LT(zoomed.size(), whole.size() / 2);
    EXPECT_FALSE(chart->isFollowing());
    // After zooming, the graph holds only points needed for the view, so there are fewer than the
    // eight of the whole recording.
    EXPECT_LT(chart->measuredGraph()->data()->size(), 8);

    send(chart, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Dragging 60 pixels to the right pulls earlier times into view, so the lower end of the range
    // must fall.
    send(chart, QEvent::MouseMove, at + QPointF(60, 0), Qt::NoButton, Qt::LeftButton);
    send(chart, QEvent::MouseButtonRelease, at + QPointF(60, 0), Qt::LeftButton, Qt::NoButton);
    chart->refresh(QCustomPlot::rpImmediateRefresh);
    const QCPRange panned = chart->xAxis->range();
    EXPECT_LT(panned.lower, zoomed.lower);
    // The drag goes through pixel positions in floating point, so the span may differ by a
    // rounding error but not by a visible amount.
    EXPECT_NEAR(panned.size(), zoomed.size(), 1e-6);

    // Zoomed onto the ticks after midnight, the labels show the time only, to the millisecond on so short a
    // span.
    chart->xAxis->setRange(keyOf(5), keyOf(7));
    chart->refresh(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(dateFormat(chart), QStringLiteral("HH:mm:ss.zzz"));

    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    chart->refresh(QCustomPlot::rpImmediateRefresh);
    // Zooming and dragging ended the following; the double click turns it on again, which brings
    // back the full range.
    EXPECT_TRUE(chart->isFollowing());
    EXPECT_DOUBLE_EQ(chart->xAxis->range().lower, whole.lower);
    EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, whole.upper);
}

// Returns a copy, so a range kept in a variable stays as it was when the chart moves on.
QCPRange rangeOf(const ReviewChart* chart) {
    return chart->xAxis->range();
}

TEST_F(ReviewWindowTest, ZoomPanAndDoubleClickOnAnyChartActOnAllFour) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    // One range per line, as each chart is later compared with what it showed itself.
    std::vector<QCPRange> whole;
    for (int line = 0; line < kLineCount; ++line) {
        whole.push_back(rangeOf(window->chart(line)));
    }
    // The wheel is turned on the third chart, the drag made on the second and the double click on
    // the fourth, so no single chart can be the only one that leads the others.
    ReviewChart* zoomed = window->chart(2);
    const QPointF at = centre(zoomed);
    QWheelEvent wheel(at, zoomed->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(zoomed, &wheel);
    ReviewChart* panned = window->chart(1);
    send(panned, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(panned, QEvent::MouseMove, at + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
    send(panned, QEvent::MouseButtonRelease, at + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
    // Every chart is redrawn before the comparison, so each range is read from the view it has
    // really taken on.
    for (int line = 0; line < kLineCount; ++line) {
        window->chart(line)->refresh(QCustomPlot::rpImmediateRefresh);
    }
    const QCPRange view = rangeOf(panned);
    // Guards against a wheel event that did nothing: equal ranges on four unmoved charts would
    // otherwise pass.
    EXPECT_LT(view.size(), whole[1].size());
    for (int line = 0; line < kLineCount; ++line) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(window->chart(line)->isFollowing());
        EXPECT_DOUBLE_EQ(rangeOf(window->chart(line)).lower, view.lower);
        EXPECT_DOUBLE_EQ(rangeOf(window->chart(line)).upper, view.upper);
    }

    QTest::mouseDClick(window->chart(3), Qt::LeftButton, Qt::NoModifier, centre(window->chart(3)));
    for (int line = 0; line < kLineCount; ++line) {
        SCOPED_TRACE(line);
        ReviewChart* chart = window->chart(line);
        chart->refresh(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(chart->isFollowing());
        EXPECT_DOUBLE_EQ(rangeOf(chart).lower, whole[static_cast<std::size_t>(line)].lower);
        EXPECT_DOUBLE_EQ(rangeOf(chart).upper, whole[static_cast<std::size_t>(line)].upper);
    }
}

TEST_F(ReviewWindowTest, TimeLabelsNeverRepeatWhateverTheSpan) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    ReviewChart* chart = window->chart(0);
    // The two long spans start before midnight and need the date; the short ones start after it
    // and show milliseconds. At 0.0003 s the whole view is shorter than the millisecond the format
    // can print, so ticks set any closer would show the same text twice.
    const struct {
        double seconds;
        const char* format;
    } cases[] = {
        {7, "HH:mm:ss\ndd.MM.yyyy"}, {60, "HH:mm:ss\ndd.MM.yyyy"}, {3, "HH:mm:ss.zzz"},
        {0.5, "HH:mm:ss.zzz"},       {0.004, "HH:mm:ss.zzz"},      {0.0003, "HH:mm:ss.zzz"},
    };
    for (const auto& span : cases) {
        SCOPED_TRACE(span.seconds);
        // Starting after midnight, but for the spans that reach back over it.
        const double lower = span.seconds > 5 ? keyOf(0) : keyOf(5);
        chart->xAxis->setRange(lower, lower + span.seconds);
        chart->refresh(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(dateFormat(chart), QString::fromUtf8(span.format));
        const QVector<QString> labels = chart->xAxis->tickVectorLabels();
        // An axis without labels would have no repeats either, so the check below would prove
        // nothing.
        EXPECT_FALSE(labels.isEmpty());
        // A set drops repeated texts, so equal sizes mean that all labels differ.
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << labels.join(' ').toStdString();
    }
}

TEST_F(ReviewWindowTest, MarksAtTheEndsAreDrawnWhole) {
    // The first and last ticks are made to fail, so that a mark stands at either end of the
    // recording.
    std::vector<RecordedTick> ticks = everyStatus();
    ticks.front().status = TickStatus::ReceiveError;
    ticks.front().levels = {};
    ticks.back().status = TickStatus::ChecksumError;
    ticks.back().levels = {};
    const auto window = show(write(QStringLiteral("failed-ends.csv"), ticks));
    ASSERT_TRUE(window);
    ReviewChart* chart = window->chart(0);
    // A mark is centred on its tick, so half its size must fit between the tick and the edge of
    // the plot.
    const double half = chart->failedMarks()->scatterStyle().size() / 2;
    const QRect plot = chart->axisRect()->rect();
    EXPECT_GE(chart->xAxis->coordToPixel(keyOf(0)) - half, plot.left());
    EXPECT_LE(chart->xAxis->coordToPixel(keyOf(7)) + half, plot.right());
}

TEST_F(ReviewWindowTest, AnOutageCostsAtMostOneMarkPerPixelColumn) {
    // Far more ticks than the chart has pixel columns: 10'000 receive errors alternate with 10'000
    // ticks over the limit on all four lines.
    std::vector<RecordedTick> ticks(20000);
    for (int i = 0; i < static_cast<int>(ticks.size()); ++i) {
        ticks[i].timeMs = kStartMs + kTickMs * i;
        ticks[i].sample = i;
        ticks[i].status = i % 2 ? TickStatus::ReceiveError : TickStatus::OverLimit;
        ticks[i].overLimitMask = 0b1111;
        ticks[i].levels = {5000, 5000, 5000, 5000};
    }
    const auto window = show(write(QStringLiteral("outage.csv"), ticks));
    ASSERT_TRUE(window);
    ReviewChart* chart = window->chart(0);
    const int columns = chart->axisRect()->width();
    // The lower bound shows that the marks are thinned out, not lost: over half the columns must
    // still carry one.
    EXPECT_GT(chart->failedMarks()->data()->size(), columns / 2);
    EXPECT_LE(chart->failedMarks()->data()->size(), columns);
    EXPECT_LE(chart->overLimitMarks()->data()->size(), columns);
}

// Whether the picture has a visible pixel of the colour, antialiased edges aside.
bool holdsColour(const QPixmap& picture, const QColor& colour) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A fully transparent pixel still has colour values and could match by chance, so it
            // is passed over. Each channel may differ by up to 7.
            if (pixel.alpha() > 0 && std::abs(pixel.red() - colour.red()) < 8 &&
                std::abs(pixel.green() - colour.green()) < 8 && std::abs(pixel.blue() - colour.blue()) < 8) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(ReviewWindowTest, TheLegendNamesWhatTheChartsDrawAsTheyDrawIt) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    // The expected colours are taken from the chart's own pens, so recolouring a curve or mark
    // without the legend makes this fail.
    const ReviewChart* chart = window->chart(0);
    const struct {
        QString text;
        QColor colour;
    } entries[] = {
        {QStringLiteral("уровень"), chart->measuredGraph()->pen().color()},
        {QStringLiteral("калибровка"), chart->calibrationGraph()->pen().color()},
        {QStringLiteral("ошибка приёма / ошибка контрольной суммы / нет связи"),
         chart->failedMarks()->scatterStyle().pen().color()},
        {tickStatusWord(TickStatus::OverLimit), chart->overLimitMarks()->scatterStyle().pen().color()},
        {QStringLiteral("пропуск в записи"), chart->measuredGraph()->pen().color()},
    };
    const ReviewLegend* legend = window->legend();
    ASSERT_TRUE(legend->isVisible());
    // Has to hold before the loop, which uses one index for both lists. Their order counts too,
    // since entries are compared by position.
    ASSERT_EQ(legend->entries().size(), static_cast<int>(std::size(entries)));
    for (int i = 0; i < legend->entries().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(legend->entries()[i], entries[i].text);
        EXPECT_TRUE(holdsColour(legend->sample(i), entries[i].colour));
    }
}

TEST_F(ReviewWindowTest, TheMenuSavesThePictureOfTheChart) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    // Saying where it went below the charts may shrink them afterwards.
    const QSize drawn = window->chart(2)->size();
    // Emits the signal in place of a click in the chart's menu; the dialog's answer is then the
    // m_answer set by the fixture.
    emit window->chart(2)->savePngRequested();
    EXPECT_EQ(choices, std::vector<FileChoice>{FileChoice::SaveChartPng});
    const QImage saved(m_dir.filePath(QStringLiteral("chart.png")));
    // An image that could not be loaded has an empty size, so this also shows that the picture was
    // written and can be read.
    EXPECT_EQ(saved.size(), drawn);
}

// The picture is proposed beside the recording under its name and the line's; a name typed without
// ".png" gets it, and the window says under the charts where the picture went, or why it did not.
TEST_F(ReviewWindowTest, ThePictureIsProposedBesideTheRecordingAndSaidWhereItWent) {
    const auto window = show(write(QStringLiteral("test-2026-12-14_11-00-05Z.csv"), everyStatus()));
    ASSERT_TRUE(window);
    // Nothing has been saved yet, so the label must not take up room under the charts.
    EXPECT_FALSE(window->savedLabel()->isVisible());
    struct Case {
        const char* typed;
        const char* written;
        bool saved;
    };
    // The ending is recognised whatever its case, so PICTURE.PNG gets no second one. In the folder
    // that does not exist the save fails, yet the message still names the file with the added
    // ending.
    const Case cases[] = {
        {"picture", "picture.png", true},
        {"PICTURE.PNG", "PICTURE.PNG", true},
        {"no-such-folder/picture", "no-such-folder/picture.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptied on each pass, so that requests[0] is the one made by this save.
        requests.clear();
        m_answer = m_dir.filePath(QString::fromUtf8(c.typed));
        emit window->chart(1)->savePngRequested();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].choice, FileChoice::SaveChartPng);
        EXPECT_EQ(requests[0].folder, m_dir.path());
        // The name is the recording's without .csv, and the line is counted from 1: chart(1) gives
        // line2.
        EXPECT_EQ(requests[0].proposedName, QStringLiteral("test-2026-12-14_11-00-05Z-line2.png"));
        // The window shows the path with the platform's separators, so the expected text is
        // converted in the same way.
        const QString written = QDir::toNativeSeparators(m_dir.filePath(QString::fromUtf8(c.written)));
        EXPECT_EQ(QFile::exists(written), c.saved);
        EXPECT_TRUE(window->savedLabel()->isVisible());
        const QString text = window->savedLabel()->text();
        if (c.saved) {
            EXPECT_EQ(text, QStringLiteral("Сохранено: %1").arg(written));
        } else {
            // The reason after the colon comes from the system and may vary, so only the words
            // before it are compared.
            EXPECT_TRUE(text.startsWith(QStringLiteral("Не сохранено: %1: ").arg(written)))
                << text.toStdString();
        }
    }
}

// Bad rows are skipped and counted; the window opens with the good ones.
TEST_F(ReviewWindowTest, BadRowsAreCountedUnderTheCharts) {
    QFile good(write(QStringLiteral("good.csv"), everyStatus()));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The written file ends in a line break, so the split leaves an empty last element. Joined
    // again, the text still ends in a line break, and the row appended below starts on a line of
    // its own.
    QList<QByteArray> lines = good.readAll().split('\n');
    // Line 4 (tick 2, a receive error) gets a level out of range, line 7 (tick 5) loses a column, and a
    // row is cut short. A note outside the first row (line 5) is reported but costs no row.
    lines[3].replace("receive_error,,", "receive_error,5000,");
    // An ending comma means that the note column is empty, so the text added next becomes the note
    // and not part of another cell.
    ASSERT_TRUE(lines[4].endsWith(','));
    lines[4].append("stray note");
    lines[6] = lines[6].left(lines[6].lastIndexOf(','));
    QByteArray bytes = lines.join('\n');
    bytes.append("2026-12-15T00:00:09.000+03:00,108,mea");
    const auto window = show(writeBytes(QStringLiteral("bad-rows.csv"), bytes));
    ASSERT_TRUE(window);
    // Two of the eight rows are lost. The third skipped row is the cut one, which was added to the
    // eight.
    EXPECT_EQ(window->ticks().count(), 6);
    EXPECT_FALSE(window->issuesLabel()->isHidden());
    EXPECT_EQ(window->issuesLabel()->text(),
              QStringLiteral("Пропущено строк: 3, первая — строка 4: линия1 = 5000, вне 0..4095"));
}

// The summary's cells, a row per line.
std::vector<QStringList> summaryRows(const ReviewWindow& window) {
    // Reads every cell, so the table must have an item in each, also where it shows a dash.
    std::vector<QStringList> rows;
    const ReviewSummary& table = *window.summary();
    for (int line = 0; line < table.rowCount(); ++line) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column) {
            cells.append(table.item(line, column)->text());
        }
        rows.push_back(cells);
    }
    return rows;
}

// The figures under the charts are those of the visible ticks, and follow the shared axis.
TEST_F(ReviewWindowTest, TheSummaryCountsWhatIsVisible) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->summary()->objectName(), QStringLiteral("summaryTable"));
    const QString first = QStringLiteral("14.12.2026 23:59:56.000 +03:00");
    const QString fourth = QStringLiteral("14.12.2026 23:59:59.000 +03:00");
    const QString seventh = QStringLiteral("15.12.2026 00:00:02.000 +03:00");
    const QString last = QStringLiteral("15.12.2026 00:00:03.000 +03:00");
    struct Case {
        const char* name;
        // The range set on the third chart; none for the whole recording as it opens.
        std::optional<QCPRange> range;
        std::vector<QStringList> rows;
    };
    const Case cases[] = {
        {"whole recording",
         std::nullopt,
         {{"8", "6", "1", "1", "0", "0", "1000", "1003.8", "1007", first, last},
          {"8", "5", "1", "1", "0", "1", "2000", "2003.8", "2007", first, last},
          {"8", "6", "1", "1", "0", "0", "3000", "3000.0", "3000", first, last},
          {"8", "6", "1", "1", "0", "0", "4000", "4000.0", "4000", first, last}}},
        {"ticks 3 to 6",
         QCPRange(keyOf(3) - 0.5, keyOf(6) + 0.5),
         {{"4", "3", "0", "1", "0", "0", "1004", "1005.0", "1006", fourth, seventh},
          {"4", "2", "0", "1", "0", "1", "2005", "2005.5", "2006", fourth, seventh},
          {"4", "3", "0", "1", "0", "0", "3000", "3000.0", "3000", fourth, seventh},
          {"4", "3", "0", "1", "0", "0", "4000", "4000.0", "4000", fourth, seventh}}},
        {"between two ticks", QCPRange(keyOf(1) + 0.2, keyOf(1) + 0.8),
         std::vector<QStringList>(4, {"0", "0", "0", "0", "0", "0", "—", "—", "—", "—", "—"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.range) {
            // The range is set on one chart and the table read straight after, with no redraw: the
            // summary must follow the shared axis by itself.
            window->chart(2)->xAxis->setRange(*c.range);
        }
        EXPECT_EQ(summaryRows(*window), c.rows);
    }
    // Showing everything again must bring back the figures of the first case, so nothing may be
    // left over from the narrower views.
    QTest::mouseDClick(window->chart(3), Qt::LeftButton, Qt::NoModifier, centre(window->chart(3)));
    for (int line = 0; line < kLineCount; ++line) {
        window->chart(line)->refresh(QCustomPlot::rpImmediateRefresh);
    }
    EXPECT_EQ(summaryRows(*window), cases[0].rows);
}

// A long view is summed from blocks of ticks and tick by tick at its ends: the figures are those of its
// ticks one by one, wherever the view starts and ends.
TEST_F(ReviewWindowTest, TheSummaryOfALongViewIsThatOfItsTicks) {
    // Three full runs of 4096 ticks and 100 more, so that the last run is incomplete.
    constexpr int kTicks = 3 * 4096 + 100;
    std::vector<RecordedTick> ticks(kTicks);
    for (int i = 0; i < kTicks; ++i) {
        RecordedTick& tick = ticks[static_cast<std::size_t>(i)];
        tick.timeMs = kStartMs + kTickMs * i;
        tick.sample = i + 1;
        tick.levels = {static_cast<std::uint16_t>(i % 4096), static_cast<std::uint16_t>((i * 7) % 4096), 3000,
                       static_cast<std::uint16_t>(4095 - i % 4096)};
        tick.calibration = {1900, 1985, 2040, 1970};
        // The first condition that fits decides, so a tick has one status: tick 38 fits both this
        // one and the next and becomes a receive error. The uneven steps spread the failures
        // differently over each run.
        if (i % 7 == 3) {
            tick.status = TickStatus::ReceiveError;
            tick.levels = {};
        } else if (i % 11 == 5) {
            tick.status = TickStatus::ChecksumError;
            tick.levels = {};
        } else if (i % 17 == 8) {
            tick.status = TickStatus::PortLost;
            tick.levels = {};
        } else if (i % 13 == 6) {
            tick.status = TickStatus::OverLimit;
            tick.overLimitMask = 0b0100;
            tick.levels[2] = 5000;
        }
    }
    const auto window = show(write(QStringLiteral("long.csv"), ticks));
    ASSERT_TRUE(window);
    // Holds pointers into the window's charts, so it may be used only while the window is open.
    ReviewSummary::Levels levels{};
    for (int line = 0; line < kLineCount; ++line) {
        levels[static_cast<std::size_t>(line)] = &window->chart(line)->measuredSeries();
    }
    // Chosen around the multiples of 4096: exactly one run, one run shifted by a tick so that no
    // whole run fits, a whole run with one tick on either side, views with loose ticks at both
    // ends or up to the very last tick, and a short stretch inside a run.
    const std::pair<int, int> views[] = {{0, kTicks - 1}, {0, 4095},    {1, 4096},     {4095, 8192},
                                         {17, 12300},     {4096, 8191}, {5000, 12387}, {100, 200}};
    for (const auto& [from, to] : views) {
        SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
        // Half a tick interval of room puts both end ticks inside the view and keeps their
        // neighbours out.
        window->summary()->showBetween(keyOf(from) - 0.5, keyOf(to) + 0.5);
        // Worked out over the same ticks without the table, from the levels the charts hold, and
        // then compared figure by figure.
        const RecordingStats expected = ticksSummary(window->ticks(), levels, from, to);
        EXPECT_EQ(window->summary()->stats(), expected);
        EXPECT_EQ(expected[0].ticks, to - from + 1);
        // Counted from the ticks as they were made, so this figure does not rest on the window's
        // own data. Both ends of a view are included, hence the + 1.
        EXPECT_EQ(expected[0].portLost,
                  std::count_if(ticks.begin() + from, ticks.begin() + to + 1, [](const RecordedTick& tick) {
                      return tick.status == TickStatus::PortLost;
                  }));
    }
}

// The label names the first skipped row; the list names every one, and every place the clock went back.
TEST_F(ReviewWindowTest, EverySkippedRowCanBeRead) {
    QFile good(write(QStringLiteral("good.csv"), everyStatus()));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = good.readAll().split('\n');
    lines[3].replace("receive_error,,", "receive_error,5000,");
    lines[4].append("stray note");
    lines[6] = lines[6].left(lines[6].lastIndexOf(','));
    // The clock goes back a minute at line 8 (tick 6).
    lines[7].replace("2026-12-15T00:00:02", "2026-12-14T23:59:02");
    QByteArray bytes = lines.join('\n');
    bytes.append("2026-12-15T00:00:09.000+03:00,108,mea");
    const auto window = show(writeBytes(QStringLiteral("bad-rows.csv"), bytes));
    ASSERT_TRUE(window);
    ASSERT_FALSE(window->allIssuesButton()->isHidden());
    QTest::mouseClick(window->allIssuesButton(), Qt::LeftButton);
    // The list is looked for among the window's children after the click.
    const auto* list = window->findChild<ReviewIssues*>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->list()->isReadOnly());
    EXPECT_EQ(list->list()->toPlainText().split(QLatin1Char('\n')),
              QStringList({"строка 4: линия1 = 5000, вне 0..4095", "строка 7: столбцов: 14, нужно 15",
                           "строка 8: часы ушли назад: с 15.12.2026 00:00:00.000 +03:00 (строка 6) на "
                           "14.12.2026 23:59:02.000 +03:00, строка сохранена",
                           "строка 10: оборвана (нет конца строки), пропущена"}));
}

TEST_F(ReviewWindowTest, ARecordingWithoutIssuesOffersNoList) {
    const auto window = show(write(QStringLiteral("every-status.csv"), everyStatus()));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->allIssuesButton()->isHidden());
}

TEST_F(ReviewWindowTest, WhatHoldsNoTickOpensNoWindow) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    const QByteArray header = QByteArray(kRecordingHeader) + '\n';
    // Four ways to hold no tick, each with its own message: a foreign first line, no bytes at all,
    // a header without rows, and rows of which none is good.
    const Case cases[] = {
        {"notes.txt", "shopping list\nmilk\n",
         "Файл «notes.txt» не является записью теста: первая строка — не заголовок записи теста."},
        {"empty.csv", "", "Файл «empty.csv» не является записью теста: файл пуст."},
        {"header.csv", header, "В записи «header.csv» нет ни одного измерения."},
        {"all-bad.csv", header + "2026-12-15T00:00:09.000+03:00,1,measured\n",
         "В записи «all-bad.csv» нет ни одной годной строки: пропущено строк: 1, первая — строка 2: "
         "столбцов: 3, нужно 15."},
    };
    for (const Case& c : cases) {
        const ReviewWindow::Opened opened =
            ReviewWindow::open(writeBytes(QString::fromLatin1(c.name), c.bytes));
        // Either there is a window or there are words that say why not; the error names the file
        // without its folder.
        EXPECT_FALSE(opened.window) << c.name;
        EXPECT_EQ(opened.error, c.error) << c.name;
    }
}

// What is no file to read is named for what it is, at once: a FIFO is never opened (that would wait for a
// writer for ever), nor is a device read (/dev/zero never ends).
TEST_F(ReviewWindowTest, APathThatIsNoFileIsNamedAtOnce) {
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.csv"));
    // Without the FIFO its path would count as missing, so the case below would test the wrong
    // thing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        QString words;
    };
    const Case cases[] = {
        {m_dir.filePath(QStringLiteral("missing.csv")), "нет такого файла"},
        {m_dir.path(), "это папка, а не файл"},
        {fifo, "это канал (FIFO), а не обычный файл"},
        {QStringLiteral("/dev/zero"), "это устройство, а не обычный файл"},
    };
    for (const Case& c : cases) {
        // If the FIFO or the device were opened after all, this call would not return and the test
        // would hang instead of failing.
        const ReviewWindow::Opened opened = ReviewWindow::open(c.path);
        EXPECT_FALSE(opened.window) << c.path.toStdString();
        // Both values go to one arg call, so a percent sign in the path is not taken for the next
        // placeholder.
        EXPECT_EQ(opened.error, QStringLiteral("Запись «%1» не открыта: %2.").arg(c.path, c.words));
    }
}

// A regular file that cannot be opened is no recording either: the message gives the system's reason. A
// sysfs attribute without a reader is refused to root too.
TEST_F(ReviewWindowTest, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    const QString path = QStringLiteral("/sys/bus/pci/rescan");
    QFile probe(path);
    // Skipped where the file does not exist or can be opened after all, since then there is no
    // refusal to report.
    if (!QFileInfo(path).isFile() || probe.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "no regular file here that cannot be opened";
    }
    const ReviewWindow::Opened opened = ReviewWindow::open(path);
    EXPECT_FALSE(opened.window);
    // probe was refused the same file above, so its errorString gives the system's words without
    // fixing their language here.
    EXPECT_EQ(opened.error, QStringLiteral("Запись «%1» не открыта: %2.").arg(path, probe.errorString()));
}

// "Открыть запись…" in a live chart's menu asks for the file and opens a review window beside the form.
TEST_F(ReviewWindowTest, TheLiveChartsOpenARecording) {
    const QString path = write(QStringLiteral("from-menu.csv"), everyStatus());
    FormOptions options;
    // An empty list keeps the serial ports of the machine out of the test.
    options.ports = [] { return QStringList{}; };
    // Answers with the recording to open and notes what was asked for; `path` is captured as a
    // copy.
    options.chooseFile = [this, path](QWidget*, const FileRequest& request) {
        choices.push_back(request.choice);
        return path;
    };
    TForm1 form(options);
    form.FormCreate();
    // The chart is found by its object name, and the result is used unchecked, so renaming Chart3
    // would crash the test here.
    emit form.findChild<TrendChart*>(QStringLiteral("Chart3"))->openRecordingRequested();
    EXPECT_EQ(choices, std::vector<FileChoice>{FileChoice::OpenRecording});
    std::vector<ReviewWindow*> opened;
    // The review window is a top-level widget of its own and nothing returns it to the test, so it
    // is looked for among all of them.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ReviewWindow*>(widget)) {
            opened.push_back(window);
        }
    }
    // Exactly one: a window left open by an earlier test would be counted here too.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->windowTitle(), QStringLiteral("Запись теста — from-menu.csv"));
    EXPECT_TRUE(opened[0]->isVisible());
    EXPECT_EQ(opened[0]->ticks().count(), 8);
    opened[0]->close();
    // No event loop runs in the test, so pending deletions are carried out by hand; a closed
    // window waiting to be deleted would otherwise still be there for later tests.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
