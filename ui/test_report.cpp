/*
 * Lays the review window's content out on a single PDF page, from top to bottom. writeTestReport
 * sets up the writer and the painter, then feeds a Page, which keeps a vertical position: each
 * drawing method starts there and moves it down past what it drew, so the order of calls is the
 * order on the page. The charts take whatever height is left, so the texts that go below them are
 * measured before the charts are drawn. Figures, time span and legend are read from the window's
 * own widgets, so a zoomed window is reported as the part it shows.
 */
#include "test_report.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <vector>

#include "review_chart.h"
#include "review_legend.h"
#include "review_summary.h"
#include "review_texts.h"
#include "review_window.h"

using namespace zorvik;

namespace {

// Page units are screen pixels, so the charts are laid out and thinned per column as on screen.
constexpr int kResolution = 96;
constexpr double kMarginMm = 10;
// Pixels between blocks; half of it follows a paragraph, twice of it parts two legend entries.
constexpr int kGap = 6;
constexpr int kBodyPoints = 9;
constexpr int kTitlePoints = 13;
constexpr int kTablePoints = 7;
constexpr int kChartColumns = 2;
constexpr int kCellPadding = 3;

QString wordsText(const LineWords& words, int line) {
    return QString::number(words[static_cast<std::size_t>(line)]);
}

// Never starts a new page: whatever the upper blocks take comes off the charts' height. Holds the
// painter by reference, so the painter must outlive it.
class Page {
public:
    Page(QCPPainter& painter, const QRect& area) : m_painter(painter), m_area(area), m_top(area.top()) {}

    // A paragraph across the page, wrapped.
    void text(const QString& text, int points, bool bold = false) {
        setFont(points, bold);
        const QRect room(m_area.left(), m_top, m_area.width(), m_area.bottom() - m_top);
        QRect used;
        m_painter.drawText(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text, &used);
        // QRect::bottom() is the last row inside the rectangle, hence the 1: a paragraph 30 pixels
        // high moves the position down by 33.
        m_top = used.bottom() + 1 + kGap / 2;
    }

