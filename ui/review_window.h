#pragma once

#include <QWidget>
#include <functional>
#include <array>
#include <memory>

#include "file_choice.h"
#include "recording_reader.h"
#include "recording_stats.h"
#include "review_ticks.h"

class QIODevice;
class QLabel;
class QPushButton;
class ReviewChart;
class ReviewLegend;
class ReviewSummary;
namespace zorvik {
class RecordingReadAside;
}

// One recorded test, opened from its file and shown as the live window shows a test: a chart per line,
// here against clock time. It never touches a port.
class ReviewWindow : public QWidget {
    Q_OBJECT
public:
    struct Opened {
        // None when the file holds no tick to show; `error` says why.
        std::unique_ptr<ReviewWindow> window;
        QString error;
    };
    // Reads the file, or takes its rows from `reading` when that is already under way; the file dialogs go
    // through `chooseFile` when given (tests).
    static Opened open(const QString& path, FileChooser chooseFile = {},
                       zorvik::RecordingReadAside* reading = nullptr);
    ~ReviewWindow() override;

    ReviewChart* chart(int line) const { return m_charts[static_cast<std::size_t>(line)]; }
    const ReviewTicks& ticks() const { return m_ticks; }
    // What the file's bad rows cost, and where the clock went back, under the charts; hidden when neither.
    QLabel* issuesLabel() const { return m_issues; }
    // Opens the list of every skipped row and every place the clock went back; shown with the label.
    QPushButton* allIssuesButton() const { return m_allIssues; }
    // The figures of what the charts show.
    ReviewSummary* summary() const { return m_summary; }
    // What the charts draw, named.
    ReviewLegend* legend() const { return m_legend; }
    // The point under the pointer.
    QLabel* readoutLabel() const { return m_readout; }
    // Where the last picture went, or why it did not; hidden before the first.
    QLabel* savedLabel() const { return m_saved; }

    const QString& path() const { return m_path; }
    // From the first row's note; none when it held no facts.
    const std::optional<zorvik::TestFacts>& facts() const { return m_facts; }
    // What went wrong over the whole file.
    struct IssueCounts {
        int skippedRows = 0;
        int clockSteps = 0;
        std::int64_t portLostStretches = 0;
    };
    IssueCounts issueCounts() const;

    // Bytes the recording takes in memory: the ticks' side data and every chart's series.
    std::size_t memoryBytes() const;

private:
    ReviewWindow(const QString& path, FileChooser chooseFile);

    void add(const zorvik::RecordedTick& tick);
    void showIssues(const zorvik::RecordingSummary& summary);
    QString clockWentBack(const zorvik::RecordingIssue& first, int count) const;
    void savePng(int line);
    void saveReport();
    void saveBeside(FileChoice choice, const QString& nameSuffix, const std::function<bool(QIODevice&)>& write);
    void showAllIssues();

    QString m_path;
    std::optional<zorvik::TestFacts> m_facts;
    zorvik::PortLostStretches m_portLost;
    FileChooser m_chooseFile;
    ReviewTicks m_ticks;
    std::array<ReviewChart*, zorvik::kLineCount> m_charts{};
    ReviewLegend* m_legend = nullptr;
    QLabel* m_readout = nullptr;
    QLabel* m_issues = nullptr;
    QLabel* m_saved = nullptr;
    QPushButton* m_allIssues = nullptr;
    ReviewSummary* m_summary = nullptr;
    // The skipped rows and the places the clock went back, for the list.
    std::vector<zorvik::RecordingIssue> m_rowIssues;
};

// Opens the recording in a window of its own, deleted when closed, or says in a message box (and on stderr)
// why not and returns false.
bool showRecording(const QString& path, QWidget* parent = nullptr, FileChooser chooseFile = {},
                   zorvik::RecordingReadAside* reading = nullptr);
