#include <sys/stat.h>

#include "open_file_name.h"

namespace zorvik {

bool stillHasItsName(const QFile& file) {
    struct stat open {};
    if (::fstat(file.handle(), &open) != 0) {
        // Not a file that can be asked; the next write says what is wrong with it.
        return true;
    }
    struct stat named {};
    return open.st_nlink > 0 && ::stat(QFile::encodeName(file.fileName()).constData(), &named) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace zorvik
