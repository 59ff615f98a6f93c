#include "settings_file_reader.h"

#include <unistd.h>

#include <QFile>

#include "text_decoder.h"

namespace zorvik {
namespace {

SettingsFileParse cannotRead(const QFile& file) {
    SettingsFileError error;
    error.kind = SettingsFileError::Kind::CannotRead;
    error.systemReason = file.errorString();
    return {std::nullopt, error};
}

}  // namespace

SettingsFileParse readSettingsFile(const QString& path) {
    QFile file;
    // Unbuffered, so that no read-ahead takes more than the limit from a pipe or a device.
    const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    bool opened = false;
    if (path == QStringLiteral("-")) {
        opened = file.open(STDIN_FILENO, mode);
    } else {
        file.setFileName(path);
        opened = file.open(mode);
    }
    if (!opened) {
        return cannotRead(file);
    }
    // One byte beyond the limit tells a file of exactly the limit from a larger one.
    QByteArray bytes(kMaxSettingsFileSize + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            return cannotRead(file);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled > kMaxSettingsFileSize) {
        SettingsFileError error;
        error.kind = SettingsFileError::Kind::TooLarge;
        error.max = kMaxSettingsFileSize;
        return {std::nullopt, error};
    }
    TextDecoder decoder;
    std::string text(decoder.feed(bytes.constData(), static_cast<std::size_t>(filled)));
    text += decoder.finish();
    if (decoder.endedInsideCharacter()) {
        SettingsFileError error;
        error.kind = SettingsFileError::Kind::CutShort;
        return {std::nullopt, error};
    }
    return parseSettingsFile(QByteArray::fromStdString(text));
}

}  // namespace zorvik
