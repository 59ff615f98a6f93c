#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include "dated_file.h"
#include "file_error.h"
#include "recording_format.h"
#include "sync_to_disk.h"

namespace zorvik {

// How appending a tick went.
struct RecordingWrite {
    enum class Outcome {
        Written,    // the row is on the disk
        Failed,     // this append failed; the recorder gives up
        Stopped,    // an earlier append failed: nothing was tried
        InNewFile,  // the file had lost its name (the error names it); the row is on the disk in a new one
    };
    Outcome outcome = Outcome::Written;
    // For InNewFile and Failed: what went wrong.
    FileError error;
};

// Writes one continuous test to a file of its own, a tick at a time. Each row is on the disk (written and
// synced) before append() returns, so a crash or a pulled plug loses at most the row being written.
// Every file starts with the header and the test's facts on its first row; a file that could not take
// them is removed again, so that no empty recording is left behind. A file that loses its name mid-test
// (deleted, its folder removed or moved) is said once and the test goes on in a new file; any other
// failure is said once, after which the recorder stops trying and the test goes on unrecorded.
class TestRecorder {
public:
    // Records in `folder`, made when missing, in a file named for the test's start in UTC
    // ("test-2026-12-14_11-00-05Z.csv"), so that names sort as the tests ran whatever the time zone.
    // The file appears with the first tick: a test with no tick leaves no file. Each row is put on the disk
    // with `sync`.
    TestRecorder(QString folder, const QDateTime& start, TestFacts facts, DiskSync sync = syncToDisk);
    // Records into exactly `path`, which must not exist yet; create() makes it before the test starts,
    // so that a name that cannot be used is known before anything is measured. The facts follow with
    // setFacts(), before the first tick.
    explicit TestRecorder(QString path, DiskSync sync = syncToDisk);
    ~TestRecorder();
    TestRecorder(const TestRecorder&) = delete;
    TestRecorder& operator=(const TestRecorder&) = delete;

    // Creates the file now rather than with the first tick.
    FileError create();
    void setFacts(TestFacts facts) { m_facts = std::move(facts); }

    // `back`: the tick is the first after the unit came back, and its row's note says so.
    RecordingWrite append(const RecordedTick& tick, const UnitReturn* back = nullptr);
    // Empty until a file was created, and again once a file without rows was removed.
    QString filePath() const { return m_path; }

private:
    FileError writeRow(const std::string& row);
    RecordingWrite fail(const FileError& error);
    void closeFile();

    QString m_folder;
    DatedName m_name;
    // Set for a recorder into one given path: the only name to use.
    QString m_exactPath;
    TestFacts m_facts;
    DiskSync m_sync;
    QFile m_file;
    QString m_path;
    // Whether the open file holds its header and first row.
    bool m_fileStarted = false;
    bool m_stopped = false;
};

}  // namespace zorvik
