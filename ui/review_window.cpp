/*
 * Loads a recorded test into a window of charts, summary and legend, and saves pictures and a
 * report from it. open() builds the empty window, passes each tick through add(), which extends
 * the tick store, the chart series and the summary in step, then finishes the store and words the
 * issues. From then on a range change in the first chart refreshes the summary. Tick i is the same
 * tick in all these containers, which holds only while add() is their sole way in. showRecording()
 * shows the result or reports why there is none.
 */
#include "review_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "finding_texts.h"
#include "recording_read_aside.h"
#include "review_chart.h"
#include "review_issues.h"
#include "review_legend.h"
#include "review_summary.h"
#include "review_texts.h"
#include "shared_time_axis.h"
#include "test_report.h"
#include "trend_export.h"
#include "whole_file.h"

using namespace zorvik;

// Messages below warning level are off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcReview, "zorvik.review", QtWarningMsg)

namespace {

const QSize kWindowSize(1000, 720);
constexpr int kChartColumns = 2;

// The first issue of the kind, and how many there are.
const RecordingIssue* firstOf(const RecordingSummary& summary, RecordingIssue::Kind kind, int& count) {
    // The result is null and count 0 when there is no such issue. The pointer leads into
    // summary.issues, so it is good only while the summary lives and is unchanged.
    const RecordingIssue* first = nullptr;
    count = 0;
    for (const RecordingIssue& issue : summary.issues) {
        if (issue.kind() == kind) {
            first = first ? first : &issue;
            ++count;
        }
    }
    return first;
}

// Why a file opens no window: the path names no file to read, or one that cannot be opened; the file is
// no recording at all; or none of its rows could be read.
QString nothingToShow(const QString& path, const RecordingSummary& summary) {
    const QString name = QFileInfo(path).fileName();
    // A file-level issue is recognised only as the first of the list, and it outranks skipped
    // rows: the causes are tried from the whole file down to its rows.
    if (!summary.issues.empty() && summary.issues.front().kind() == RecordingIssue::Kind::File) {
        const RecordingIssue& issue = summary.issues.front();
        const bool unopened = issue.reason == RecordingIssue::Reason::NotRegular ||
                              issue.reason == RecordingIssue::Reason::CannotOpen;
        return unopened
                   ? review_texts::kNotOpened.arg(QDir::toNativeSeparators(path), recordingIssueReason(issue))
                   : review_texts::kNotRecording.arg(name, recordingIssueReason(issue));
    }
    int skipped = 0;
    if (const RecordingIssue* first = firstOf(summary, RecordingIssue::Kind::SkippedRow, skipped)) {
        return review_texts::kNoGoodRow.arg(name)
            .arg(skipped)
            .arg(first->line)
            .arg(recordingIssueReason(*first));
    }
    return review_texts::kNoTick.arg(name);
}

}  // namespace

ReviewWindow::ReviewWindow(const QString& path, FileChooser chooseFile)
    : m_path(path), m_chooseFile(std::move(chooseFile)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(review_texts::kWindowTitle.arg(QFileInfo(path).fileName()));
    resize(kWindowSize);

    auto* charts = new QGridLayout;
    auto* axis = new SharedTimeAxis(this);
    for (int line = 0; line < kLineCount; ++line) {
        // The chart keeps a reference to m_ticks, which is still empty here and is filled by
        // open().
        auto* chart = new ReviewChart(m_ticks, line, this);
        chart->setTitle(review_texts::kLineName.arg(line + 1));
        charts->addWidget(chart, line / kChartColumns, line % kChartColumns);
        axis->add(chart);
        // The lambda looks m_readout up when the signal arrives, not now: the label is created
        // further down.
        connect(chart, &ReviewChart::readoutChanged, this,
                [this](const QString& text) { m_readout->setText(text); });
        connect(chart, &TrendChart::savePngRequested, this, [this, line] { savePng(line); });
        connect(chart, &TrendChart::saveReportRequested, this, &ReviewWindow::saveReport);
        m_charts[static_cast<std::size_t>(line)] = chart;
    }
    // The summary keeps these pointers into the charts, so it is built after them and in line
    // order.
    ReviewSummary::Levels levels{};
    for (int line = 0; line < kLineCount; ++line) {
        levels[static_cast<std::size_t>(line)] = &m_charts[static_cast<std::size_t>(line)]->measuredSeries();
    }
    m_summary = new ReviewSummary(m_ticks, levels, this);
    // The four charts share one range: the first one's is what is visible.
    connect(m_charts.front()->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), m_summary,
            [this](const QCPRange& range) { m_summary->showBetween(range.lower, range.upper); });
    // One chart stands for all of them: the samples are drawn with the first one's pens and marks.
    m_legend = new ReviewLegend(*m_charts.front(), this);
    m_readout = new QLabel(review_texts::kReadoutHint, this);
    m_issues = new QLabel(this);
    m_issues->setWordWrap(true);
    m_issues->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden, like the button for the full list, unless showIssues() has something to say.
    m_issues->hide();
    m_saved = new QLabel(this);
    m_saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_saved->hide();
    m_allIssues = new QPushButton(review_texts::kAllIssues, this);
    m_allIssues->hide();
    connect(m_allIssues, &QPushButton::clicked, this, &ReviewWindow::showAllIssues);
    auto* issues = new QHBoxLayout;
    issues->addWidget(m_issues, 1);
    issues->addWidget(m_allIssues, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(charts, 1);
    layout->addWidget(m_legend);
    layout->addWidget(m_summary);
    layout->addWidget(m_readout);
    layout->addLayout(issues);
    layout->addWidget(m_saved);
    connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this, &ReviewWindow::saveReport);
}

