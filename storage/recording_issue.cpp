/*
 * Derives an issue's kind from its `reason` alone, so the two cannot disagree: the struct stores
 * no kind.
 */
#include "recording_issue.h"

namespace zorvik {

RecordingIssue::Kind RecordingIssue::kind() const {
    switch (reason) {
        case Reason::NotRegular:
        case Reason::CannotOpen:
        case Reason::NotRecording:
        case Reason::EmptyFile:
            return Kind::File;
        case Reason::NoFacts:
        case Reason::BadFacts:
        case Reason::StrayNote:
        case Reason::BadReturn:
            return Kind::Note;
        case Reason::ClockBack:
            return Kind::ClockBack;
        // Listed one by one, with no default, so that a compiler's switch warning can point out a
        // reason added later but not sorted here.
        case Reason::CutShort:
        case Reason::TextAfterQuote:
        case Reason::QuoteNotClosed:
        case Reason::ColumnCount:
        case Reason::NotWholeNumber:
        case Reason::NotNumber:
        case Reason::OutOfRange:
        case Reason::BadTime:
        case Reason::UnknownStatus:
        case Reason::BadOverLimit:
        case Reason::NoLineOverLimit:
        case Reason::OverLimitLines:
        case Reason::LevelMissing:
        case Reason::Checksums:
            break;
    }
    // Reached by the row reasons above and by any value without a case; a default-built issue,
    // being CutShort, also ends here.
    return Kind::SkippedRow;
}

}  // namespace zorvik
