/*
 * Uses the calling thread's last-error value as the failure reason and has FormatMessageW word it.
 */
#include "system_error.h"

#include <windows.h>

namespace zorvik {

int lastSystemError() {
    return static_cast<int>(::GetLastError());
}

int unexplainedIoError() {
    return ERROR_IO_DEVICE;
}

void clearSystemError() {
    ::SetLastError(ERROR_SUCCESS);
}

// Language 0: the thread's, the user's or the system's language, whichever Windows has texts in first.
QString systemErrorText(int code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, hence the LocalFree() once it is copied.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString words = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
    ::LocalFree(text);
    if (words.endsWith(QLatin1Char('.'))) {
        words.chop(1);
    }
    // A code without a text gives length 0, thus an empty string.
    return words.isEmpty() ? QStringLiteral("Windows error %1").arg(static_cast<DWORD>(code)) : words;
}

}  // namespace zorvik
