/*
 * Holds a continuous no-sleep request from construction until the destructor clears it.
 */
#include "keep_awake.h"

#include <windows.h>

namespace zorvik {

KeepAwake::KeepAwake() {
    ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

KeepAwake::~KeepAwake() {
    ::SetThreadExecutionState(ES_CONTINUOUS);
}

}  // namespace zorvik
