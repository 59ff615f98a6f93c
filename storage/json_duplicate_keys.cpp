#include "json_duplicate_keys.h"

#include <QSet>
#include <vector>

namespace zorvik {
namespace {

// An object or array the scan is inside.
struct Container {
    bool object = false;
    QSet<QString> keys;        // object: the keys seen so far
    QString key;               // object: the key whose value comes next
    bool expectingKey = true;  // object: the next string is a key
    int index = 0;             // array: the element being read
};

// Where the value of the innermost key sits. Built only when needed: kept per level, paths would grow
// with the square of the nesting depth.
QString pathOf(const std::vector<Container>& open) {
    QString path;
    for (const Container& level : open) {
        if (!level.object) {
            path += QStringLiteral("[%1]").arg(level.index);
        } else {
            path += (path.isEmpty() ? QString() : QStringLiteral(".")) + level.key;
        }
    }
    return path;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

char16_t simpleEscape(char c) {
    switch (c) {
        case '"':
        case '\\':
        case '/':
            return static_cast<char16_t>(c);
        case 'b':
            return u'\b';
        case 'f':
            return u'\f';
        case 'n':
            return u'\n';
        case 'r':
            return u'\r';
        case 't':
            return u'\t';
    }
    return 0;
}

// Decodes the string whose opening quote is at `at` and moves `at` past its closing quote. A \u escape
// gives one UTF-16 unit, so an escaped surrogate pair equals the same character written in UTF-8.
std::optional<QString> readString(const QByteArray& text, qsizetype& at) {
    QString decoded;
    qsizetype runStart = ++at;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            decoded += QString::fromUtf8(text.mid(runStart, at - runStart));
            ++at;
            return decoded;
        }
        if (c != '\\') {
            ++at;
            continue;
        }
        decoded += QString::fromUtf8(text.mid(runStart, at - runStart));
        if (at + 1 >= text.size()) {
            return std::nullopt;
        }
        const char kind = text[at + 1];
        if (kind == 'u') {
            if (at + 6 > text.size()) {
                return std::nullopt;
            }
            int unit = 0;
            for (qsizetype digit = at + 2; digit < at + 6; ++digit) {
                const int value = hexDigit(text[digit]);
                if (value < 0) {
                    return std::nullopt;
                }
                unit = unit * 16 + value;
            }
            decoded += QChar(static_cast<char16_t>(unit));
            at += 6;
        } else if (const char16_t unit = simpleEscape(kind); unit != 0) {
            decoded += QChar(unit);
            at += 2;
        } else {
            return std::nullopt;
        }
        runStart = at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> firstDuplicateKey(const QByteArray& json) {
    // A vector rather than recursion: the nesting depth is whatever the bytes say.
    std::vector<Container> open;
    qsizetype at = 0;
    while (at < json.size()) {
        const char c = json[at];
        if (c == '{' || c == '[') {
            Container inner;
            inner.object = c == '{';
            open.push_back(std::move(inner));
            ++at;
        } else if (c == '}' || c == ']') {
            if (open.empty()) {
                return std::nullopt;
            }
            open.pop_back();
            ++at;
        } else if (c == ',') {
            if (!open.empty()) {
                Container& current = open.back();
                current.expectingKey = true;
                ++current.index;
            }
            ++at;
        } else if (c == '"') {
            const std::optional<QString> text = readString(json, at);
            if (!text) {
                return std::nullopt;
            }
            if (!open.empty() && open.back().object && open.back().expectingKey) {
                Container& object = open.back();
                object.expectingKey = false;
                object.key = *text;
                if (object.keys.contains(*text)) {
                    return pathOf(open);
                }
                object.keys.insert(*text);
            }
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

}  // namespace zorvik
