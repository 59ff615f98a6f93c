/*
 * Reads a recording into a window of charts with a table of figures, and either shows it or tells
 * why there is nothing to show. Opening builds the window first, passes each tick to the tick
 * store, the charts' series and the summary, and drops the window again if no tick came. The tick
 * store is shared: charts and summary refer to it, so it must be filled before them at each tick
 * and must outlive the charts. Remarks about skipped rows and clock steps are put together after
 * reading, since their text looks up times in the filled store.
 */
#include "review_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "recording_read_aside.h"
#include "review_chart.h"
#include "review_issues.h"
#include "review_legend.h"
#include "review_summary.h"
#include "shared_time_axis.h"
#include "trend_export.h"
#include "whole_file.h"

using namespace zorvik;

// Warnings and above are on by default, so the message showRecording logs on failure gets through.
Q_LOGGING_CATEGORY(lcReview, "zorvik.review", QtWarningMsg)

namespace {

const QSize kWindowSize(1000, 720);
constexpr int kChartColumns = 2;

// The first issue of the kind, and how many there are.
const RecordingIssue* firstOf(const RecordingSummary& summary, RecordingIssue::Kind kind, int& count) {
    // The result points into summary.issues, so it holds only while the summary lives and that
    // list is unchanged. It is null exactly when the count is 0.
    const RecordingIssue* first = nullptr;
    count = 0;
    for (const RecordingIssue& issue : summary.issues) {
        if (issue.kind == kind) {
            first = first ? first : &issue;
            ++count;
        }
    }
    return first;
}

// What the path names when it is no file to read.
QString kindWords(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return QStringLiteral("нет такого файла");
        case FileKind::Folder:
            return QStringLiteral("это папка, а не файл");
        case FileKind::Pipe:
            return QStringLiteral("это канал (FIFO), а не обычный файл");
        case FileKind::Socket:
            return QStringLiteral("это сокет, а не обычный файл");
        // Regular and Unknown never come here from nothingToShow, which filters them out first;
        // they are listed to keep the switch complete.
        case FileKind::Device:
        case FileKind::Regular:
        case FileKind::Unknown:
            break;
    }
    return QStringLiteral("это устройство, а не обычный файл");
}

// Why a file opens no window: the path names no file to read, the file is no recording at all, or none
// of its rows could be read.
QString nothingToShow(const QString& path, const RecordingSummary& summary) {
    // An Unknown kind is not refused here: it falls through to what the reader reported about the
    // content.
    if (summary.file != FileKind::Regular && summary.file != FileKind::Unknown) {
        // Both texts go in with one call, so a path that itself contains %2 is not taken for a
        // place marker.
        return QStringLiteral("Запись «%1» не открыта: %2.")
            .arg(QDir::toNativeSeparators(path), kindWords(summary.file));
    }
    const QString name = QFileInfo(path).fileName();
    if (!summary.issues.empty() && summary.issues.front().kind == RecordingIssue::Kind::File) {
        return QStringLiteral("Файл «%1» не является записью теста: %2.")
            .arg(name, summary.issues.front().reason);
    }
    int skipped = 0;
    if (const RecordingIssue* first = firstOf(summary, RecordingIssue::Kind::SkippedRow, skipped)) {
        return QStringLiteral(
                   "В записи «%1» нет ни одной годной строки: пропущено строк: %2, первая — строка %3: %4.")
            .arg(name)
            .arg(skipped)
            .arg(first->line)
            .arg(first->reason);
    }
    // Reached when the file was accepted and no row was skipped, yet no tick came.
    return QStringLiteral("В записи «%1» нет ни одного измерения.").arg(name);
}

}  // namespace

