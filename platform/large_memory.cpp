#include "platform/large_memory.h"

#include "platform/block_memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

std::size_t PageSize() { return PageBytes(); }

std::size_t MappedSize(std::size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - PageSize()) return nullptr;
  void* p = ::mmap(nullptr, MappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreeLarge(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes != 0) ::munmap(memory, MappedSize(bytes));
}

}  // namespace platform
