#pragma once
// Memory for large, short-lived-to-load buffers and record blocks, mapped
// apart from the general heap so that it goes back to the system whole when
// released. Plain pages: on a virtual machine, huge pages the host has taken
// back cost about five times as much to have again as the same memory in
// plain pages, and a process that has just started meets mostly such pages.

#include <cstddef>

namespace platform {

// Zero-filled memory of at least `bytes`, aligned for any type; null when it
// cannot be had. Release it with FreeLarge and the same size. Its pages are
// made on first touch, or with `filledAtOnce` (for memory written in full
// right away) all in one go, which costs less than one fault per page.
void* AllocateLarge(std::size_t bytes, bool filledAtOnce = false);
void FreeLarge(void* memory, std::size_t bytes);

}  // namespace platform
