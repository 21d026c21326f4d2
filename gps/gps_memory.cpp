#include "gps/gps_memory.h"

#include "platform/block_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// Under the address sanitizer every block comes from the general heap, so
// a use after free or an overrun of a record is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_GPS_HEAP_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_GPS_HEAP_BLOCKS 1
#endif
#endif

namespace gps_memory {

#ifndef QUORVANE_GPS_HEAP_BLOCKS
namespace {

// From here on an array's memory is mapped and made present at once.
constexpr std::size_t kMappedArray = std::size_t{256} << 10;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Large arrays are made of whole huge pages.
std::size_t MappedArrayBytes(std::size_t bytes) {
  const std::size_t unit = bytes >= kHugePage ? kHugePage : platform::PageBytes();
  return (bytes + unit - 1) / unit * unit;
}

std::size_t ArrayAlignment(std::size_t bytes) { return bytes >= kHugePage ? kHugePage : platform::PageBytes(); }

}  // namespace
#endif

void* AllocateArray(std::size_t bytes) {
#ifndef QUORVANE_GPS_HEAP_BLOCKS
  if (bytes >= kMappedArray) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    void* array = platform::AllocateBlock(MappedArrayBytes(bytes), ArrayAlignment(bytes));
    if (array == nullptr) throw std::bad_alloc();
    return array;
  }
#endif
  return ::operator new(bytes > 0 ? bytes : 1);
}

void FreeArray(void* array, std::size_t bytes) noexcept {
  if (array == nullptr) return;
#ifndef QUORVANE_GPS_HEAP_BLOCKS
  if (bytes >= kMappedArray) {
    platform::FreeBlock(array, MappedArrayBytes(bytes));
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete(array);
}

#ifdef QUORVANE_GPS_HEAP_BLOCKS

void* Allocate(std::size_t bytes) { return ::operator new(bytes > 0 ? bytes : 1); }

void Free(void* block) noexcept { ::operator delete(block); }

#else

namespace {

// Every chunk starts at a multiple of kAlign, so a block finds its chunk's
// header by rounding its address down.
constexpr std::size_t kAlign = std::size_t{4} << 20;
constexpr std::size_t kFirstChunk = std::size_t{64} << 10;   // a thread's first chunk; doubles up to kAlign
constexpr std::size_t kLargeBlock = std::size_t{256} << 10;  // from here on a block gets a chunk of its own
// While a thread cuts blocks from a chunk, the chunk's count holds this
// reserve instead of one count per block; the cutting thread counts its
// blocks privately and gives back the unused part of the reserve when it
// moves on, so the count reaches zero only after the thread has let go and
// every block was freed.
constexpr int64_t kReserve = int64_t{1} << 40;

struct alignas(16) Chunk {
  std::atomic<int64_t> live;  // blocks not yet freed (plus the reserve while cut from)
  std::size_t bytes;          // the mapped size
};
constexpr std::size_t kHeader = sizeof(Chunk);

void Release(Chunk* chunk, int64_t count) noexcept {
  if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) platform::FreeBlock(chunk, chunk->bytes);
}

Chunk* NewChunk(std::size_t bytes, int64_t live) {
  void* memory = platform::AllocateBlock(bytes, kAlign);
  if (memory == nullptr) throw std::bad_alloc();
  auto* chunk = new (memory) Chunk;
  chunk->live.store(live, std::memory_order_relaxed);
  chunk->bytes = bytes;
  return chunk;
}

// The chunk this thread cuts from. Trivial, so using it costs no guard.
struct Cutter {
  Chunk* chunk = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  int64_t cut = 0;  // blocks cut from chunk
  std::size_t nextBytes = kFirstChunk;

  void LetGo() noexcept {
    if (chunk != nullptr) Release(chunk, kReserve - cut);
    chunk = nullptr;
    next = end = nullptr;
    cut = 0;
  }
};

thread_local Cutter tCutter;

// Lets go of the thread's chunk when the thread ends.
struct CutterRelease {
  bool armed = false;
  ~CutterRelease() { tCutter.LetGo(); }
};
thread_local CutterRelease tRelease;

void* AllocateSlow(Cutter& t, std::size_t bytes) {
  if (t.chunk != nullptr && t.chunk->live.load(std::memory_order_acquire) == kReserve - t.cut) {
    // Every block of the chunk is free again: start it over, the count back
    // at the bare reserve (no other thread holds a block to change it).
    t.chunk->live.fetch_add(t.cut, std::memory_order_relaxed);
    t.next = reinterpret_cast<char*>(t.chunk) + kHeader;
    t.cut = 0;
    if (static_cast<std::size_t>(t.end - t.next) >= bytes) return nullptr;
  }
  tRelease.armed = true;
  Chunk* fresh = NewChunk(t.nextBytes, kReserve);
  t.LetGo();
  t.chunk = fresh;
  t.next = reinterpret_cast<char*>(fresh) + kHeader;
  t.end = reinterpret_cast<char*>(fresh) + fresh->bytes;
  if (t.nextBytes < kAlign) t.nextBytes *= 2;
  return nullptr;
}

}  // namespace

void* Allocate(std::size_t bytes) {
  bytes = (bytes + 7) & ~std::size_t{7};
  if (bytes == 0) bytes = 8;
  if (bytes >= kLargeBlock) {
    const std::size_t page = platform::PageBytes();
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    const std::size_t mapped = (kHeader + bytes + page - 1) / page * page;
    return reinterpret_cast<char*>(NewChunk(mapped, 1)) + kHeader;
  }
  Cutter& t = tCutter;
  if (static_cast<std::size_t>(t.end - t.next) < bytes) AllocateSlow(t, bytes);
  void* block = t.next;
  t.next += bytes;
  ++t.cut;
  return block;
}

void Free(void* block) noexcept {
  if (block == nullptr) return;
  auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) &
                                         ~(static_cast<std::uintptr_t>(kAlign) - 1));
  Release(chunk, 1);
}

#endif

}  // namespace gps_memory
