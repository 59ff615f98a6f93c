#include "fresh_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void backInOneGo(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Only whole pages inside the range: the allocator's bookkeeping may share the pages at its ends.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}
