#pragma once

#include <QByteArrayView>
#include <QFile>

#include "sync_to_disk.h"

namespace zorvik {

// Writes all of `bytes` to the open `file` through its handle, past Qt's buffer, and puts them on the disk
// with `sync`. 0 once they are there, otherwise the system's error number (lastSystemError). A write cut
// short by a full disk is taken up again, so that the failing one reports the kernel's reason (ENOSPC,
// EFBIG).
int writeSynced(const QFile& file, QByteArrayView bytes, const DiskSync& sync = syncToDisk);

}  // namespace zorvik
