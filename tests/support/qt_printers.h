/*
 * Overloads that GoogleTest picks up to print Qt strings, lists and bytes when a comparison fails.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for the Qt values tests compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '[';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        *out << (i ? ", " : "") << '"' << lines[i].toStdString() << '"';
    }
    *out << ']';
}

// Bytes 0x58 0x0A print as {58 0a}, so unprintable values stay visible.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '{' << bytes.toHex(' ').toStdString() << '}'; }