ReviewWindow::ReviewWindow(const QString& path, FileChooser chooseFile)
    : m_path(path), m_chooseFile(std::move(chooseFile)) {
    // The window deletes itself on closing, so it must live on the heap and no smart pointer may
    // still own it once it is shown.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Запись теста — %1").arg(QFileInfo(path).fileName()));
    resize(kWindowSize);

    auto* charts = new QGridLayout;
    auto* axis = new SharedTimeAxis(this);
    for (int line = 0; line < kLineCount; ++line) {
        auto* chart = new ReviewChart(m_ticks, line, this);
        chart->setTitle(QStringLiteral("Линия%1").arg(line + 1));
        charts->addWidget(chart, line / kChartColumns, line % kChartColumns);
        axis->add(chart);
        // The readout label is created further down; the lambda looks up m_readout when the signal
        // comes, so it only has to exist by then.
        connect(chart, &ReviewChart::readoutChanged, this,
                [this](const QString& text) { m_readout->setText(text); });
        connect(chart, &TrendChart::savePngRequested, this, [this, line] { savePng(line); });
        m_charts[static_cast<std::size_t>(line)] = chart;
    }
    // Needs the charts made above. The summary keeps these pointers, and the series they point to
    // belong to the charts.
    ReviewSummary::Levels levels{};
    for (int line = 0; line < kLineCount; ++line) {
        levels[static_cast<std::size_t>(line)] = &m_charts[static_cast<std::size_t>(line)]->measuredSeries();
    }
    m_summary = new ReviewSummary(m_ticks, levels, this);
    // The four charts share one range: the first one's is what is visible.
    connect(m_charts.front()->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), m_summary,
            [this](const QCPRange& range) { m_summary->showBetween(range.lower, range.upper); });
    m_legend = new ReviewLegend(*m_charts.front(), this);
    m_readout =
        new QLabel(QStringLiteral("Наведите указатель на график: время, уровень и состояние точки."), this);
    m_issues = new QLabel(this);
    m_issues->setWordWrap(true);
    m_issues->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A child hidden explicitly stays hidden when the window is shown, so this label and the
    // button appear only once showIssues shows them, and the saved label only after an attempt to
    // save.
    m_issues->hide();
    m_saved = new QLabel(this);
    m_saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_saved->hide();
    m_allIssues = new QPushButton(QStringLiteral("Все замечания…"), this);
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
}

// The charts read the ticks: they go first.
ReviewWindow::~ReviewWindow() {
    // Left to QWidget's destructor, the child charts would go only after this class's members,
    // m_ticks among them, were destroyed. Deleting a child also takes it off its parent's list, so
    // it is not deleted twice.
    for (ReviewChart*& chart : m_charts) {
        delete chart;
        chart = nullptr;
    }
}

ReviewWindow::Opened ReviewWindow::open(const QString& path, FileChooser chooseFile,
                                        RecordingReadAside* readingAlready) {
    // Stays empty when the caller hands in a reader; otherwise the reader made in it lives until
    // this function returns, so the reference is valid throughout.
    std::optional<RecordingReadAside> own;
    RecordingReadAside& reading = readingAlready ? *readingAlready : own.emplace(path);
    Opened opened;
    // The constructor is private, so std::make_unique could not call it.
    opened.window.reset(new ReviewWindow(path, std::move(chooseFile)));
    ReviewWindow& window = *opened.window;
    // Room for about the file's rows; much left over, as when rows are skipped, is given back below.
    const int expectedTicks = static_cast<int>(std::min<std::size_t>(reading.expectedRows(), INT_MAX));
    // The row count was capped at INT_MAX before the cast, as ticks are counted in int. It only
    // sets room aside; the number of ticks comes from what is added.
    window.m_ticks.reserve(expectedTicks);
    for (ReviewChart* chart : window.m_charts) {
        chart->measuredSeries().reserve(expectedTicks);
    }
    std::vector<RecordedTick> batch;
    // One vector serves all batches, and next() returning false ends the reading.
    while (reading.next(batch)) {
        for (const RecordedTick& tick : batch) {
            window.add(tick);
        }
    }
    const RecordingSummary summary = reading.summary();
    // Judged by the ticks, not by the issues: a recording with skipped rows still opens if a
    // single tick was read.
    if (window.m_ticks.count() == 0) {
        opened.error = nothingToShow(path, summary);
        opened.window.reset();
        return opened;
    }
    // Must follow the last add, because it settles the gaps and gives back spare room.
    window.m_ticks.finish();
    // The charts follow from the start: their first draw shows the whole recording.
    for (ReviewChart* chart : window.m_charts) {
        chart->measuredSeries().squeeze();
    }
    // Comes after the ticks are in: the sentence about the clock reads its times from m_ticks.
    window.showIssues(summary);
    return opened;
}

// A line that holds no measurement at this tick is a NaN: a gap in the line, never a point.
void ReviewWindow::add(const RecordedTick& tick) {
    // Taken before adding, the count is the index the new tick will get. The store must take the
    // tick first, as measured() below reads the flags it writes.
    const int index = m_ticks.count();
    m_ticks.add(tick);
    for (int line = 0; line < kLineCount; ++line) {
        // For a line over the limit, tick.levels holds the unit's word, which must not be drawn as
        // a level.
        const double level =
            m_ticks.measured(index, line) ? tick.levels[line] : std::numeric_limits<double>::quiet_NaN();
        m_charts[static_cast<std::size_t>(line)]->measuredSeries().Add(level, tick.sample);
    }
    // The summary expects a tick that the store already holds, so it comes after m_ticks.add.
    m_summary->add(tick);
}

