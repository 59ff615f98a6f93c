#include "test_recorder.h"

#include <QFileInfo>

#include "open_file_name.h"
#include "synced_write.h"
#include "system_error.h"

namespace zorvik {
namespace {

// Unbuffered: each row goes to the kernel as it is written, never half of it left in Qt's buffer.
constexpr QIODevice::OpenMode kRecordingMode = QIODevice::Append | QIODevice::Unbuffered;

}  // namespace

TestRecorder::TestRecorder(QString folder, const QDateTime& start, TestFacts facts, DiskSync sync)
    : m_folder(std::move(folder)),
      m_name{QStringLiteral("test"), start.toUTC(), QString(), QStringLiteral(".csv")},
      m_facts(std::move(facts)),
      m_sync(std::move(sync)) {}

TestRecorder::TestRecorder(QString path, DiskSync sync)
    : m_exactPath(std::move(path)), m_sync(std::move(sync)) {}

TestRecorder::~TestRecorder() {
    closeFile();
}

// NewOnly leaves any file already there untouched, also one that another program creates meanwhile.
FileError TestRecorder::create() {
    if (m_exactPath.isEmpty()) {
        if (const FileError error = createDatedFile(m_file, m_folder, m_name, kRecordingMode)) {
            return error;
        }
    } else {
        m_file.setFileName(m_exactPath);
        clearSystemError();
        if (!m_file.open(kRecordingMode | QIODevice::NewOnly)) {
            const int openError = lastSystemError();
            return QFileInfo::exists(m_exactPath)
                       ? FileError{FileError::Kind::FileExists, m_exactPath, 0}
                       : FileError{FileError::Kind::CreateFile, m_exactPath, openError};
        }
    }
    m_path = m_file.fileName();
    m_fileStarted = false;
    return {};
}

RecordingWrite TestRecorder::append(const RecordedTick& tick, const UnitReturn* back) {
    if (m_stopped) {
        return {RecordingWrite::Outcome::Stopped, {}};
    }
    FileError lost;
    if (m_file.isOpen() && !stillHasItsName(m_file)) {
        lost = {FileError::Kind::FileRemoved, m_file.fileName(), 0};
        m_file.close();
    }
    if (!m_file.isOpen()) {
        if (const FileError error = create()) {
            return fail(error);
        }
    }
    // A file's first row carries the test's facts, even when it is also a return.
    const std::string row = !m_fileStarted
                                ? std::string(kRecordingHeader) + '\n' + formatRecordingRow(tick, &m_facts)
                            : back ? formatRecordingRow(tick, *back)
                                   : formatRecordingRow(tick);
    if (const FileError error = writeRow(row)) {
        return fail(error);
    }
    m_fileStarted = true;
    if (lost) {
        return {RecordingWrite::Outcome::InNewFile, lost};
    }
    return {};
}

FileError TestRecorder::writeRow(const std::string& row) {
    if (const int error = writeSynced(m_file, row, m_sync)) {
        return {FileError::Kind::Write, m_file.fileName(), error};
    }
    return {};
}

RecordingWrite TestRecorder::fail(const FileError& error) {
    m_stopped = true;
    closeFile();
    return {RecordingWrite::Outcome::Failed, error};
}

// A file without its first row would be an empty recording; it goes, unless its name has been given
// to another file meanwhile.
void TestRecorder::closeFile() {
    if (m_file.isOpen() && !m_fileStarted && stillHasItsName(m_file)) {
        m_file.remove();
        m_path.clear();
    }
    m_file.close();
}

}  // namespace zorvik
