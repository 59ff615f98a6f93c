#pragma once

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "recording_reader.h"

namespace zorvik {

// Reads a recording file on a thread of its own, so that the caller can build its window meanwhile, and
// hands the good rows over in batches, in the order of the file. The batches go round between the two
// threads: a recording of millions of rows is never held twice.
class RecordingReadAside {
public:
    explicit RecordingReadAside(const QString& path);
    // Waits for the reading thread; batches not taken by then are dropped.
    ~RecordingReadAside();
    RecordingReadAside(const RecordingReadAside&) = delete;
    RecordingReadAside& operator=(const RecordingReadAside&) = delete;

    const QString& path() const { return m_path; }
    // About the rows the file holds, judged before they are read, to reserve room for them.
    std::size_t expectedRows();
    // The next batch in `batch`, whose old rows are dropped; false once every row has been handed over.
    bool next(std::vector<RecordedTick>& batch);
    // What the reader found; after next() has returned false. Rethrows what stopped the reading thread.
    RecordingSummary summary();

private:
    RecordingSummary read(const QString& path);
    void setExpectedRows(std::size_t rows);
    void hand(std::vector<RecordedTick>& filled);
    void finishHandingOver();

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::size_t> m_expectedRows;
    std::deque<std::vector<RecordedTick>> m_full;
    std::vector<std::vector<RecordedTick>> m_empty;
    bool m_done = false;
    bool m_abandoned = false;
    // Last: the thread starts once everything above is built.
    std::future<RecordingSummary> m_reading;
};

}  // namespace zorvik
