#pragma once

#include <QString>
#include <cstdint>

#include "file_kind.h"
#include "recording_format.h"
#include "recording_stats.h"

namespace zorvik {

// What the reader of a recording found wrong with the file, a row or a note, where, and the values
// involved. Each front end puts it in its own words.
struct RecordingIssue {
    enum class Kind {
        File,        // the file as a whole: it is no recording, or it could not be read
        SkippedRow,  // the row could not be read and is skipped
        Note,        // the row's note; the row is kept
        ClockBack,   // the row's time is earlier than the row before: the clock was set back; the row is kept
    };
    enum class Reason {
        // Kind::File
        NotRegular,    // `path` names no regular file but a `file`
        CannotOpen,    // `path` could not be opened: `systemReason`
        NotRecording,  // the first line is not the recording header
        EmptyFile,
        // Kind::SkippedRow
        CutShort,         // the last line has no line end
        TextAfterQuote,   // text follows the closing quote of a field in `column`
        QuoteNotClosed,   // a quoted field in `column` is not closed
        ColumnCount,      // the row has `columns` columns
        NotWholeNumber,   // `column` holds `text`, a number with a fraction
        NotNumber,        // `column` holds `text`
        OutOfRange,       // `column` holds `text`, above `max`
        BadTime,          // the time column holds `text`
        UnknownStatus,    // the status column holds `text`
        BadOverLimit,     // the over_limit column holds `text`, which is no list of lines
        NoLineOverLimit,  // an over_limit row names no line over the limit
        OverLimitLines,   // a row of `status` names lines over the limit
        LevelMissing,     // `column` is empty on a row of `status`
        Checksums,        // a row of `status` holds checksums
        // Kind::Note
        NoFacts,    // the first row's note is empty
        BadFacts,   // the first row's note holds no test facts: `note` says why
        StrayNote,  // a note on a later row that follows no port_lost row: ignored
        BadReturn,  // the note after a port_lost row tells of no return of the unit: `note` says why
        // Kind::ClockBack
        ClockBack,  // the time went back from `before`, on line `beforeLine`, to `time`
    };

    // The file's line (the header is line 1; a row over several lines is named by its first); 0 for the
    // file as a whole.
    std::int64_t line = 0;
    Reason reason = Reason::CutShort;
    // The column at fault, counted from 0 (RecordingColumn), and the first characters of what it holds.
    int column = 0;
    QString text;
    // The largest value the column may hold.
    std::uint32_t max = 0;
    int columns = 0;
    TickStatus status = TickStatus::Measured;
    NoteError note;
    RecordedTime before;
    std::int64_t beforeLine = 0;
    RecordedTime time;
    QString path;
    FileKind file = FileKind::Regular;
    QString systemReason;

    Kind kind() const;
};

}  // namespace zorvik
