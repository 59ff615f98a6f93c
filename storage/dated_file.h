#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include "file_error.h"

namespace zorvik {

// "2026-12-14_09-00-05Z": the instant in UTC, so that the names of files made one after another sort in
// that order even when the local clock changed its zone between them.
QString fileTimeStamp(const QDateTime& time);

// How a file kept on disk is named: "STEM-STAMP TAIL[-N] EXTENSION", e.g. "backup-2026-12-14_09-00-05Z-
// ttyUSB0-2.json" for the second file of that second.
struct DatedName {
    QString stem;
    QDateTime time;
    QString tail;
    QString extension;

    QString forAttempt(int attempt) const;
};

// Makes the folder when it is missing and creates a new file in it under the first free name, opened
// with `mode` (never replacing a file that is there, also one another program creates meanwhile).
FileError createDatedFile(QFile& file, const QString& folder, const DatedName& name,
                          QIODevice::OpenMode mode = QIODevice::WriteOnly);

}  // namespace zorvik
