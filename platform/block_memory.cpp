#include "platform/block_memory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::size_t PageBytes() {
  static const std::size_t page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return page;
}

void* AllocateBlock(std::size_t bytes, std::size_t alignment) {
  if (bytes == 0 || alignment == 0 || bytes > SIZE_MAX / 2 - alignment) return nullptr;
  // Reserve the alignment over, keep the aligned part and give the ends back.
  const std::size_t span = bytes + alignment;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  if (aligned > start) ::munmap(p, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  if (start + span > tail) ::munmap(reinterpret_cast<void*>(tail), start + span - tail);
  void* memory = reinterpret_cast<void*>(aligned);
  // Plain pages, no huge-page advice: a huge page that was given back to a
  // virtual machine's host costs about five times as much to make present
  // again as the same memory in plain pages, and a first read meets mostly
  // such pages.
  MakePresent(memory, bytes);
  return memory;
}

void MakePresent(void* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Advice only: an older kernel leaves the pages to be faulted in one by one.
  ::madvise(memory, bytes, MADV_POPULATE_WRITE);
#else
  (void)memory;
  (void)bytes;
#endif
}

void FreeBlock(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes != 0) ::munmap(memory, bytes);
}

}  // namespace platform
