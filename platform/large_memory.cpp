#include "platform/large_memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;  // [bytes]

// The mapping is rounded up to whole huge pages; a block of that size keeps
// the kernel free to back it with them.
std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kHugePage) return nullptr;
  const std::size_t size = MappedSize(bytes);
  // Twice the alignment over, so a 2 MiB-aligned start lies inside; the
  // ends are given back at once.
  const std::size_t span = size + kHugePage;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(p, aligned - start);
  const std::uintptr_t tail = aligned + size;
  if (start + span > tail) ::munmap(reinterpret_cast<void*>(tail), start + span - tail);
  void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Advice only: without it, plain pages. A small buffer stays in plain
  // pages, so it never holds a whole huge page of memory.
  if (bytes >= kHugePage / 2) ::madvise(memory, size, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes != 0) ::munmap(memory, MappedSize(bytes));
}

void AdviseHugePages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  if (memory == nullptr || bytes < 2 * kHugePage || start > UINTPTR_MAX - bytes) return;
  // Only pages wholly inside: the memory around belongs to others.
  const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t end = (start + bytes) / kHugePage * kHugePage;
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

}  // namespace platform
