#pragma once
// Memory for large, short-lived-to-load buffers and record blocks. On a
// machine that offers it the memory comes in huge pages, so filling tens of
// megabytes costs a few page faults instead of tens of thousands.

#include <cstddef>

namespace platform {

// Zero-filled memory of at least `bytes`, aligned for any type; null when it
// cannot be had. Release it with FreeLarge and the same size.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes);

}  // namespace platform
