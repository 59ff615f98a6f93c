/*
 * Gives GoogleTest a PrintTo overload, chosen by the value's type, for Qt types that tests
 * compare.
 */
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for the Qt values tests compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// An empty list prints as [], which tells it from a list holding one empty string, [""].
inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '[';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        *out << (i ? ", " : "") << '"' << lines[i].toStdString() << '"';
    }
    *out << ']';
}

// Bytes 0x07 and 0xD0 print as {07 d0}.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '{' << bytes.toHex(' ').toStdString() << '}'; }

inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " × " << size.height(); }

inline void PrintTo(const QRect& rect, std::ostream* out) {
    PrintTo(rect.size(), out);
    *out << " at " << rect.x() << ',' << rect.y();
}
