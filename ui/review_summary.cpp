/*
 * Keeps per-line figures for a range of ticks and shows them in a table. While a recording is
 * read, add() sums the ticks into blocks; later showBetween() turns two time keys into tick
 * numbers, sum() joins whole blocks with the loose ticks at both ends, and showStats() writes the
 * cells. Blocks are found by position, so add() must get every tick once and in order. The tick
 * store and the level series are only referred to and must outlive their use here.
 */
#include "review_summary.h"

#include <QHeaderView>
#include <algorithm>

#include "review_chart.h"
#include "review_texts.h"
#include "tick_status_word.h"

using namespace zorvik;

namespace {

// The headings in the constructor and the cells in showStats() follow this order and must change
// with it. Columns stays last, as its value is the number of columns.
enum Column {
    Ticks,
    Measured,
    ReceiveErrors,
    ChecksumErrors,
    PortLost,
    OverLimit,
    Min,
    Mean,
    Max,
    First,
    Last,
    Columns
};
constexpr int kRowPadding = 6;
// A view of 10^6 ticks costs 245 blocks and at most 8190 ticks.
constexpr int kBlockTicks = 4096;

QString optionalText(const std::optional<int>& value) {
    return value ? QString::number(*value) : review_texts::kNoValue;
}

QString timeText(const std::optional<RecordedTime>& time) {
    return time ? recordedTimeText(*time) : review_texts::kNoValue;
}

// A word a line in the headings, so that the columns are as narrow as their figures.
QString wordPerLine(QString heading) {
    return heading.replace(QLatin1Char(' '), QLatin1Char('\n'));
}

// sum() passes the head, the blocks and the tail in tick order, so `later` holds ticks that follow
// those in `stats`.
void addStats(RecordingStats& stats, const RecordingStats& later) {
    for (std::size_t line = 0; line < stats.size(); ++line) {
        stats[line].add(later[line]);
    }
}

}  // namespace

// Both ends are included and nothing is clipped here: unless the range is empty, from and to must
// be existing ticks, for which every series already has a value.
RecordingStats ticksSummary(const ReviewTicks& ticks, const ReviewSummary::Levels& levels, int from, int to) {
    RecordingStats stats;
    for (int i = from; i <= to; ++i) {
        const TickStatus status = ticks.status(i);
        const RecordedTime time{ticks.timeMs(i), ticks.utcOffsetMinutes(i)};
        for (int line = 0; line < kLineCount; ++line) {
            const bool measured = ticks.measured(i, line);
            // A line with no measurement holds a NaN in its series, which is no level to read.
            const int level = measured ? static_cast<int>(levels[static_cast<std::size_t>(line)]->y(i)) : 0;
            // A line without a measurement is added too, with 0 in place of a level, because the
            // tick and its outcome still count.
            stats[static_cast<std::size_t>(line)].add(lineOutcome(status, measured), level, time);
        }
    }
    return stats;
}

ReviewSummary::ReviewSummary(const ReviewTicks& ticks, const Levels& levels, QWidget* parent)
    : QTableWidget(kLineCount, Columns, parent), m_ticks(ticks), m_levels(levels) {
    setObjectName(QStringLiteral("summaryTable"));
    QStringList headings;
    for (const QString& heading :
         {review_texts::kTicks, tickStatusWord(TickStatus::Measured),
          tickStatusWord(TickStatus::ReceiveError), tickStatusWord(TickStatus::ChecksumError),
          tickStatusWord(TickStatus::PortLost), tickStatusWord(TickStatus::OverLimit), review_texts::kMin,
          review_texts::kMean, review_texts::kMax, review_texts::kFirstPoint, review_texts::kLastPoint}) {
        headings.append(wordPerLine(heading));
    }
    setHorizontalHeaderLabels(headings);
    QStringList lines;
    for (int line = 0; line < kLineCount; ++line) {
        lines.append(review_texts::kLineName.arg(line + 1));
        for (int column = 0; column < Columns; ++column) {
            // The table takes ownership of the cells. They must all exist before showStats(),
            // which writes through item() without a null check.
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(line, column, cell);
        }
    }
    setVerticalHeaderLabels(lines);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
    // Comes after the labels and row height are set, since both enter into the sum. The vertical
    // scroll bar is off, so a lower height would put rows out of reach.
    setFixedHeight(horizontalHeader()->sizeHint().height() +
                   kLineCount * verticalHeader()->defaultSectionSize() + 2 * frameWidth());
    showStats();
}

void ReviewSummary::showBetween(double lowerKey, double upperKey) {
    int from = 0;
    int to = 0;
    // indexAt() gives -1 or count() for keys outside the recording; ticksWithin() clips these.
    // With no tick in view it leaves from > to, and the figures come out empty.
    m_ticks.ticksWithin(m_ticks.indexAt(lowerKey), m_ticks.indexAt(upperKey), from, to);
    m_stats = sum(from, to);
    showStats();
}

void ReviewSummary::add(const RecordedTick& tick) {
    addTick(m_filling, tick);
    // Any line would do, as each counts every tick. A block moves to m_blocks only when full;
    // until then its ticks are summed singly from the tick store.
    if (m_filling.front().ticks == kBlockTicks) {
        m_blocks.push_back(m_filling);
        m_filling = {};
    }
}

RecordingStats ReviewSummary::sum(int from, int to) {
    // The whole blocks firstBlock..lastBlock lie in from..to.
    const int firstBlock = (std::max(from, 0) + kBlockTicks - 1) / kBlockTicks;
    // For 5000..20000 firstBlock is 9095 / 4096 = 2 and lastBlock is 20001 / 4096 - 1 = 3. The
    // blocks cover 8192..16383, leaving 5000..8191 and 16384..20000 to sum singly. As to is below
    // the tick count, a partly filled block is never picked.
    const int lastBlock = (to + 1) / kBlockTicks - 1;
    // 100..5000 gives firstBlock 1 and lastBlock 0: no block lies wholly inside, so the ticks are
    // summed directly.
    if (from > to || firstBlock > lastBlock) {
        return ticksSummary(m_ticks, m_levels, from, to);
    }
    // Empty when from starts a block: for from = 4096 the range is 4096..4095. The tail below is
    // likewise empty when to ends a block.
    RecordingStats stats = ticksSummary(m_ticks, m_levels, from, firstBlock * kBlockTicks - 1);
    for (int block = firstBlock; block <= lastBlock; ++block) {
        addStats(stats, m_blocks[static_cast<std::size_t>(block)]);
    }
    addStats(stats, ticksSummary(m_ticks, m_levels, (lastBlock + 1) * kBlockTicks, to));
    return stats;
}

void ReviewSummary::showStats() {
    for (int line = 0; line < kLineCount; ++line) {
        const LineStats& s = m_stats[static_cast<std::size_t>(line)];
        const std::optional<double> mean = s.meanLevel();
        const QString cells[Columns] = {QString::number(s.ticks),
                                        QString::number(s.measured),
                                        QString::number(s.receiveErrors),
                                        QString::number(s.checksumErrors),
                                        QString::number(s.portLost),
                                        QString::number(s.overLimit),
                                        optionalText(s.minLevel),
                                        mean ? QString::number(*mean, 'f', 1) : review_texts::kNoValue,
                                        optionalText(s.maxLevel),
                                        timeText(s.first),
                                        timeText(s.last)};
        for (int column = 0; column < Columns; ++column) {
            item(line, column)->setText(cells[column]);
        }
    }
}
