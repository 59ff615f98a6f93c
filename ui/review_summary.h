#pragma once

#include <QTableWidget>
#include <array>
#include <vector>

#include "recording_stats.h"
#include "review_ticks.h"

class TrendSeries;

// The review window's figures for what the charts show, a row per line: ticks, how they ended, the
// measured levels' range and mean, and the first and last time. Read-only.
class ReviewSummary : public QTableWidget {
    Q_OBJECT
public:
    using Levels = std::array<const TrendSeries*, zorvik::kLineCount>;

    // `levels` are the charts' measured series, a value per tick.
    ReviewSummary(const ReviewTicks& ticks, const Levels& levels, QWidget* parent = nullptr);

    // Counts the tick the window has just added to `ticks`, while it is at hand.
    void add(const zorvik::RecordedTick& tick);
    // Shows the figures of the ticks between the keys (seconds on the time axis).
    void showBetween(double lowerKey, double upperKey);
    const zorvik::RecordingStats& stats() const { return m_stats; }

private:
    zorvik::RecordingStats sum(int from, int to);
    void showStats();

    const ReviewTicks& m_ticks;
    const Levels m_levels;
    zorvik::RecordingStats m_stats;
    // The figures of each whole block of kBlockTicks ticks, summed as the ticks come: a view over most of
    // a long recording adds up blocks and sums tick by tick only at its ends.
    std::vector<zorvik::RecordingStats> m_blocks;
    // The block being filled: every line counts each of its ticks.
    zorvik::RecordingStats m_filling;
};

// The figures of ticks from..to (none when from > to).
zorvik::RecordingStats ticksSummary(const ReviewTicks& ticks, const ReviewSummary::Levels& levels, int from,
                                    int to);
