/*
 * Checks TrendSeries against slow reference versions of its own rules. The brute-force helpers
 * recompute extents and drawn columns straight from the input values, and the random tests require
 * the series to give exactly the same numbers. Drawn points are first grouped by x into Mark
 * values, which hides the order of a column's two bounds; a separate test covers that order. The
 * references narrow each value to float because the series stores floats. Fixed seeds make a
 * failing case repeatable, and small tables cover labels, gaps, marks, change calls and memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "trend_series.h"

namespace {

// Stands for a gap: the point takes up an x position but has no value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What the chart should show of one x position: a real point (lower == upper) or a column's bounds.
struct Mark {
    double x = 0;
    double lower = 0;
    double upper = 0;
};

// NaN is unequal to itself, so a column that is empty on both sides needs its own test to count as
// a match.
bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Clears first, so a series can be refilled, and gives each point its index as label.
void fill(TrendSeries& series, const std::vector<double>& values) {
    series.Clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        series.Add(values[i], static_cast<int>(i));
    }
}

// Both ends are inclusive and are clipped to the data. Gaps are skipped, and the result is empty
// when no number remains, which includes first > last.
std::optional<TrendSeries::Extent> bruteExtent(const std::vector<double>& values, long long first,
                                               long long last) {
    // Starting from inverted infinities lets the first number set both bounds. NaN fails both
    // comparisons below and so leaves them alone.
    double lower = std::numeric_limits<double>::infinity();
    double upper = -lower;
    for (long long i = std::max(first, 0LL); i <= last && i < static_cast<long long>(values.size()); ++i) {
        const double v = static_cast<float>(values[static_cast<std::size_t>(i)]);
        if (v < lower) {
            lower = v;
        }
        if (v > upper) {
            upper = v;
        }
    }
    // Still inverted means that no number was seen.
    if (!(lower <= upper)) {
        return std::nullopt;
    }
    return TrendSeries::Extent{lower, upper};
}

// The drawing contract, done the slow way: every point and every column looked at one by one.
std::vector<Mark> bruteMarks(const std::vector<double>& values, double xLower, double xUpper, int columns) {
    std::vector<Mark> marks;
    const long long n = static_cast<long long>(values.size());
    // The limits are clamped before the cast because an infinite or huge double does not fit a
    // long long. Clamping to -2 and n + 1 still leaves a view outside the data outside it.
    const long long first = std::max(0LL, static_cast<long long>(std::ceil(std::max(xLower, -2.0))));
    const long long last = std::min(n - 1, static_cast<long long>(std::floor(std::min(xUpper, n + 1.0))));
    const long long visible = last - first + 1;
    auto real = [&](long long i) {
        const double v = static_cast<float>(values[static_cast<std::size_t>(i)]);
        marks.push_back({static_cast<double>(i), v, v});
    };
    // With no more points than columns each point is drawn as it is, plus a neighbour on each
    // side. A view of 10.25..10.75 gives first 11 and last 10, so visible is 0 and the loop yields
    // 10 and 11, the two ends of the line crossing the view.
    if (visible <= columns) {
        for (long long i = std::max(first - 1, 0LL); i <= std::min(last + 1, n - 1); ++i) {
            real(i);
        }
        return marks;
    }
    // The neighbours outside the view are real points even when the rest is reduced to columns, so
    // the line reaches both edges.
    if (first > 0) {
        real(first - 1);
    }
    for (long long c = 0; c < columns; ++c) {
        // Integer division spreads the remainder over the columns without gaps or overlaps: 10
        // points in 3 columns give 0..2, 3..5 and 6..9. There are more points than columns here,
        // so no column is left without a point.
        const long long begin = first + c * visible / columns;
        const long long end = first + (c + 1) * visible / columns;
        // Halfway between the column's first and last index: 0..3 gives 1.5.
        const double middle = 0.5 * static_cast<double>(begin + end - 1);
        if (const auto e = bruteExtent(values, begin, end - 1)) {
            marks.push_back({middle, e->lower, e->upper});
        } else {
            // An empty column is kept as NaN, since dropping it would let the line join the points
            // on both sides of the gap.
            marks.push_back({middle, kNaN, kNaN});
        }
    }
    if (last < n - 1) {
        real(last + 1);
    }
    return marks;
}

// Groups the drawn points by x: each column gives one point, or two (its bounds) at the same x.
std::vector<Mark> drawnMarks(const std::vector<TrendSeries::Point>& points) {
    std::vector<Mark> marks;
    for (std::size_t i = 0; i < points.size();) {
        Mark mark{points[i].x, points[i].y, points[i].y};
        std::size_t j = i + 1;
        // At most two points may share an x. A third would start a mark of its own and fail the
        // size comparison in expectSameMarks.
        if (j < points.size() && points[j].x == points[i].x) {
            mark.lower = std::min(points[i].y, points[j].y);
            mark.upper = std::max(points[i].y, points[j].y);
            EXPECT_NE(points[i].y, points[j].y) << "equal bounds must be drawn once, at x " << points[i].x;
            ++j;
        }
        marks.push_back(mark);
        i = j;
    }
    return marks;
}

void expectSameMarks(const std::vector<Mark>& expected, const std::vector<Mark>& actual, const char* what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Exact comparison is right here: positions are whole or half numbers, which a double
        // holds without rounding.
        ASSERT_EQ(expected[i].x, actual[i].x) << what << " mark " << i;
        ASSERT_TRUE(sameValue(expected[i].lower, actual[i].lower))
            << what << " mark " << i << ": " << expected[i].lower << " vs " << actual[i].lower;
        ASSERT_TRUE(sameValue(expected[i].upper, actual[i].upper))
            << what << " mark " << i << ": " << expected[i].upper << " vs " << actual[i].upper;
    }
}

// One period is about 6264 points, so long histories contain several waves. The noise gives values
// that a float has to round, which exercises the narrowing.
std::vector<double> noisySine(std::size_t n, std::mt19937& random) {
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = 2000.0 + 1500.0 * std::sin(static_cast<double>(i) / 997.0) + noise(random);
    }
    return values;
}

// Whole numbers that a float holds exactly, jumping freely between neighbours, so a column's
// extremes can lie anywhere inside it.
std::vector<double> levels(std::size_t n, std::mt19937& random) {
    std::uniform_int_distribution<int> level(0, 4095);
    std::vector<double> values(n);
    for (double& v : values) {
        v = level(random);
    }
    return values;
}

std::vector<double> withGaps(std::size_t n, std::mt19937& random) {
    std::vector<double> values = noisySine(n, random);
    // About one point in twenty becomes a lone gap, which must not disturb the bounds around it.
    std::bernoulli_distribution gap(0.05);
    for (double& v : values) {
        if (gap(random)) {
            v = kNaN;
        }
    }
    // A long stretch without numbers, so that whole columns and pyramid blocks are empty.
    for (std::size_t i = n / 3; i < n / 3 + n / 5; ++i) {
        values[i] = kNaN;
    }
    return values;
}

}  // namespace

TEST(TrendSeriesTest, AddGivesTheNextXAndStoresThroughFloat) {
    struct Case {
        double value;
        double stored;
    };
    // 16777217 is 2^24 + 1, one more than a float's 24-bit significand can tell apart, so it comes
    // back as 16777216. 1e-50 lies below the smallest float and becomes 0.
    const Case cases[] = {
        {0.0, 0.0},
        {4095.0, 4095.0},
        {-4095.0, -4095.0},
        {1234.0, 1234.0},
        {0.1, static_cast<double>(0.1f)},
        {3.3, static_cast<double>(3.3f)},
        {16777217.0, 16777216.0},
        {1e-50, 0.0},
        {2047.5, 2047.5},
    };
    TrendSeries series;
    for (const Case& c : cases) {
        const int before = series.count();
        series.Add(c.value, 7);
        ASSERT_EQ(series.count(), before + 1);
        // x is the number of points already held, whatever the value or label; the label is 7
        // throughout.
        EXPECT_EQ(series.x(before), before);
        EXPECT_EQ(series.y(before), c.stored) << "value " << c.value;
    }
    EXPECT_NE(series.y(4), 0.1) << "0.1 is not a float; it must come back rounded";
}

TEST(TrendSeriesTest, EveryIntegerLevelUpTo4095StaysExact) {
    TrendSeries series;
    for (int level = 0; level <= 4095; ++level) {
        series.Add(level, level);
    }
    for (int level = 0; level <= 4095; ++level) {
        ASSERT_EQ(series.y(level), level);
    }
}

TEST(TrendSeriesTest, LabelsFollowTheAddedSampleNumbers) {
    struct Case {
        const char* name;
        std::vector<int> labels;
    };
    // Jumps, repeats and steps back must come back just as added, so no label may be assumed to be
    // one more than the last. The final case steps from INT_MAX to INT_MIN, where adding one to
    // the previous label would overflow an int.
    const Case cases[] = {
        {"consecutive", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"starting late", {100, 101, 102}},
        {"gaps", {5, 6, 7, 20, 21, 3, 4, 4, 4, 10}},
        {"repeated", {1, 1, 1, 1}},
        {"backwards", {9, 8, 7, 6}},
        {"negative", {-3, -2, -1, 0, 1, -10}},
        {"int edges", {INT_MAX - 2, INT_MAX - 1, INT_MAX, INT_MIN, INT_MIN + 1, 0}},
    };
    for (const Case& c : cases) {
        TrendSeries series;
        for (int label : c.labels) {
            series.Add(1.0, label);
        }
        ASSERT_EQ(series.count(), static_cast<int>(c.labels.size())) << c.name;
        for (int i = 0; i < series.count(); ++i) {
            EXPECT_EQ(series.label(i), c.labels[static_cast<std::size_t>(i)]) << c.name << " point " << i;
        }
    }
}

TEST(TrendSeriesTest, ClearRestartsXButLabelsGoOnFromTheCounter) {
    TrendSeries series;
    for (int counter = 0; counter < 10; ++counter) {
        series.Add(counter * 2.0, counter);
    }
    series.Clear();
    EXPECT_EQ(series.count(), 0);
    for (int counter = 10; counter < 15; ++counter) {
        series.Add(counter * 3.0, counter);
    }
    ASSERT_EQ(series.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(series.x(i), i);
        EXPECT_EQ(series.label(i), 10 + i);
        EXPECT_EQ(series.y(i), (10 + i) * 3.0);
    }
    // The new values run from 10 * 3 to 14 * 3. The earlier points started at 0, so a lower bound
    // left over from them would show here.
    EXPECT_EQ(series.minY(), 30.0);
    EXPECT_EQ(series.maxY(), 42.0);
}

TEST(TrendSeriesTest, RunningBoundsCoverEveryPoint) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double min;
        double max;
    };
    // A series without any number reports 0 for both bounds, so a caller cannot tell that from a
    // real 0 by the bounds alone.
    const Case cases[] = {
        {"empty", {}, 0.0, 0.0},
        {"one", {17.0}, 17.0, 17.0},
        {"rising", {1.0, 2.0, 3.0}, 1.0, 3.0},
        {"falling then rising", {5.0, -2.0, 9.0, 4.0}, -2.0, 9.0},
        {"rounded", {0.1, 0.2}, static_cast<double>(0.1f), static_cast<double>(0.2f)},
        {"a gap does not count", {kNaN, 3.0, kNaN, 1.0}, 1.0, 3.0},
        {"only gaps", {kNaN, kNaN}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        TrendSeries series;
        fill(series, c.values);
        EXPECT_EQ(series.minY(), c.min) << c.name;
        EXPECT_EQ(series.maxY(), c.max) << c.name;
    }
    TrendSeries series;
    fill(series, {4.0, 8.0});
    series.Clear();
    EXPECT_EQ(series.minY(), 0.0);
    EXPECT_EQ(series.maxY(), 0.0);
    // A negative first value also shows that the 0 reported for an empty series is not kept as an
    // upper bound.
    series.Add(-1.0, 2);
    EXPECT_EQ(series.minY(), -1.0) << "bounds from before Clear must be gone";
    EXPECT_EQ(series.maxY(), -1.0);
}

TEST(TrendSeriesTest, ExtentMatchesBruteForceOnRandomRanges) {
    std::mt19937 random(12345);
    // Most sizes sit at or next to a power of eight, where blocks of eight just fill up or spill
    // into a new one: 8 and 9, 64 and 65, 513, 4096.
    for (std::size_t n : {1u, 7u, 8u, 9u, 64u, 65u, 513u, 4096u, 40000u}) {
        for (const auto& values : {levels(n, random), withGaps(n, random)}) {
            TrendSeries series;
            fill(series, values);
            // Reaches three past each end so that clipping is tested. The two ends are drawn
            // independently, so many ranges are reversed and must give no extent.
            std::uniform_int_distribution<long long> index(-3, static_cast<long long>(n) + 3);
            for (int trial = 0; trial < 300; ++trial) {
                long long first = index(random);
                long long last = index(random);
                const auto expected = bruteExtent(values, first, last);
                const auto actual = series.extent(static_cast<int>(first), static_cast<int>(last));
                ASSERT_EQ(expected.has_value(), actual.has_value())
                    << "n " << n << " " << first << ".." << last;
                if (expected) {
                    ASSERT_EQ(expected->lower, actual->lower) << "n " << n << " " << first << ".." << last;
                    ASSERT_EQ(expected->upper, actual->upper) << "n " << n << " " << first << ".." << last;
                }
            }
        }
    }
}

TEST(TrendSeriesTest, ExtentInTakesThePointsInsideTheXRange) {
    TrendSeries series;
    fill(series, {5.0, 1.0, 9.0, 3.0, 7.0});
    struct Case {
        double xLower;
        double xUpper;
        std::optional<double> lower;
        std::optional<double> upper;
    };
    // Points count by their x alone: 2.5..10 takes x 3 and 4, giving 3 and 7, while 1.2..1.8 lies
    // between points and gives nothing. Reversed and NaN limits are empty too, and limits of 1e300
    // must be clipped before they become indices.
    const Case cases[] = {
        {0.0, 4.0, 1.0, 9.0},  {0.5, 1.5, 1.0, 1.0}, {1.0, 1.0, 1.0, 1.0},      {2.5, 10.0, 3.0, 7.0},
        {-5.0, 0.2, 5.0, 5.0}, {1.2, 1.8, {}, {}},   {4.5, 100.0, {}, {}},      {-9.0, -1.0, {}, {}},
        {3.0, 2.0, {}, {}},    {kNaN, 2.0, {}, {}},  {-1e300, 1e300, 1.0, 9.0},
    };
    for (const Case& c : cases) {
        const auto extent = series.extentIn(c.xLower, c.xUpper);
        ASSERT_EQ(extent.has_value(), c.lower.has_value()) << c.xLower << ".." << c.xUpper;
        if (extent) {
            EXPECT_EQ(extent->lower, *c.lower) << c.xLower << ".." << c.xUpper;
            EXPECT_EQ(extent->upper, *c.upper) << c.xLower << ".." << c.xUpper;
        }
    }
}

TEST(TrendSeriesTest, DrawnPointsMatchBruteForceColumnsAtEveryZoom) {
    std::mt19937 random(2024);
    struct DataSet {
        const char* name;
        std::vector<double> values;
        int trials;
    };
    const DataSet sets[] = {
        {"single", levels(1, random), 200},       {"two", levels(2, random), 200},
        {"one block", levels(8, random), 300},    {"block and one", levels(9, random), 300},
        {"odd", levels(1001, random), 400},       {"levels", levels(4096, random), 400},
        {"sine", noisySine(100003, random), 120}, {"gaps", withGaps(20000, random), 200},
    };
    // From a single column to more columns than some sets have points, so both the raw and the
    // reduced way of drawing are used.
    const int widths[] = {1, 2, 3, 17, 230, 280, 1000};
    for (const DataSet& set : sets) {
        TrendSeries series;
        fill(series, set.values);
        const double n = static_cast<double>(set.values.size());
        // Starts from a tenth of the length before the data to a tenth after it, and five more, so
        // some views cover the data partly or miss it.
        std::uniform_real_distribution<double> start(-0.1 * n - 5.0, 1.1 * n + 5.0);
        // Spans are uniform in their logarithm, so each scale gets a fair share of the trials.
        // Drawn evenly over the 40010 units used for 20000 points, a span under 10 would come up
        // about once in 4000.
        std::uniform_real_distribution<double> logSpan(std::log(0.01), std::log(2.0 * n + 10.0));
        // Reused by every call, so each one has to replace what the last one left.
        std::vector<TrendSeries::Point> drawn;
        for (int trial = 0; trial < set.trials; ++trial) {
            const double xLower = start(random);
            const double xUpper = xLower + std::exp(logSpan(random));
            for (int width : widths) {
                series.pointsToDraw(xLower, xUpper, width, drawn);
                // Two bounds per column and one neighbour on each side.
                ASSERT_LE(drawn.size(), static_cast<std::size_t>(2 * width + 2))
                    << set.name << " [" << xLower << ", " << xUpper << "] width " << width;
                for (std::size_t i = 1; i < drawn.size(); ++i) {
                    // Equal x is allowed, because a column's two bounds share it.
                    ASSERT_LE(drawn[i - 1].x, drawn[i].x) << set.name;
                }
                expectSameMarks(bruteMarks(set.values, xLower, xUpper, width), drawnMarks(drawn), set.name);
            }
        }
    }
}

TEST(TrendSeriesTest, DrawnPointsForTheWholeHistoryAndEdgeCases) {
    std::mt19937 random(7);
    const std::vector<double> values = noisySine(50000, random);
    TrendSeries series;
    fill(series, values);
    std::vector<TrendSeries::Point> drawn;
    struct Case {
        const char* name;
        double xLower;
        double xUpper;
        int width;
    };
    // The switch from points to columns lies between two of these: 100..329 holds 230 points and
    // is drawn point by point, while 100..330 holds 231 and is reduced to columns.
    const Case cases[] = {
        {"whole history", 0.0, 49999.0, 230},
        {"whole history, wide", -0.5, 49999.5, 4000},
        {"exactly as many points as columns", 100.0, 329.0, 230},
        {"one more point than columns", 100.0, 330.0, 230},
        {"between two points", 10.25, 10.75, 230},
        {"right of the data", 50000.5, 60000.0, 230},
        {"left of the data", -100.0, -0.5, 230},
        {"touching the last point", 49999.0, 70000.0, 230},
        {"infinite", -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 230},
    };
    for (const Case& c : cases) {
        series.pointsToDraw(c.xLower, c.xUpper, c.width, drawn);
        expectSameMarks(bruteMarks(values, c.xLower, c.xUpper, c.width), drawnMarks(drawn), c.name);
    }

    // Stated with plain numbers as well, so this case does not rest on the reference function
    // alone.
    series.pointsToDraw(10.25, 10.75, 230, drawn);
    ASSERT_EQ(drawn.size(), 2u) << "a view between two points still gets the line joining them";
    EXPECT_EQ(drawn[0].x, 10.0);
    EXPECT_EQ(drawn[1].x, 11.0);

    // The buffer still holds two points from the call above, so a request for zero columns has to
    // empty it and not merely return.
    series.pointsToDraw(0.0, 49999.0, 0, drawn);
    EXPECT_TRUE(drawn.empty());
    series.pointsToDraw(kNaN, 5.0, 230, drawn);
    EXPECT_TRUE(drawn.empty());
    series.pointsToDraw(6.0, 5.0, 230, drawn);
    EXPECT_TRUE(drawn.empty());
    TrendSeries empty;
    empty.pointsToDraw(0.0, 100.0, 230, drawn);
    EXPECT_TRUE(drawn.empty());
}

TEST(TrendSeriesTest, ColumnBoundsStartWhereTheLineComesFrom) {
    // Two columns: 0..3 rising to 8, 4..7 falling from 9; then the second column starts at its top.
    TrendSeries series;
    fill(series, {1.0, 2.0, 5.0, 8.0, 9.0, 6.0, 4.0, 3.0});
    std::vector<TrendSeries::Point> drawn;
    // Eight points in two columns make 0..3 and 4..7, centred on 1.5 and 5.5.
    series.pointsToDraw(0.0, 7.0, 2, drawn);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].y, 1.0);
    EXPECT_EQ(drawn[1].y, 8.0);
    // The first column ends at 8, so the second gives 9 before 3. The other way round would draw a
    // stroke from 8 down to 3 and back up that the data does not have.
    EXPECT_EQ(drawn[2].y, 9.0);
    EXPECT_EQ(drawn[3].y, 3.0);
    EXPECT_EQ(drawn[0].x, 1.5);
    EXPECT_EQ(drawn[2].x, 5.5);
}

TEST(TrendSeriesTest, PyramidIsRebuiltAfterClear) {
    std::mt19937 random(99);
    TrendSeries series;
    fill(series, levels(5000, random));
    // Shorter than the first filling, so block bounds left over from the 5000 old points would
    // spoil the comparison.
    const std::vector<double> second = noisySine(3000, random);
    series.Clear();
    for (std::size_t i = 0; i < second.size(); ++i) {
        series.Add(second[i], 5000 + static_cast<int>(i));
    }
    std::vector<TrendSeries::Point> drawn;
    series.pointsToDraw(0.0, 2999.0, 100, drawn);
    expectSameMarks(bruteMarks(second, 0.0, 2999.0, 100), drawnMarks(drawn), "after clear");
    const auto all = series.extent(0, 2999);
    const auto expected = bruteExtent(second, 0, 2999);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->lower, expected->lower);
    EXPECT_EQ(all->upper, expected->upper);
    // Labels went on from 5000, so the last point has 5000 + 2999.
    EXPECT_EQ(series.label(2999), 7999);
}

TEST(TrendSeriesTest, ChangedHandlerHearsEveryAddAndClear) {
    TrendSeries series;
    int calls = 0;
    // The counts are read straight after each call, so the handler has to run inside Add and
    // Clear, once per call.
    series.setChangedHandler([&calls] { ++calls; });
    series.Add(1.0, 0);
    series.Add(2.0, 1);
    EXPECT_EQ(calls, 2);
    series.Clear();
    EXPECT_EQ(calls, 3);
}

TEST(TrendSeriesTest, MemoryPerPointStaysSmallWithoutALabelPerPoint) {
    TrendSeries series;
    const int points = 200000;
    for (int i = 0; i < points; ++i) {
        // Labels rise by one at a time, the case in which they can be stored without an entry per
        // point.
        series.Add(i % 4096, 1000 + i);
    }
    const double perPoint = static_cast<double>(series.memoryBytes()) / points;
    // A float per point with the vector's growth slack, plus about 1/7 of a block per point.
    EXPECT_LE(perPoint, 10.0);
    EXPECT_GE(perPoint, 4.0);

    series.Clear();
    // Emptying a vector normally keeps its capacity, so Clear has to release the storage and not
    // just drop the elements.
    EXPECT_LT(series.memoryBytes(), 256u) << "a cleared history gives its memory back";
}

namespace {

// One character per point: '.' measured, 'F' a failed tick, 'O' the line over the limit.
TickMark markOf(char c) {
    // Any other character counts as measured.
    return c == 'F' ? TickMark::Failed : c == 'O' ? TickMark::OverLimit : TickMark::None;
}

// Comparing whole lists of positions catches missing, extra and misplaced marks in one check.
std::vector<double> xsOf(const std::vector<TrendSeries::Point>& points) {
    std::vector<double> xs;
    for (const TrendSeries::Point& point : points) {
        xs.push_back(point.x);
    }
    return xs;
}

}  // namespace

TEST(TrendSeriesTest, MarksSayWhichPointsWereNoMeasurementUntilCleared) {
    struct Case {
        const char* marks;
        std::vector<double> failed;
        std::vector<double> overLimit;
    };
    const Case cases[] = {
        {"....", {}, {}},
        {"..FFF..", {2, 3, 4}, {}},
        {"F.O.F", {0, 4}, {2}},
        {"OOO", {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const std::string marks = c.marks;
        TrendSeries series;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            // Each value is 100 plus the index, so y tells which point a mark was taken from.
            series.Add(100.0 + static_cast<double>(i), static_cast<int>(i), markOf(marks[i]));
        }
        std::vector<TrendSeries::Point> drawn;
        for (int i = 0; i < series.count(); ++i) {
            EXPECT_EQ(series.mark(i), markOf(marks[static_cast<std::size_t>(i)]))
                << c.marks << " point " << i;
        }
        // 1000 columns are far more than the points here, so no two marked points share one and
        // every mark must appear.
        series.marksToDraw(0, series.count() - 1, 1000, TickMark::Failed, drawn);
        EXPECT_EQ(xsOf(drawn), c.failed) << c.marks;
        for (const TrendSeries::Point& point : drawn) {
            EXPECT_EQ(point.y, 100.0 + point.x) << "a mark sits on its point";
        }
        series.marksToDraw(0, series.count() - 1, 1000, TickMark::OverLimit, drawn);
        EXPECT_EQ(xsOf(drawn), c.overLimit) << c.marks;

        series.Clear();
        // The new point takes index 0, which was marked in "F.O.F" and "OOO"; a mark surviving
        // Clear would attach itself to it.
        series.Add(1.0, 99);
        EXPECT_EQ(series.mark(0), TickMark::None) << c.marks;
        for (const TickMark mark : {TickMark::Failed, TickMark::OverLimit}) {
            series.marksToDraw(0, 0, 1000, mark, drawn);
            EXPECT_TRUE(drawn.empty()) << c.marks << ": clearing drops the marks";
        }
    }
}

// Every column holding a marked point gets one mark, on one of its marked points, and no column two.
TEST(TrendSeriesTest, MarksToDrawGiveOnePerColumnAtEveryZoom) {
    TrendSeries series;
    std::vector<int> failed;
    for (int i = 0; i < 100000; ++i) {
        // One long unbroken run plus lone points at every 997th index, so columns may be full of
        // marked points, hold a single one or hold none.
        const bool isFailed = (i >= 2000 && i < 60000) || i % 997 == 0;
        series.Add(i % 50, i, isFailed ? TickMark::Failed : TickMark::None);
        if (isFailed) {
            // Added in rising order, which the binary search and the duplicate check below rely
            // on.
            failed.push_back(i);
        }
    }
    struct Case {
        double xLower;
        double xUpper;
        int columns;
    };
    // In turn: the whole history, a view across the start of the long run, one across its end, one
    // with fewer points than columns, and a single column whose upper limit is far beyond the data
    // and the range of an int.
    const Case cases[] = {
        {0, 99999, 280}, {1500.5, 2500, 280}, {59000, 61000, 97}, {-50, 120, 280}, {50000, 1e12, 1},
    };
    for (const Case& c : cases) {
        std::vector<TrendSeries::Point> drawn;
        series.marksToDraw(c.xLower, c.xUpper, c.columns, TickMark::Failed, drawn);
        const long long first = std::max(0LL, static_cast<long long>(std::ceil(c.xLower)));
        const long long last = std::min(99999LL, static_cast<long long>(std::floor(c.xUpper)));
        const long long visible = last - first + 1;
        // Column c holds first + floor(c*n/columns) up to (excluding) first + floor((c+1)*n/columns).
        const auto columnOf = [&](long long i) {
            if (visible <= c.columns) {
                return i - first;
            }
            long long column = 0;
            while (first + (column + 1) * visible / c.columns <= i) {
                ++column;
            }
            return column;
        };
        std::vector<long long> expectedColumns;
        for (const int i : failed) {
            if (i >= first && i <= last &&
                (expectedColumns.empty() || expectedColumns.back() != columnOf(i))) {
                expectedColumns.push_back(columnOf(i));
            }
        }
        std::vector<long long> drawnColumns;
        for (const TrendSeries::Point& point : drawn) {
            const auto i = static_cast<long long>(point.x);
            EXPECT_TRUE(std::binary_search(failed.begin(), failed.end(), static_cast<int>(i))) << i;
            // Repeats are kept here on purpose: two marks in one column make this list longer than
            // the expected one.
            drawnColumns.push_back(columnOf(i));
        }
        EXPECT_EQ(drawnColumns, expectedColumns) << c.xLower << ".." << c.xUpper << " in " << c.columns;
    }
}
