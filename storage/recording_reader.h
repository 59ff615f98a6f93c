#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_kind.h"
#include "recording_format.h"
#include "recording_issue.h"
#include "text_decoder.h"

class QIODevice;

// The one reader of test recordings, for the tests and the review window. It keeps every
// good row, in the order of the file, and says, for each bad one, which line of the file it is and why; a
// bad row never stops it. A clock set back during the test costs no row: each place is said once.
// Fields are parsed straight from the bytes: a weeks-long recording has millions of rows.
// It also reads a recording back from a spreadsheet or pandas: separated by ";" (the header says which),
// every field quoted, whole numbers as "71.0", times as pandas writes them, a quoted note over several
// lines (the row is named by its first line).
namespace zorvik {

// A row after a port_lost row whose note says the unit came back.
struct RecordedReturn {
    // The file's line of the row, and the row's sample.
    std::int64_t line = 0;
    std::int32_t sample = 0;
    UnitReturn back;

    bool operator==(const RecordedReturn& other) const {
        return line == other.line && sample == other.sample && back == other.back;
    }
};

struct RecordingSummary {
    // What the path named: anything but a regular file is not opened, and is the one issue.
    FileKind file = FileKind::Regular;
    // From the first row's note.
    std::optional<TestFacts> facts;
    // In the order of the file; a return on a skipped row is not kept.
    std::vector<RecordedReturn> returns;
    std::vector<RecordingIssue> issues;
};

class RecordingReader {
public:
    using TickSeen = std::function<void(const RecordedTick&)>;

    explicit RecordingReader(TickSeen seen);

    // The file's bytes in order, in pieces of any size: the split does not change what is read. UTF-8, or
    // UTF-16 with its byte order mark as a Windows tool may save it (text_decoder.h).
    void feed(const char* data, std::size_t size);
    // The end of the file: a last line without its "\n" is a row cut short and is skipped.
    void finish();

    const RecordingSummary& summary() const { return m_summary; }

private:
    struct Field {
        const char* data = nullptr;
        std::size_t size = 0;
    };

    // What split() found besides a number of fields.
    enum SplitFault { kQuoteOpen = -1, kTextAfterQuote = -2 };

    // The file's text, as UTF-8.
    void takeText(const char* data, std::size_t size);
    void takeLine(const char* begin, const char* end);
    void takeHeader(const char* begin, const char* end);
    // A line after the header: a row, or part of one whose quoted field runs on.
    void takeRowLine(const char* begin, const char* end);
    void takeRow(const char* begin, const char* end);
    // The row in m_fields, whole; false when it is no good row, m_fault saying why.
    bool takeFields();
    void giveUpOpenRow(const RecordingIssue& fault);
    // Why a row split into `fields` (other than kRecordingColumns, or a SplitFault) is no row.
    RecordingIssue splitFault(int fields) const;
    RecordingIssue quoteNotClosed() const;
    void takeCutShortLine();
    // Splits the row into m_fields; the number of fields, or a SplitFault with its column in m_faultColumn.
    int split(const char* begin, const char* end);
    std::optional<RecordedTick> parseRow();
    // Sets m_fault: `column` is at fault for `reason`.
    void fault(RecordingIssue::Reason reason, int column);
    void takeFacts(const Field& note);
    // A note on a row after the first: the unit's return, when the row kept before was port_lost.
    std::optional<UnitReturn> takeLaterNote(const Field& note);
    void reject();
    void report(std::int64_t line, RecordingIssue issue);
    void reportNote(RecordingIssue::Reason reason, const NoteError& note = {});
    void reportClockBack(const RecordedTick& tick);

    TickSeen m_seen;
    TextDecoder m_decoder;
    RecordingSummary m_summary;
    // The last line taken, and the first line of the row being read.
    std::int64_t m_line = 0;
    std::int64_t m_rowLine = 0;
    // The header's, and every row's.
    char m_separator = ',';
    // A row whose quoted field has not been closed by the end of its lines so far; none when m_openRowLine
    // is 0.
    std::string m_openRow;
    std::int64_t m_openRowLine = 0;
    int m_faultColumn = 0;
    // Set once the first line shows that this is no recording: nothing more is read.
    bool m_rejected = false;
    // The time of the row kept last, and its line.
    struct KeptTime {
        std::int64_t ms = 0;
        int utcOffsetMinutes = 0;
        std::int64_t line = 0;
    };
    std::optional<KeptTime> m_lastKept;
    // Whether the row kept last was port_lost: a note on the next row is the unit's return.
    bool m_portLostBefore = false;
    // The day of the last time read.
    RecordingDay m_lastDay;
    // The start of a line whose end has not come yet.
    std::string m_carry;
    std::array<Field, kRecordingColumns> m_fields;
    // Quoted fields unquoted, one buffer per column so that the views stay valid for the row.
    std::array<std::string, kRecordingColumns> m_unquoted;
    RecordingIssue m_fault;
};

// Reads the whole device from where it stands, in large blocks, handing each good row to `seen`.
RecordingSummary readRecording(QIODevice& device, const RecordingReader::TickSeen& seen);
// The same for the file at `path`; a path that is no regular file, or a file that cannot be opened, is
// one issue.
RecordingSummary readRecordingFile(const QString& path, const RecordingReader::TickSeen& seen);

struct Recording {
    std::vector<RecordedTick> ticks;
    RecordingSummary summary;
};

// The line ends from where the device stands to its end: a recording holds no more rows. Counted as bytes,
// so in UTF-16 a few other characters count too: still no fewer than the rows.
std::size_t countLineEnds(QIODevice& device);

// Every good row in memory, the vector no larger than the rows it holds.
Recording loadRecording(QIODevice& device);
Recording loadRecordingFile(const QString& path);

}  // namespace zorvik
