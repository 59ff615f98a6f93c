#pragma once

#include <QString>

namespace zorvik {

// The system's own words for `code`, in the system's language, without the line break and the full stop
// Windows ends them with: "No space left on device", "The semaphore timeout period has expired".
QString systemErrorText(int code);

}  // namespace zorvik
