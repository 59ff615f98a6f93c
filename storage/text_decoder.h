#pragma once

#include <QByteArray>
#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

// A text file as Windows tools save it, read as UTF-8. A byte order mark says UTF-16 (little-endian is
// what Windows PowerShell 5.1 writes with ">", big-endian what some editors offer) or UTF-8 (Notepad's
// "UTF-8 with BOM"); without one the bytes are UTF-8 already and pass as they are. The mark is no part of
// the text. Line ends are left as they are: the readers take "\r\n" as well as "\n".
class TextDecoder {
public:
    // The file's next bytes, in order and in pieces of any size (the split does not change the text): their
    // text, valid until the next call. A UTF-8 file's piece is given back as it is, without a copy.
    std::string_view feed(const char* data, std::size_t size);
    // The end of the file: the text still held back. In UTF-16 a character that cannot be read (a surrogate
    // without its partner, half a character at the end of a file cut short) reads as U+FFFD.
    std::string_view finish();
    // The file was UTF-16 and ended inside a character: it was cut short.
    bool endedInsideCharacter() const { return m_endedInsideCharacter; }

private:
    enum class Encoding { NotYetKnown, Utf8, Utf16LittleEndian, Utf16BigEndian };

    // Decides the encoding once the start of the file tells it; false while it cannot yet.
    bool takeByteOrderMark(bool atEnd);
    // The text of what the start held after its mark, once the encoding is known.
    std::string_view textAfterMark(bool atEnd);
    std::string_view decodeUtf16(const char* data, std::size_t size, bool atEnd);

    Encoding m_encoding = Encoding::NotYetKnown;
    // The file's first bytes while they might still be a byte order mark.
    std::string m_start;
    // A UTF-16 file's byte whose pair has not come yet, and a high surrogate whose low one has not.
    std::string m_pending;
    std::u16string m_units;
    QByteArray m_text;
    bool m_endedInsideCharacter = false;
};

}  // namespace zorvik
