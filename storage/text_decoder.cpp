/*
 * Turns a file's bytes, handed over piece by piece, into UTF-8 text. feed() gathers the first
 * bytes in m_start until takeByteOrderMark() can settle the encoding. After that UTF-8 pieces pass
 * through untouched, while UTF-16 ones go to decodeUtf16(), which carries incomplete input over in
 * m_pending. finish() has to be the last call, since it settles a start too short to decide and
 * gives out what was held back.
 */
#include "text_decoder.h"

#include <QStringView>
#include <array>
#include <utility>

namespace zorvik {
namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Qt would write a surrogate without its partner as "?", which could pass for text.
void replaceLoneSurrogates(std::u16string& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // Steps over the low half too, or the next turn would take it for a lone one.
            ++i;
        } else if (isHighSurrogate(units[i]) || isLowSurrogate(units[i])) {
            units[i] = kReplacementCharacter;
        }
    }
}

std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

std::string_view TextDecoder::feed(const char* data, std::size_t size) {
    switch (m_encoding) {
        case Encoding::NotYetKnown:
            m_start.append(data, size);
            // A first piece of just 0xEF could still become the UTF-8 mark, so it gives an empty
            // view and waits in m_start.
            return takeByteOrderMark(false) ? textAfterMark(false) : std::string_view();
        case Encoding::Utf8:
            // What the file's start left here is no longer needed.
            m_text.clear();
            return {data, size};
        case Encoding::Utf16LittleEndian:
        case Encoding::Utf16BigEndian:
            break;
    }
    return decodeUtf16(data, size, false);
}

std::string_view TextDecoder::finish() {
    switch (m_encoding) {
        case Encoding::NotYetKnown:
            takeByteOrderMark(true);
            return textAfterMark(true);
        case Encoding::Utf8:
            return {};
        case Encoding::Utf16LittleEndian:
        case Encoding::Utf16BigEndian:
            break;
    }
    return decodeUtf16(nullptr, 0, true);
}

bool TextDecoder::takeByteOrderMark(bool atEnd) {
    static constexpr std::array<std::pair<std::string_view, Encoding>, 3> kMarks{{
        {"\xEF\xBB\xBF", Encoding::Utf8},
        {"\xFF\xFE", Encoding::Utf16LittleEndian},
        {"\xFE\xFF", Encoding::Utf16BigEndian},
    }};
    const std::string_view start = m_start;
    for (const auto& [mark, encoding] : kMarks) {
        if (start.substr(0, mark.size()) == mark) {
            m_encoding = encoding;
            // This changes the string that `start` views, so the view must not be read after it.
            m_start.erase(0, mark.size());
            return true;
        }
        // The marks differ in their first byte: a start that one of them begins with is no other.
        if (!atEnd && mark.substr(0, start.size()) == start) {
            return false;
        }
    }
    m_encoding = Encoding::Utf8;
    return true;
}

std::string_view TextDecoder::textAfterMark(bool atEnd) {
    std::string start;
    start.swap(m_start);
    if (m_encoding == Encoding::Utf8) {
        // The text is copied into the member because the view must outlive the local `start`.
        m_text = QByteArray::fromStdString(start);
        return viewOf(m_text);
    }
    return decodeUtf16(start.data(), start.size(), atEnd);
}

// A surrogate pair or a unit's two bytes may be split between pieces: what has no partner yet waits for
// the next piece.
std::string_view TextDecoder::decodeUtf16(const char* data, std::size_t size, bool atEnd) {
    m_pending.append(data, size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_pending.data());
    const bool littleEndian = m_encoding == Encoding::Utf16LittleEndian;
    m_units.resize(m_pending.size() / 2);
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        const unsigned first = bytes[2 * i];
        const unsigned second = bytes[2 * i + 1];
        m_units[i] = static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
    }
    // Counts the bytes to carry over. In the middle of a file the five bytes 41 00 3D D8 42
    // (little-endian) give the units 0041 and D83D. The odd 42 counts 1 and the high surrogate
    // D83D 2 more, so 3D D8 42 stays in m_pending and just "A" goes out.
    std::size_t kept = m_pending.size() % 2;
    if (!atEnd && !m_units.empty() && isHighSurrogate(m_units.back())) {
        m_units.pop_back();
        kept += 2;
    }
    m_pending.erase(0, m_pending.size() - kept);
    if (atEnd && !m_pending.empty()) {
        m_endedInsideCharacter = true;
        m_units.push_back(kReplacementCharacter);
        m_pending.clear();
    }
    replaceLoneSurrogates(m_units);
    m_text = QStringView(m_units.data(), static_cast<qsizetype>(m_units.size())).toUtf8();
    return viewOf(m_text);
}

}  // namespace zorvik
