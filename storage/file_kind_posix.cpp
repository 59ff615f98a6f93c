#include "file_kind.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>

namespace zorvik {

FileKind fileKindOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
    }
    if (S_ISREG(status.st_mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(status.st_mode)) {
        return FileKind::Folder;
    }
    if (S_ISFIFO(status.st_mode)) {
        return FileKind::Pipe;
    }
    if (S_ISSOCK(status.st_mode)) {
        return FileKind::Socket;
    }
    // A character or a block device: stat() has followed any symbolic link.
    return FileKind::Device;
}

}  // namespace zorvik
