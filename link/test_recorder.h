#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>

#include "recording_format.h"

namespace zorvik {

// How appending a tick went.
struct RecordingWrite {
    enum class Outcome {
        Written,  // the row is on the disk
        Failed,   // this append failed; the recorder gives up
        Stopped,  // an earlier append failed: nothing was tried
    };
    Outcome outcome = Outcome::Written;
    // For Failed: what went wrong, naming the file or the folder.
    QString error;
};

// "test-2026-12-14_12-00-05.csv" for the test's local start time, "test-2026-12-14_12-00-05-2.csv" for
// the second attempt at a free name: nothing Windows forbids in a file name.
QString recordingFileName(const QDateTime& start, int attempt);

// Writes one continuous test to its own file in `folder`, a tick at a time. Each row is on the disk
// (written and synced) before append() returns, so a crash or a pulled plug loses at most the
// row being written. The file appears with the first tick: a test with no tick leaves no file. The first
// failure is reported once; after it the recorder stops trying, and the test goes on unrecorded.
class TestRecorder {
public:
    TestRecorder(QString folder, QDateTime start, TestFacts facts);
    // Records into exactly `path`, which must not exist yet.
    static std::unique_ptr<TestRecorder> toFile(const QString& path, TestFacts facts);

    RecordingWrite append(const RecordedTick& tick);
    // Empty until the first tick created the file.
    QString filePath() const { return m_path; }

private:
    QString createFile();
    RecordingWrite fail(const QString& error);

    QString m_folder;
    QDateTime m_start;
    TestFacts m_facts;
    QFile m_file;
    QString m_path;
    // Set by toFile(): the one name to use.
    QString m_exactPath;
    bool m_stopped = false;
};

}  // namespace zorvik
