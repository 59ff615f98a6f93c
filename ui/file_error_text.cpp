/*
 * Words a file error for the window: the kind picks a sentence, the path goes into it, and the
 * system's reason follows after a colon unless the error number is 0. Kind::None gives an empty
 * text whatever the number.
 */
#include "file_error_text.h"

#include <QDir>

#include "file_error_reason.h"

using zorvik::FileError;

QString fileErrorText(const FileError& error) {
    QString what;
    switch (error.kind) {
        case FileError::Kind::None:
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
    // The reason is joined on after arg has run, so a percent sign in the system's words cannot be
    // taken for a place marker.
    what = what.arg(QDir::toNativeSeparators(error.path));
    return error.errorNumber != 0 ? what + QStringLiteral(": ") + fileErrorReason(error.errorNumber) : what;
}
