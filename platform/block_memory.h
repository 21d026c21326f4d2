#pragma once
// Memory in aligned blocks whose pages are all made present at once, for
// allocators that fill many megabytes right away: one call makes the pages
// instead of one page fault per page.

#include <cstddef>

namespace platform {

// Zero-filled memory of `bytes` (a multiple of the page size) starting at a
// multiple of `alignment` (a power of two, at least the page size), in
// plain pages; null when it cannot be had. Release it with FreeBlock and the
// same size.
void* AllocateBlock(std::size_t bytes, std::size_t alignment);
void FreeBlock(void* memory, std::size_t bytes);

// Makes the pages of mapped memory present in one go, where the system
// can; otherwise they come on first touch as ever.
void MakePresent(void* memory, std::size_t bytes);

// The page size of the system [bytes].
std::size_t PageBytes();

// `bytes` rounded up to whole pages.
inline std::size_t WholePages(std::size_t bytes) { return (bytes + PageBytes() - 1) / PageBytes() * PageBytes(); }

}  // namespace platform
