/*
 * Turns a tick's status into its display text from review_texts.
 */
#include "tick_status_word.h"

#include "review_texts.h"

QString tickStatusWord(zorvik::TickStatus status) {
    switch (status) {
        case zorvik::TickStatus::Measured:
            return review_texts::kMeasured;
        case zorvik::TickStatus::OverLimit:
            return review_texts::kOverLimit;
        case zorvik::TickStatus::ReceiveError:
            return review_texts::kReceiveError;
        case zorvik::TickStatus::ChecksumError:
            return review_texts::kChecksumError;
        case zorvik::TickStatus::PortLost:
            return review_texts::kPortLost;
    }
    // Only a value outside the enumerators above gets here. Leaving out a default label lets
    // compilers warn about an unhandled one.
    return QString();
}
