#include "recording_read_aside.h"

#include <QFile>

#include "file_kind.h"

namespace zorvik {
namespace {

// Small enough to stay in the caches between the two threads, large enough that handing over is rare.
constexpr std::size_t kBatchTicks = 4096;
// A quarter of a 10^6-tick recording (10 MB): what the thread reads while the program starts.
constexpr std::size_t kBatchesAhead = 64;

// What the rows' length is judged from: a few thousand rows of a long recording.
constexpr qint64 kSampledBytes = 256 * 1024;
// Rows differ by a few digits at most; a guess a little high saves the vectors growing at the end.
constexpr double kRowAllowance = 1.02;
constexpr std::size_t kRowsToSpare = 16;

// About the rows after the header, from the file's size and its first rows' length: counting every line
// first would cost a pass over the whole file before its first row is read. Exact for a file that fits
// in the sample.
std::size_t estimatedRows(const QString& path) {
    QFile file(path);
    if (fileKindOf(path) != FileKind::Regular || !file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray head = file.read(kSampledBytes);
    const qsizetype headerEnd = head.indexOf('\n');
    if (headerEnd < 0) {
        return 0;
    }
    const auto sampledRows = static_cast<std::size_t>(head.count('\n') - 1);
    if (file.size() <= head.size()) {
        return sampledRows + (head.endsWith('\n') ? 0 : 1);
    }
    if (sampledRows == 0) {
        return kRowsToSpare;
    }
    const double rowBytes = static_cast<double>(head.lastIndexOf('\n') - headerEnd) / sampledRows;
    const double rows = static_cast<double>(file.size() - headerEnd - 1) / rowBytes;
    return static_cast<std::size_t>(rows * kRowAllowance) + kRowsToSpare;
}

}  // namespace

RecordingReadAside::RecordingReadAside(const QString& path) : m_path(path) {
    m_reading = std::async(std::launch::async, [this, path] { return read(path); });
}

RecordingReadAside::~RecordingReadAside() {
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
    if (m_reading.valid()) {
        m_reading.wait();
    }
}

std::size_t RecordingReadAside::expectedRows() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_expectedRows || m_done; });
    return m_expectedRows.value_or(0);
}

bool RecordingReadAside::next(std::vector<RecordedTick>& batch) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_full.empty() || m_done; });
    if (m_full.empty()) {
        return false;
    }
    if (batch.capacity() > 0) {
        batch.clear();
        m_empty.push_back(std::move(batch));
    }
    batch = std::move(m_full.front());
    m_full.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return true;
}

RecordingSummary RecordingReadAside::summary() {
    return m_reading.get();
}

RecordingSummary RecordingReadAside::read(const QString& path) {
    // Also when reading throws: the caller must not wait for batches that never come.
    struct Finish {
        RecordingReadAside& aside;
        ~Finish() { aside.finishHandingOver(); }
    } finish{*this};
    setExpectedRows(estimatedRows(path));
    std::vector<RecordedTick> filling;
    filling.reserve(kBatchTicks);
    RecordingSummary summary = readRecordingFile(path, [this, &filling](const RecordedTick& tick) {
        filling.push_back(tick);
        if (filling.size() == kBatchTicks) {
            hand(filling);
        }
    });
    if (!filling.empty()) {
        hand(filling);
    }
    return summary;
}

void RecordingReadAside::setExpectedRows(std::size_t rows) {
    {
        const std::lock_guard lock(m_mutex);
        m_expectedRows = rows;
    }
    m_changed.notify_all();
}

// Waits while the caller is the batches behind, then takes back an emptied batch to fill next.
void RecordingReadAside::hand(std::vector<RecordedTick>& filled) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_full.size() < kBatchesAhead || m_abandoned; });
    if (m_abandoned) {
        filled.clear();
        return;
    }
    m_full.push_back(std::move(filled));
    if (m_empty.empty()) {
        filled = {};
        filled.reserve(kBatchTicks);
    } else {
        filled = std::move(m_empty.back());
        m_empty.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void RecordingReadAside::finishHandingOver() {
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

}  // namespace zorvik
