#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// A template for QTemporaryDir on a memory file system where there is one: the window syncs every
// recorded tick to the disk, which would make a soak or a fuzzing run crawl on a real one.
inline QString fastScratchTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/zorvik-XXXXXX");
}
