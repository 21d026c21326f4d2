#pragma once
// Memory for GPS records and their texts. A file of a million positions
// makes millions of small objects at once; taking them one by one from the
// general heap, each page faulted in on first touch, costs many times the
// reading of the file. Here each thread cuts blocks from its own chunk of
// memory made present in one go; a chunk goes back when its last block is
// freed, by whichever thread frees it, so records keep plain owning
// pointers and move freely between lists and threads.

#include <cstddef>
#include <new>

namespace gps_memory {

// A block of `bytes`, aligned to 8 bytes; throws std::bad_alloc when no
// memory is left.
void* Allocate(std::size_t bytes);
// Gives back a block from Allocate; null is ignored.
void Free(void* block) noexcept;

// What the record memory holds in chunks of the full size: those in use
// and those kept for reuse (never more than are in use, and at most 64).
// Without chunks (under the address sanitizer every block comes from the
// general heap) both are 0 and tracked is false.
struct ChunkCounts {
  bool tracked = false;
  std::size_t inUse = 0;
  std::size_t spare = 0;
};
ChunkCounts CountChunks();

// Arrays of a million entries (the lists of records) take their memory
// made present in one go as well; small ones come from the general heap.
void* AllocateArray(std::size_t bytes);
void FreeArray(void* array, std::size_t bytes) noexcept;

// The allocator of the record lists.
template <class T>
struct ListAllocator {
  using value_type = T;
  ListAllocator() noexcept = default;
  template <class U>
  ListAllocator(const ListAllocator<U>& /*other*/) noexcept {}
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateArray(count * sizeof(T)));
  }
  void deallocate(T* array, std::size_t count) noexcept { FreeArray(array, count * sizeof(T)); }
  template <class U>
  bool operator==(const ListAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

}  // namespace gps_memory