// The charts read the ticks: they go first.
ReviewWindow::~ReviewWindow() {
    // Members are destroyed before the QWidget base deletes its children, so charts left to the
    // base would outlive m_ticks. Deleting a chart here also takes it off the parent's list, so it
    // is not deleted twice.
    for (ReviewChart*& chart : m_charts) {
        delete chart;
        chart = nullptr;
    }
}

ReviewWindow::Opened ReviewWindow::open(const QString& path, FileChooser chooseFile,
                                        RecordingReadAside* readingAlready) {
    // Used only when the caller has no reading under way. It is declared at function level because
    // `reading` may refer to it until the end.
    std::optional<RecordingReadAside> own;
    RecordingReadAside& reading = readingAlready ? *readingAlready : own.emplace(path);
    Opened opened;
    opened.window.reset(new ReviewWindow(path, std::move(chooseFile)));
    ReviewWindow& window = *opened.window;
    // Room for about the file's rows; much left over, as when rows are skipped, is given back below.
    const int expectedTicks = static_cast<int>(std::min<std::size_t>(reading.expectedRows(), INT_MAX));
    // Tick numbers are ints, hence the expected count is capped at INT_MAX. It is only a
    // reservation: the ticks that really come decide the size.
    window.m_ticks.reserve(expectedTicks);
    for (ReviewChart* chart : window.m_charts) {
        chart->measuredSeries().reserve(expectedTicks);
    }
    std::vector<RecordedTick> batch;
    while (reading.next(batch)) {
        for (const RecordedTick& tick : batch) {
            window.add(tick);
        }
    }
    // Asked for after next() has returned false, when all the batches have been taken.
    const RecordingSummary summary = reading.summary();
    // Without a tick the window is dropped before it was ever shown, and the caller gets a null
    // window with the reason in `error`. Skipped rows beside at least one good tick are no
    // failure; showIssues() reports them.
    if (window.m_ticks.count() == 0) {
        opened.error = nothingToShow(path, summary);
        opened.window.reset();
        return opened;
    }
    // Gaps among the first ticks are judged here, so this comes after the last add() and before
    // the charts are drawn.
    window.m_ticks.finish();
    // The charts follow from the start: their first draw shows the whole recording.
    for (ReviewChart* chart : window.m_charts) {
        chart->measuredSeries().squeeze();
    }
    // The summary is local to this function; the window keeps its own copy of what is needed
    // later.
    window.m_facts = summary.facts;
    window.showIssues(summary);
    return opened;
}

// A line that holds no measurement at this tick is a NaN: a gap in the line, never a point.
void ReviewWindow::add(const RecordedTick& tick) {
    // Taken before the tick is added, the count is the new tick's number: 0 for the first.
    const int index = m_ticks.count();
    // Must come first: measured() below reads the flags this call stores.
    m_ticks.add(tick);
    for (int line = 0; line < kLineCount; ++line) {
        const double level =
            m_ticks.measured(index, line) ? tick.levels[line] : std::numeric_limits<double>::quiet_NaN();
        // A value is added for every tick, NaN included. Skipping one would move all later levels
        // of the line to the wrong tick.
        m_charts[static_cast<std::size_t>(line)]->measuredSeries().Add(level, tick.sample);
    }
    // Follows the store and the series, so a tick counted in a block can also be looked up singly
    // by sum().
    m_summary->add(tick);
    // Every status is passed on in tick order, not just the lost ones; issueCounts() reads the
    // number of stretches from it.
    m_portLost.add(tick.status);
}