void ReviewWindow::showIssues(const RecordingSummary& summary) {
    QStringList sentences;
    int skipped = 0;
    if (const RecordingIssue* first = firstOf(summary, RecordingIssue::Kind::SkippedRow, skipped)) {
        sentences.append(QStringLiteral("Пропущено строк: %1, первая — строка %2: %3")
                             .arg(skipped)
                             .arg(first->line)
                             .arg(first->reason));
    }
    int clockSteps = 0;
    if (const RecordingIssue* first = firstOf(summary, RecordingIssue::Kind::ClockBack, clockSteps)) {
        sentences.append(clockWentBack(*first, clockSteps));
    }
    // With nothing to tell, the label and the button stay hidden and the list stays empty.
    if (sentences.isEmpty()) {
        return;
    }
    m_issues->setText(sentences.join(QLatin1Char('\n')));
    m_issues->show();
    // Copied, because the summary is a local of open() while the list may be asked for at any time
    // while the window lives. Issues of other kinds are left out.
    for (const RecordingIssue& issue : summary.issues) {
        if (issue.kind == RecordingIssue::Kind::SkippedRow || issue.kind == RecordingIssue::Kind::ClockBack) {
            m_rowIssues.push_back(issue);
        }
    }
    m_allIssues->show();
}

void ReviewWindow::showAllIssues() {
    // Each click makes a new list, which deletes itself when closed, so no pointer to it is kept.
    auto* list = new ReviewIssues(windowTitle(), m_rowIssues, this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
}

// Once, however often the clock went back: the first place, from which time to which, and what the time
// axis does about it.
QString ReviewWindow::clockWentBack(const RecordingIssue& first, int count) const {
    // Needs at least one shift; showIssues calls this only when the reader reported a clock step.
    // A shift's index is the first tick after the step and never 0, so the tick before it exists.
    const int after = m_ticks.shifts().front().index;
    const QString where = QStringLiteral("строка %1, с %2 на %3")
                              .arg(first.line)
                              .arg(recordedTimeText(m_ticks, after - 1), recordedTimeText(m_ticks, after));
    const QString steps =
        count == 1 ? QStringLiteral("Часы ушли назад: %1.").arg(where)
                   : QStringLiteral("Часы уходили назад (мест: %1), первое — %2.").arg(count).arg(where);
    return steps + QStringLiteral(
                       " Строки показаны в порядке файла: после такого места точки сдвинуты по оси "
                       "времени вперёд, чтобы она не шла назад; под указателем — записанное время.");
}

// The picture is proposed beside the recording, named after it and the line.
void ReviewWindow::savePng(int line) {
    const QFileInfo recording(m_path);
    FileRequest request;
    request.choice = FileChoice::SaveChartPng;
    request.folder = recording.absolutePath();
    request.proposedName =
        QStringLiteral("%1-line%2%3")
            .arg(recording.completeBaseName(), QString::number(line + 1), savedExtension(request.choice));
    const QString name = chooseFile(m_chooseFile, this, request);
    // No name means nothing was chosen; the label keeps telling of the previous picture.
    if (name.isEmpty()) {
        return;
    }
    ReviewChart* chart = this->chart(line);
    QString error;
    // The write is the condition, so it has finished and filled in the error before the text of
    // either branch is built.
    m_saved->setText(writeWholeFile(
                         name, [chart](QIODevice& out) { return writeTrendPng(*chart, out); }, error)
                         ? QStringLiteral("Сохранено: %1").arg(shownPath(name))
                         : QStringLiteral("Не сохранено: %1: %2").arg(shownPath(name), error));
    m_saved->show();
}

std::size_t ReviewWindow::memoryBytes() const {
    std::size_t bytes = m_ticks.memoryBytes();
    // Both series of each chart count, the measured levels and the calibration values; the widgets
    // themselves do not.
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
        // Blocks until the user dismisses it. The parent serves only this box; the review window
        // itself gets none.
        QMessageBox::warning(parent, QStringLiteral("Запись теста"), opened.error);
        return false;
    }
    // Ownership passes from the pointer to the delete-on-close attribute; without the release, the
    // window would be destroyed as this function returns.
    opened.window.release()->show();
    return true;
}
