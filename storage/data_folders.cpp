/*
 * Derives the recordings and backups folders from the two per-user roots, and chooses between the
 * present and the earlier recordings folder by looking for CSV files directly inside them.
 */
#include "data_folders.h"

#include <QDirIterator>

namespace zorvik {
namespace {

const QString kRecordings = QStringLiteral("/recordings");

bool holdsRecordings(const QString& folder) {
    return QDirIterator(folder, {QStringLiteral("*.csv")}, QDir::Files).hasNext();
}

}  // namespace

QString defaultRecordingsFolder() {
    return localDataFolder() + kRecordings;
}

QString defaultBackupsFolder() {
    return roamingDataFolder() + QStringLiteral("/backups");
}

QString earlierRecordingsFolder() {
    const QString earlier = roamingDataFolder() + kRecordings;
    // Equal where both roots are one folder, as on Linux: there is no earlier place to look then.
    return earlier == defaultRecordingsFolder() ? QString() : earlier;
}

QString folderToOpenRecordingsFrom(const QString& recordings, const QString& earlier) {
    return !earlier.isEmpty() && !holdsRecordings(recordings) && holdsRecordings(earlier) ? earlier
                                                                                          : recordings;
}

}  // namespace zorvik
