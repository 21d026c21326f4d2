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

// Asks for huge pages for the whole huge pages inside memory .. memory +
// bytes, memory allocated elsewhere (such as the reserved room of a large
// string) and not yet written. Advice only: nothing is moved or freed.
void AdviseHugePages(void* memory, std::size_t bytes);

}  // namespace platform
