#include <QDateTime>

#include "file_error_text.h"
#include "log_texts.h"
#include "trend_series.h"
#include "unit1.h"

using namespace zorvik;

// Every tick of a continuous test goes to that test's recording as it happens; the recording is silent
// while it works and says once when it cannot be written, or when its file went and a new one took over.

TestFacts TForm1::testFacts() const {
    return factsOfTest(m_unit.port(), m_heldByUnit);
}

void TForm1::recordTick(const RecordedTick& tick, const UnitReturn* back) {
    m_ticks.push_back(tick);
    if (!m_recorder) {
        m_recorder = std::make_unique<TestRecorder>(recordingsFolder(), QDateTime::currentDateTime(),
                                                    testFacts(), m_options.syncRecording);
    }
    const RecordingWrite written = m_recorder->append(tick, back);
    if (written.error) {
        log(log_texts::kRecordingError.arg(fileErrorText(written.error)));
    }
}

void TForm1::endRecording() {
    m_recorder.reset();
}

// The ticks behind a chart's points: the chart may have been cleared since the program started.
std::vector<RecordedTick> TForm1::ticksOf(const TrendChart& chart) const {
    const TrendSeries& series = chart.measuredSeries();
    std::vector<RecordedTick> ticks;
    ticks.reserve(static_cast<std::size_t>(series.count()));
    for (int i = 0; i < series.count(); ++i) {
        const auto label = static_cast<std::size_t>(series.label(i));
        if (label < m_ticks.size()) {
            ticks.push_back(m_ticks[label]);
        }
    }
    return ticks;
}
