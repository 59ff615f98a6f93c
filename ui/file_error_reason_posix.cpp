#include "file_error_reason.h"

#include <cerrno>

#include "system_error.h"

// The reasons an operator meets when a disk fills up, a stick is pulled or a folder is locked; any
// other stays in the system's words.
QString fileErrorReason(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("нет места на диске");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет доступа");
        case EROFS:
            return QStringLiteral("диск только для чтения");
        case ENOENT:
            return QStringLiteral("нет такого файла или папки");
        case ENOTDIR:
            return QStringLiteral("часть пути не является папкой");
        case EEXIST:
            return QStringLiteral("файл уже существует");
        case EFBIG:
            return QStringLiteral("файл слишком велик");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода");
        default:
            return zorvik::systemErrorText(errorNumber);
    }
}
