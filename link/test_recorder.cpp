#include "test_recorder.h"

#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace zorvik {
namespace {

// Far more tests than can start within one second; past it something else is wrong with the folder.
constexpr int kMaxNameAttempts = 1000;

}  // namespace

QString recordingFileName(const QDateTime& start, int attempt) {
    const QString stamp = start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString suffix = attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString();
    return QStringLiteral("test-%1%2.csv").arg(stamp, suffix);
}

TestRecorder::TestRecorder(QString folder, QDateTime start, TestFacts facts)
    : m_folder(std::move(folder)), m_start(std::move(start)), m_facts(std::move(facts)) {}

RecordingWrite TestRecorder::append(const RecordedTick& tick) {
    if (m_stopped) {
        return {RecordingWrite::Outcome::Stopped, {}};
    }
    std::string row;
    if (!m_file.isOpen()) {
        if (const QString error = createFile(); !error.isEmpty()) {
            return fail(error);
        }
        row = std::string(kRecordingHeader) + '\n' + formatRecordingRow(tick, &m_facts);
    } else {
        row = formatRecordingRow(tick);
    }
    // The file is unbuffered: each write goes to the kernel at once. A write cut short by a full disk is
    // taken up again, so that the failing one reports the kernel's reason (ENOSPC, EFBIG).
    for (qint64 done = 0; done < static_cast<qint64>(row.size());) {
        const qint64 written = m_file.write(row.data() + done, static_cast<qint64>(row.size()) - done);
        if (written <= 0) {
            return fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
        }
        done += written;
    }
    // Written, the row is in the kernel's cache; it is on the disk once fsync() returns.
    if (::fsync(m_file.handle()) != 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), qt_error_string(errno)));
    }
    return {};
}

// Opens a new file for appending; why it could not, or nothing. NewOnly leaves any file already there
// untouched, also one that another program creates meanwhile.
std::unique_ptr<TestRecorder> TestRecorder::toFile(const QString& path, TestFacts facts) {
    auto recorder =
        std::make_unique<TestRecorder>(QFileInfo(path).absolutePath(), QDateTime(), std::move(facts));
    recorder->m_exactPath = path;
    return recorder;
}

QString TestRecorder::createFile() {
    if (!m_exactPath.isEmpty()) {
        m_file.setFileName(m_exactPath);
        if (!m_file.open(QIODevice::Append | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            return QStringLiteral("cannot create %1: %2")
                .arg(m_exactPath, QFileInfo::exists(m_exactPath) ? QStringLiteral("it exists already")
                                                                 : m_file.errorString());
        }
        m_path = m_exactPath;
        return {};
    }
    if (!QDir().mkpath(m_folder)) {
        return QStringLiteral("cannot create the folder %1").arg(m_folder);
    }
    const QDir folder(m_folder);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        m_file.setFileName(folder.filePath(recordingFileName(m_start, attempt)));
        if (m_file.open(QIODevice::Append | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_path = m_file.fileName();
            return {};
        }
        if (!QFileInfo::exists(m_file.fileName())) {
            return QStringLiteral("cannot create %1: %2").arg(m_file.fileName(), m_file.errorString());
        }
    }
    return QStringLiteral("no free file name in %1 for a test started %2")
        .arg(m_folder, m_start.toString(Qt::ISODate));
}

RecordingWrite TestRecorder::fail(const QString& error) {
    m_stopped = true;
    m_file.close();
    return {RecordingWrite::Outcome::Failed, error};
}

}  // namespace zorvik
