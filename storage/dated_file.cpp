/*
 * Creates a uniquely named file by trying names in turn: DatedName builds each candidate, and the
 * exclusive open in createDatedFile decides whether it is free.
 */
#include "dated_file.h"

#include <QDir>
#include <QFileInfo>

#include "system_error.h"

namespace zorvik {
namespace {

// Far more files than can start within one second; past it something else is wrong with the folder.
constexpr int kMaxNameAttempts = 1000;

}  // namespace

QString fileTimeStamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('Z');
}

QString DatedName::forAttempt(int attempt) const {
    // Attempt 1 has no counter, so the second file of a second ends in -2.
    const QString counter = attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString();
    return stem + QLatin1Char('-') + fileTimeStamp(time) + tail + counter + extension;
}

FileError createDatedFile(QFile& file, const QString& folder, const DatedName& name,
                          QIODevice::OpenMode mode) {
    clearSystemError();
    if (!QDir().mkpath(folder)) {
        return {FileError::Kind::CreateFolder, folder, lastSystemError()};
    }
    const QDir dir(folder);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        file.setFileName(dir.filePath(name.forAttempt(attempt)));
        clearSystemError();
        if (file.open(mode | QIODevice::NewOnly)) {
            return {};
        }
        // Kept before the check below, which may overwrite it. A taken name leads to the next
        // attempt; a failure with nothing at that name ends the search.
        const int openError = lastSystemError();
        if (!QFileInfo::exists(file.fileName())) {
            return {FileError::Kind::CreateFile, file.fileName(), openError};
        }
    }
    return {FileError::Kind::NoFreeName, folder, 0};
}

}  // namespace zorvik
