/*
 * Writes go to a temporary file that replaces the target only on commit.
 */
#include "whole_file.h"

#include <QSaveFile>

bool writeWholeFile(const QString& name, const std::function<bool(QIODevice&)>& write, QString& error) {
    QSaveFile file(name);
    // After a failed step, commit is skipped and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
