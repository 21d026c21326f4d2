/*
 * Maps zeroed private pages directly from the kernel and unmaps them by size.
 */
#include "platform/large_memory.h"

#include "platform/block_memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void* AllocateLarge(std::size_t bytes, bool filledAtOnce) {
  // The upper bound keeps rounding up to whole pages from overflowing.
  if (bytes == 0 || bytes > SIZE_MAX - PageBytes()) return nullptr;
  void* p = ::mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (filledAtOnce) MakePresent(p, WholePages(bytes));
  return p;
}

void FreeLarge(void* memory, std::size_t bytes) {
  // A size smaller than the allocated one can leave pages mapped.
  if (memory != nullptr && bytes != 0) ::munmap(memory, WholePages(bytes));
}

}  // namespace platform
