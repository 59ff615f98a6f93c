#include "file_error_reason.h"

#include "system_error.h"

// Windows has the reason in the user's language itself.
QString fileErrorReason(int errorNumber) {
    return zorvik::systemErrorText(errorNumber);
}
