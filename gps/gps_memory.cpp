#include "gps/gps_memory.h"

#include "platform/block_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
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

void GiveCountedFrees() noexcept;

// From here on an array's memory is mapped and made present at once.
constexpr std::size_t kMappedArray = std::size_t{256} << 10;

}  // namespace
#endif

void* AllocateArray(std::size_t bytes) {
#ifndef QUORVANE_GPS_HEAP_BLOCKS
  if (bytes >= kMappedArray) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    void* array = platform::AllocateBlock(platform::WholePages(bytes), platform::PageBytes());
    if (array == nullptr) throw std::bad_alloc();
    return array;
  }
#endif
  return ::operator new(bytes > 0 ? bytes : 1);
}

void FreeArray(void* array, std::size_t bytes) noexcept {
  if (array == nullptr) return;
#ifndef QUORVANE_GPS_HEAP_BLOCKS
  // A list's array goes after its records: their counted frees with it.
  GiveCountedFrees();
  if (bytes >= kMappedArray) {
    platform::FreeBlock(array, platform::WholePages(bytes));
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

ChunkCounts CountChunks() { return {}; }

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
  Chunk* nextSpare;           // while kept as a spare
};
constexpr std::size_t kHeader = sizeof(Chunk);

// Chunks of the full size whose blocks were all freed are kept for reuse,
// never more of them than full-size chunks are in use, and at most
// kMostSpares. A new GPS file is read while the lists of the one before
// still hold their chunks; once those are freed, they are kept, and the
// next read finds its memory present instead of paying again for fresh
// pages, which costs about as much as the parsing. When the lists shrink or
// go, the spares go too.
constexpr std::size_t kMostSpares = 64;  // 256 MiB: the records of some 1.5 million points

class SpareChunks {
public:
  // A spare counted as in use, or null when there is none.
  Chunk* Take() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    Chunk* chunk = spares_;
    if (chunk != nullptr) {
      spares_ = chunk->nextSpare;
      --spareCount_;
      ++inUse_;
    }
    return chunk;
  }

  void CountNew() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++inUse_;
  }

  // A chunk no block is cut from any more: kept, or given back with the
  // spares beyond the count in use.
  void Give(Chunk* chunk) noexcept {
    Chunk* surplus = nullptr;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --inUse_;
      chunk->nextSpare = spares_;
      spares_ = chunk;
      ++spareCount_;
      while (spareCount_ > std::min(inUse_, kMostSpares)) {
        Chunk* last = spares_;
        spares_ = last->nextSpare;
        --spareCount_;
        last->nextSpare = surplus;
        surplus = last;
      }
    }
    // Unmapped outside the lock: the other threads' reads need not wait.
    while (surplus != nullptr) {
      Chunk* next = surplus->nextSpare;
      platform::FreeBlock(surplus, kAlign);
      surplus = next;
    }
  }

  ChunkCounts Count() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    return {true, inUse_, spareCount_};
  }

private:
  std::mutex mutex_;
  Chunk* spares_ = nullptr;
  std::size_t spareCount_ = 0;
  std::size_t inUse_ = 0;  // full-size chunks mapped and not spare
};

// Never destroyed: blocks may be freed while statics are torn down.
SpareChunks& Spares() {
  static auto* spares = new SpareChunks;
  return *spares;
}

void Release(Chunk* chunk, int64_t count) noexcept {
  if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  if (chunk->bytes == kAlign) {
    Spares().Give(chunk);
  } else {
    platform::FreeBlock(chunk, chunk->bytes);
  }
}

// A chunk of `bytes`; a spare of the full size when there is one and
// `bytes` is the full size or `spareWillDo` is set.
Chunk* NewChunk(std::size_t bytes, int64_t live, bool spareWillDo = false) {
  Chunk* chunk = nullptr;
  if (bytes == kAlign || spareWillDo) chunk = Spares().Take();
  if (chunk == nullptr) {
    void* memory = platform::AllocateBlock(bytes, kAlign);
    if (memory == nullptr) throw std::bad_alloc();
    chunk = new (memory) Chunk;
    chunk->bytes = bytes;
    if (bytes == kAlign) Spares().CountNew();
  }
  chunk->live.store(live, std::memory_order_relaxed);
  chunk->nextSpare = nullptr;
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

// Frees are counted here while they fall into one chunk, as the records and
// texts of a list being freed do, and then given to the chunk's count at
// once: one atomic operation per chunk instead of one per block.
struct Freed {
  Chunk* chunk = nullptr;
  int64_t count = 0;

  void Give() noexcept {
    if (chunk == nullptr) return;
    Chunk* const c = chunk;
    const int64_t n = count;
    chunk = nullptr;
    count = 0;
    Release(c, n);
  }
};

thread_local Freed tFreed;

// Lets go of the thread's chunk and gives its counted frees when the
// thread ends.
struct CutterRelease {
  bool armed = false;
  ~CutterRelease() {
    tFreed.Give();
    tCutter.LetGo();
  }
};
thread_local CutterRelease tRelease;

void* AllocateSlow(Cutter& t, std::size_t bytes) {
  // Frees still counted here might be all the chunk is waiting for.
  tFreed.Give();
  if (t.chunk != nullptr && t.chunk->live.load(std::memory_order_acquire) == kReserve - t.cut) {
    // Every block of the chunk is free again: start it over, the count back
    // at the bare reserve (no other thread holds a block to change it).
    t.chunk->live.fetch_add(t.cut, std::memory_order_relaxed);
    t.next = reinterpret_cast<char*>(t.chunk) + kHeader;
    t.cut = 0;
    if (static_cast<std::size_t>(t.end - t.next) >= bytes) return nullptr;
  }
  tRelease.armed = true;
  // A spare is present memory already: taken whole even by a thread that
  // would start small.
  Chunk* fresh = NewChunk(t.nextBytes, kReserve, true);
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
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    const std::size_t mapped = platform::WholePages(kHeader + bytes);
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
  Freed& f = tFreed;
  if (f.chunk == chunk) {
    ++f.count;
    return;
  }
  f.Give();
  // The last block of a chunk (a large block has one of its own) lets the
  // chunk go at once.
  if (chunk->live.load(std::memory_order_relaxed) == 1) {
    Release(chunk, 1);
    return;
  }
  tRelease.armed = true;
  f.chunk = chunk;
  f.count = 1;
}

namespace {
void GiveCountedFrees() noexcept { tFreed.Give(); }
}  // namespace

ChunkCounts CountChunks() { return Spares().Count(); }

#endif

}  // namespace gps_memory
