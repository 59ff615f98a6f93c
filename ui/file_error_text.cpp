/*
 * Turns a file error into one Russian phrase. fileErrorText() picks a template by the kind of
 * error, puts the path into it and, when the error carries a number, appends the reason from
 * systemReason(). Common numbers get fixed wording there, and the rest get the system's own text.
 */
#include "file_error_text.h"

#include <QDir>
#include <cerrno>
#include <cstring>

using zorvik::FileError;

namespace {

// The reasons an operator meets when a disk fills up, a stick is pulled or a folder is locked; any
// other stays in the system's words.
QString systemReason(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
#ifdef EDQUOT  // Windows has no disk quotas of this kind
        case EDQUOT:
#endif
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
            // strerror() answers in the locale's 8-bit encoding, so a plain Latin-1 or UTF-8
            // conversion could garble its letters.
            return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

}  // namespace

QString fileErrorText(const FileError& error) {
    QString what;
    switch (error.kind) {
        case FileError::Kind::None:
            // No error gives an empty text, whatever path or number the error holds.
            return {};
        case FileError::Kind::CreateFolder:
            what = QStringLiteral("не удалось создать папку %1");
            break;
        case FileError::Kind::CreateFile:
            what = QStringLiteral("не удалось создать файл %1");
            break;
        case FileError::Kind::FileExists:
            what = QStringLiteral("файл %1 уже существует");
            break;
        case FileError::Kind::Write:
            what = QStringLiteral("не удалось записать файл %1");
            break;
        case FileError::Kind::NoFreeName:
            what = QStringLiteral("нет свободного имени файла в папке %1");
            break;
        case FileError::Kind::FileRemoved:
            what = QStringLiteral("файл %1 удалён или перемещён во время записи");
            break;
    }
    // The reason is concatenated after this substitution, so a percent sign in the path cannot
    // swallow it as an argument.
    what = what.arg(QDir::toNativeSeparators(error.path));
    // A Write error for /a.csv with EACCES reads "не удалось записать файл /a.csv: нет доступа";
    // with number 0 it ends after the path.
    return error.errorNumber != 0 ? what + QStringLiteral(": ") + systemReason(error.errorNumber) : what;
}