    // What text() of `text` takes of the page's height.
    int textHeight(const QString& text, int points) {
        // Measures with the normal weight, so it holds only for text drawn without `bold`. The
        // flags and width must stay those of text(), or the lines would wrap differently. For a
        // paragraph 30 pixels high it gives 34, one more than text() uses, so the reserve does not
        // fall short.
        setFont(points, false);
        return m_painter
                   .boundingRect(QRect(0, 0, m_area.width(), m_area.height()),
                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
                   .height() +
               1 + kGap / 2;
    }

    // What legend() takes of the page's height.
    int legendHeight() {
        setFont(kBodyPoints, false);
        return m_painter.fontMetrics().height() + kGap;
    }

    // The summary's cells as the window shows them, its headings above; each column as wide as its widest
    // cell, the spare width shared out.
    void table(const ReviewSummary& summary) {
        setFont(kTablePoints, false);
        const QFontMetrics metrics = m_painter.fontMetrics();
        const int columns = summary.columnCount() + 1;
        // Row 0 holds the headings and column 0 the line names, so the summary's cell (line,
        // column) lands at (line + 1, column + 1). Every header and cell of the summary must have
        // an item, since the pointers are used unchecked.
        std::vector<QStringList> cells(static_cast<std::size_t>(summary.rowCount()) + 1);
        cells[0].append(review_texts::kReportLine);
        for (int column = 0; column < summary.columnCount(); ++column) {
            cells[0].append(summary.horizontalHeaderItem(column)->text());
        }
        for (int line = 0; line < summary.rowCount(); ++line) {
            QStringList& row = cells[static_cast<std::size_t>(line) + 1];
            row.append(summary.verticalHeaderItem(line)->text());
            for (int column = 0; column < summary.columnCount(); ++column) {
                row.append(summary.item(line, column)->text());
            }
        }
        std::vector<int> widths(static_cast<std::size_t>(columns), 0);
        std::vector<int> heights(cells.size(), 0);
        for (std::size_t row = 0; row < cells.size(); ++row) {
            for (int column = 0; column < columns; ++column) {
                // This overload of boundingRect honours line breaks, so a heading of two lines
                // makes its row taller. A text 40 pixels wide asks for a column of 46.
                const QRect box = metrics.boundingRect(QRect(), 0, cells[row][column]);
                widths[static_cast<std::size_t>(column)] =
                    std::max(widths[static_cast<std::size_t>(column)], box.width() + 2 * kCellPadding);
                heights[row] = std::max(heights[row], box.height() + kCellPadding);
            }
        }
        int used = 0;
        for (const int width : widths) {
            used += width;
        }
        // Shared equally in whole pixels: 140 spare over 7 columns adds 20 to each, and a
        // remainder stays free at the right. Never negative, so columns are not squeezed below
        // their measured width.
        const int spare = std::max(0, m_area.width() - used) / columns;
        int top = m_top;
        for (std::size_t row = 0; row < cells.size(); ++row) {
            int left = m_area.left();
            for (int column = 0; column < columns; ++column) {
                const QRect box(left, top, widths[static_cast<std::size_t>(column)] + spare, heights[row]);
                const Qt::Alignment align =
                    row == 0 ? Qt::AlignHCenter : (column == 0 ? Qt::AlignLeft : Qt::AlignRight);
                m_painter.drawRect(box);
                m_painter.drawText(box.adjusted(kCellPadding, 0, -kCellPadding, 0), align | Qt::AlignVCenter,
                                   cells[row][column]);
                left += box.width();
            }
            top += heights[row];
        }
        m_top = top + kGap;
    }

    // The legend's entries in one row, each after its sample.
    void legend(const ReviewLegend& legend) {
        setFont(kBodyPoints, false);
        const QFontMetrics metrics = m_painter.fontMetrics();
        int left = m_area.left();
        const QStringList entries = legend.entries();
        for (int i = 0; i < entries.size(); ++i) {
            const QPixmap sample = legend.sample(i);
            // Scales the sample to the text's height and keeps its proportions: 32 by 16 beside
            // text 12 high becomes 24 wide. The lower bound of 1 avoids dividing by zero for an
            // empty pixmap.
            const int sampleWidth = sample.width() * metrics.height() / std::max(1, sample.height());
            m_painter.drawPixmap(QRect(left, m_top, sampleWidth, metrics.height()), sample);
            left += sampleWidth + kGap / 2;
            // Drawing at a point places the baseline there, so the ascent is added to line the
            // text up with the sample's top.
            m_painter.drawText(QPoint(left, m_top + metrics.ascent()), entries[i]);
            left += metrics.horizontalAdvance(entries[i]) + 2 * kGap;
        }
        m_top += metrics.height() + kGap;
    }

    // The charts two by two in what is left of the page but `reserve` at its foot.
    void charts(ReviewWindow& window, int reserve) {
        // Rounds up, so that an odd last chart still gets a row: 4 charts make 2 rows, 5 would
        // make 3.
        const int rows = (kLineCount + kChartColumns - 1) / kChartColumns;
        const int width = m_area.width() / kChartColumns;
        const int height = (m_area.bottom() - reserve - m_top) / rows;
        for (int line = 0; line < kLineCount; ++line) {
            ReviewChart* chart = window.chart(line);
            m_painter.save();
            m_painter.translate(m_area.left() + (line % kChartColumns) * width,
                                m_top + (line / kChartColumns) * height);
            chart->toPainter(&m_painter, width, height);
            m_painter.restore();
            // The window's own chart draws again for its own width.
            chart->replot(QCustomPlot::rpQueuedReplot);
        }
        m_top += rows * height;
    }

private:
    // The painter keeps its font between calls, so each method sets its own before it measures or
    // draws.
    void setFont(int points, bool bold) {
        QFont font = m_painter.font();
        font.setPointSize(points);
        font.setBold(bold);
        m_painter.setFont(font);
    }

    // QCustomPlot draws its charts only through its own painter.
    QCPPainter& m_painter;
    const QRect m_area;
    // The first free row of pixels, where the next block starts.
    int m_top;
};

// One line for the whole unit, then one for each measured line, numbered from 1. Missing facts and
// facts without settings give the same text; settings without a calibration still list the rest.
QString settingsText(const std::optional<TestFacts>& facts) {
    if (!facts || !facts->settings) {
        return review_texts::kReportNoSettings;
    }
    const SettingsFile& file = *facts->settings;
    const UnitSettings& s = file.settings;
    QStringList lines{review_texts::kReportSettings.arg(s.intervalMinutes)
                          .arg(s.frequencyCode)
                          .arg(s.controlDisabled ? review_texts::kYes : review_texts::kNo)};
    for (int line = 0; line < kLineCount; ++line) {
        lines.append(review_texts::kReportLineSettings.arg(
            review_texts::kLineName.arg(line + 1), wordsText(s.range, line), wordsText(s.errorDuration, line),
            wordsText(s.shortCircuit, line),
            file.calibration ? wordsText(*file.calibration, line) : review_texts::kNoValue));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

bool writeTestReport(ReviewWindow& window, QIODevice& out) {
    QPdfWriter pdf(&out);
    pdf.setResolution(kResolution);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                  QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                  QPageLayout::Millimeter));
    pdf.setTitle(review_texts::kReportTitle.arg(QFileInfo(window.path()).fileName()));
    pdf.setCreator(QStringLiteral("zorvik-configurator"));
    // Declared after the writer so that it is destroyed first. Resolution and layout are set
    // before it starts painting, as the page's geometry has to be fixed by then.
    QCPPainter painter(&pdf);
    if (!painter.isActive()) {
        return false;
    }
    // The painter's origin is already inside the margins, so only the size of the printable area
    // is taken. Its own corner, about 38 pixels in at 96 per inch, would count the margins twice.
    Page page(painter, QRect(QPoint(0, 0), pdf.pageLayout().paintRectPixels(kResolution).size()));
    const std::optional<TestFacts>& facts = window.facts();
    page.text(review_texts::kReportTitle.arg(QFileInfo(window.path()).fileName()), kTitlePoints, true);
    // The first line speaks for all of them: its figures give the time span, and its chart tells
    // whether the whole recording is in view.
    const LineStats& shown = window.summary()->stats().front();
    const QString span =
        (window.chart(0)->isFollowing() ? review_texts::kReportWhole : review_texts::kReportPart)
            .arg(shown.first ? recordedTimeText(*shown.first) : review_texts::kNoValue,
                 shown.last ? recordedTimeText(*shown.last) : review_texts::kNoValue);
    page.text((facts ? review_texts::kReportSource.arg(facts->port, facts->programVersion)
                     : review_texts::kReportNoFacts) +
                  QLatin1Char(' ') + span,
              kBodyPoints);
    page.text(settingsText(facts), kBodyPoints);
    page.table(*window.summary());
    const ReviewWindow::IssueCounts counts = window.issueCounts();
    const QString issues = review_texts::kReportIssues.arg(counts.skippedRows)
                               .arg(counts.clockSteps)
                               .arg(counts.portLostStretches);
    // Both heights belong to the two calls that follow; a block added below the charts must be
    // added to this sum too.
    page.charts(window, page.legendHeight() + page.textHeight(issues, kBodyPoints));
    page.legend(*window.legend());
    page.text(issues, kBodyPoints);
    // Ending the painting writes out the rest of the document, so it is done here, where its
    // result can be returned, and not left to the destructor.
    return painter.end();
}
