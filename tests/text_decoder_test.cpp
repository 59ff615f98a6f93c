/*
 * Checks that bytes come out of TextDecoder as the same UTF-8 text however the input is cut. A
 * table pairs input bytes with the expected text, and decode() runs each row through a fresh
 * decoder at three piece sizes. One further test looks at where the returned bytes lie in memory,
 * not only at what they say.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QString>
#include <string>
#include <vector>

#include "text_decoder.h"

using namespace zorvik;

namespace {

// Cyrillic, and a character beyond the first 65536 that UTF-16 writes as a surrogate pair.
const QString kText = QStringLiteral("Блок 1\r\n\U0001D11E ok\r\n");

// Works on code units, not characters, so a surrogate pair becomes two units and a lone surrogate
// passes through unchanged. "A" in little-endian order gives FF FE 41 00.
std::string utf16(const QString& text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const QChar unit : text) {
        const char low = static_cast<char>(unit.unicode() & 0xFF);
        const char high = static_cast<char>(unit.unicode() >> 8);
        // The braces build a string of exactly two chars, so a zero high byte, as in any ASCII
        // letter, is kept.
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

struct Decoded {
    std::string text;
    bool endedInsideCharacter = false;
};

// `bytes` fed in pieces of `piece` bytes.
Decoded decode(const std::string& bytes, std::size_t piece) {
    TextDecoder decoder;
    Decoded decoded;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        decoded.text += decoder.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    // Has to follow the last feed: a lone FF may still turn into a mark, so it can only come out
    // as text once the input is known to be over.
    decoded.text += decoder.finish();
    decoded.endedInsideCharacter = decoder.endedInsideCharacter();
    return decoded;
}

struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    bool endedInsideCharacter = false;
};

TEST(TextDecoder, ReadsUtf8AndUtf16ByTheirMarksWhateverTheSplit) {
    const std::string utf8 = kText.toStdString();
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string littleEndian = utf16(kText, true);
    // The flag is about half a code unit, not half a pair. The extra "A" leaves one odd byte and
    // sets it; substr(2, 2) leaves 34 D8, a whole unit without its partner, which gives the
    // replacement character but no flag.
    const std::vector<Case> cases{
        {"UTF-8", utf8, utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, utf8},
        {"UTF-16LE with its mark", littleEndian, utf8},
        {"UTF-16BE with its mark", utf16(kText, false), utf8},
        {"an empty file", "", ""},
        {"a UTF-16 mark alone", "\xFF\xFE", ""},
        {"a UTF-8 mark alone", "\xEF\xBB\xBF", ""},
        {"the start of a UTF-8 mark, and nothing more", "\xEF\xBB", "\xEF\xBB"},
        {"one byte that could start a mark", "\xFF", "\xFF"},
        {"UTF-16 cut inside a character", littleEndian + "A", utf8 + replacement, true},
        {"UTF-16 cut between the halves of a surrogate pair",
         littleEndian + utf16(QStringLiteral("\U0001D11E"), true).substr(2, 2), utf8 + replacement},
        {"a low surrogate alone", littleEndian + utf16(QString(QChar(0xDC00)), true).substr(2),
         utf8 + replacement},
    };
    for (const Case& c : cases) {
        // Pieces of 1 split every mark and unit, pieces of 3 make units straddle two calls, and
        // 4096 takes each input whole.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            const Decoded decoded = decode(c.bytes, piece);
            EXPECT_EQ(decoded.text, c.text) << c.name << ", in pieces of " << piece;
            EXPECT_EQ(decoded.endedInsideCharacter, c.endedInsideCharacter)
                << c.name << ", in pieces of " << piece;
        }
    }
}

TEST(TextDecoder, GivesAUtf8PieceBackAsItIs) {
    TextDecoder decoder;
    const std::string first = "time,sample\n";
    const std::string second = "1,2\n";
    EXPECT_EQ(decoder.feed(first.data(), first.size()), first);
    // Compares addresses, not contents: the result must point into the caller's own buffer, which
    // therefore has to outlive it.
    EXPECT_EQ(decoder.feed(second.data(), second.size()).data(), second.data()) << "no copy";
}

}  // namespace
