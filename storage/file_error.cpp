/*
 * Turns a FileError into one English line: a phrase chosen by kind, the path in native separators,
 * then the system's reason if there is a number.
 */
#include "file_error.h"

#include <QDir>

#include "system_error.h"

namespace zorvik {

QString FileError::text() const {
    QString what;
    switch (kind) {
        case Kind::None:
            // No error gives an empty text.
            return {};
        case Kind::CreateFolder:
            what = QStringLiteral("cannot create the folder %1");
            break;
        case Kind::CreateFile:
            what = QStringLiteral("cannot create %1");
            break;
        case Kind::FileExists:
            what = QStringLiteral("cannot create %1: it exists already");
            break;
        case Kind::Write:
            what = QStringLiteral("cannot write %1");
            break;
        case Kind::NoFreeName:
            what = QStringLiteral("no free file name in %1");
            break;
        case Kind::FileRemoved:
            what = QStringLiteral("%1 was deleted or moved while it was written");
            break;
    }
    what = what.arg(QDir::toNativeSeparators(path));
    // 0 means the system gave no reason, as with NoFreeName, so nothing is appended.
    return errorNumber != 0 ? what + QStringLiteral(": ") + systemErrorText(errorNumber) : what;
}

}  // namespace zorvik