void ReviewWindow::showIssues(const RecordingSummary& summary) {
    QStringList sentences;
    int skipped = 0;
    if (const RecordingIssue* first = firstOf(summary, RecordingIssue::Kind::SkippedRow, skipped)) {
        sentences.append(
            review_texts::kSkippedRows.arg(skipped).arg(first->line).arg(recordingIssueReason(*first)));
    }
    int clockSteps = 0;
    if (const RecordingIssue* first = firstOf(summary, RecordingIssue::Kind::ClockBack, clockSteps)) {
        sentences.append(clockWentBack(*first, clockSteps));
    }
    // The label and the button stay hidden and m_rowIssues stays empty, so issueCounts() gives 0
    // for both kinds.
    if (sentences.isEmpty()) {
        return;
    }
    m_issues->setText(sentences.join(QLatin1Char('\n')));
    m_issues->show();
    // Copies, because the summary does not outlive open(). Only the two kinds worded above are
    // kept, for the full list and for issueCounts().
    for (const RecordingIssue& issue : summary.issues) {
        if (issue.kind() == RecordingIssue::Kind::SkippedRow ||
            issue.kind() == RecordingIssue::Kind::ClockBack) {
            m_rowIssues.push_back(issue);
        }
    }
    m_allIssues->show();
}

void ReviewWindow::showAllIssues() {
    // Each click makes a new dialog, which does not block the window. It is deleted when closed,
    // or with the window as its parent.
    auto* list = new ReviewIssues(windowTitle(), m_rowIssues, this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
}

// Once, however often the clock went back: the first place, from which time to which, and what the time
// axis does about it.
QString ReviewWindow::clockWentBack(const RecordingIssue& first, int count) const {
    // front() needs at least one shift, so this is called only when a clock step was reported. The
    // index is the first tick after the step: with 500, the times shown are those of ticks 499 and
    // 500, as recorded and not as shifted on the axis.
    const int after = m_ticks.shifts().front().index;
    const QString where = review_texts::kClockBackAt.arg(first.line)
                              .arg(recordedTimeText(m_ticks, after - 1), recordedTimeText(m_ticks, after));
    const QString steps = count == 1 ? review_texts::kClockBackOnce.arg(where)
                                     : review_texts::kClockBackMany.arg(count).arg(where);
    return steps + review_texts::kClockBackAxis;
}

// The picture is proposed beside the recording, named after it and the line.
void ReviewWindow::savePng(int line) {
    // `this->` is needed: the new variable already hides the member function of the same name in
    // its own initializer.
    ReviewChart* chart = this->chart(line);
    saveBeside(FileChoice::SaveChartPng, QStringLiteral("-line%1").arg(line + 1),
               [chart](QIODevice& out) { return writeTrendPng(*chart, out); });
}

void ReviewWindow::saveReport() {
    saveBeside(FileChoice::SaveReportPdf, QStringLiteral("-report"),
               [this](QIODevice& out) { return writeTestReport(*this, out); });
}

// The file is proposed beside the recording, named after it; the label says where it went or why not.
void ReviewWindow::saveBeside(FileChoice choice, const QString& nameSuffix,
                              const std::function<bool(QIODevice&)>& write) {
    const QFileInfo recording(m_path);
    FileRequest request;
    request.choice = choice;
    request.folder = recording.absolutePath();
    request.proposedName = recording.completeBaseName() + nameSuffix + savedExtension(choice);
    const QString name = chooseFile(m_chooseFile, this, request);
    // No name means no file was chosen: nothing is written, and the label keeps what it said about
    // the previous save.
    if (name.isEmpty()) {
        return;
    }
    QString error;
    // The condition runs first, so `error` is already filled in when the second text uses it.
    m_saved->setText(writeWholeFile(name, write, error) ? review_texts::kSaved.arg(shownPath(name))
                                                        : review_texts::kNotSaved.arg(shownPath(name), error));
    m_saved->show();
}

ReviewWindow::IssueCounts ReviewWindow::issueCounts() const {
    IssueCounts counts;
    // Skipped rows and clock steps are counted from the kept issues, while the stretches without a
    // link come from the statuses of the ticks.
    for (const RecordingIssue& issue : m_rowIssues) {
        counts.skippedRows += issue.kind() == RecordingIssue::Kind::SkippedRow ? 1 : 0;
        counts.clockSteps += issue.kind() == RecordingIssue::Kind::ClockBack ? 1 : 0;
    }
    counts.portLostStretches = m_portLost.count();
    return counts;
}

std::size_t ReviewWindow::memoryBytes() const {
    // Adds up the tick store and both series of each chart, the parts that hold the recording's
    // points; widgets are not counted.
    std::size_t bytes = m_ticks.memoryBytes();
    for (const ReviewChart* chart : m_charts) {
        bytes += chart->measuredSeries().memoryBytes() + chart->calibrationSeries().memoryBytes();
    }
    return bytes;
}

bool showRecording(const QString& path, QWidget* parent, FileChooser chooseFile,
                   RecordingReadAside* reading) {
    ReviewWindow::Opened opened = ReviewWindow::open(path, std::move(chooseFile), reading);
    if (!opened.window) {
        // Also for a terminal: `--view` may have been typed there.
        qCWarning(lcReview).noquote() << opened.error;
        QMessageBox::warning(parent, review_texts::kMessageTitle, opened.error);
        return false;
    }
    // Ownership passes to the window itself, which is deleted on close. Left in `opened`, it would
    // be destroyed when this function returns.
    opened.window.release()->show();
    return true;
}
