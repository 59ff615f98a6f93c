#include "fresh_memory.h"

// Windows backs committed memory on first write as well; there is no call to do it ahead.
void backInOneGo(void*, std::size_t) {}
