#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tick_marks.h"

// The whole history of one trend line, kept small enough for month-long tests: values as float,
// labels as runs of consecutive sample numbers, and a min/max pyramid so that drawing costs the
// pixels of the chart rather than the number of points.
class TrendSeries {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };
    struct Extent {
        double lower = 0;
        double upper = 0;
    };

    // Points per pyramid block at each level.
    static constexpr int kFanOut = 8;

    TrendSeries() = default;
    TrendSeries(const TrendSeries&) = delete;
    TrendSeries& operator=(const TrendSeries&) = delete;

    // The new point gets x == count() before the call; label is the sample number shown under it; mark
    // says whether its tick measured the value or the value was only held over from before.
    void Add(double value, int label, TickMark mark = TickMark::None);
    void Clear();

    int count() const { return static_cast<int>(m_values.size()); }
    double x(int i) const { return i; }
    double y(int i) const { return m_values[static_cast<std::size_t>(i)]; }
    int label(int i) const;
    TickMark mark(int i) const;

    // Running bounds of all points; 0 while the series holds no number.
    double minY() const { return m_min <= m_max ? m_min : 0.0; }
    double maxY() const { return m_min <= m_max ? m_max : 0.0; }

    // Bounds of the points first..last (inclusive, clipped to the history); none when no point is there.
    std::optional<Extent> extent(int first, int last) const;
    // Bounds of the points whose x lies in [xLower, xUpper].
    std::optional<Extent> extentIn(double xLower, double xUpper) const;

    // A NaN value is a point without a measurement: it widens no bound, and a column holding nothing else
    // is drawn as a NaN point, a gap in the line.
    // Fills `out` with what a chart `columns` pixels wide can show of [xLower, xUpper]: where the visible
    // points outnumber the columns, the visible points i0..i1 (n of them) are split into columns, column c
    // holding i0 + floor(c*n/columns) up to (excluding) i0 + floor((c+1)*n/columns), and each column gives
    // its minimum and maximum at the column's middle x; otherwise the real visible points. Either way the
    // nearest point outside each edge is added so that a line runs to the edge.
    void pointsToDraw(double xLower, double xUpper, int columns, std::vector<Point>& out) const;

    // Fills `out` with the points marked `mark` among those with x in [xLower, xUpper], one per column at
    // most, the columns split as in pointsToDraw. Costs the marks it gives, not the points in view.
    void marksToDraw(double xLower, double xUpper, int columns, TickMark mark, std::vector<Point>& out) const;

    // Room for `points` in all, so that a history of known length is not copied as it grows.
    void reserve(int points);
    // Gives back room the containers hold beyond their points where it is much: a finished history
    // grows no more.
    void squeeze();

    // Bytes held by the containers (their capacities), for the memory budget per point.
    std::size_t memoryBytes() const;

    // Called after every Add and Clear; the owning chart uses it to schedule a redraw.
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    struct LabelRun {
        int firstIndex = 0;
        int firstLabel = 0;
    };
    struct Block {
        float lower = 0;
        float upper = 0;
    };

    // Once the points complete a block.
    void summarizeTail();
    bool accumulate(long long first, long long end, float& lower, float& upper) const;
    bool indexRange(double xLower, double xUpper, long long& first, long long& last) const;
    const std::vector<int>& marked(TickMark mark) const;

    std::vector<float> m_values;
    std::vector<LabelRun> m_runs;
    // The indices of the marked points, ascending: a mark costs memory only where a tick went wrong.
    std::vector<int> m_failed;
    std::vector<int> m_overLimit;
    // m_levels[k] holds the bounds of each complete block of kFanOut^(k+1) points.
    std::vector<std::vector<Block>> m_levels;
    float m_min = 0;
    float m_max = 0;
    std::function<void()> m_changed;
};
