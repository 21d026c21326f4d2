#pragma once
// Memory figures of the machine and of this process, as far as the system has
// them: /proc/meminfo, sysinfo and the address-space limit.

#include <cstdint>
#include <string>

namespace platform {

// Every figure is 0 where the system has no such value.
struct MemoryStatus {
  int64_t LoadPercent = 0;        // [%] share of physical memory in use
  int64_t TotalPhysical = 0;      // [bytes]
  int64_t AvailablePhysical = 0;  // [bytes] MemAvailable: what can be had without swapping
  int64_t TotalSwap = 0;          // [bytes]
  int64_t FreeSwap = 0;           // [bytes]
  int64_t TotalAddressSpace = 0;  // [bytes] RLIMIT_AS, or the user address space when unlimited
  int64_t FreeAddressSpace = 0;   // [bytes] TotalAddressSpace minus this process's VmSize
  int64_t FreeExtended = 0;       // [bytes] no such memory here: always 0
};

// Fills status afresh. False when neither /proc/meminfo nor sysinfo answered;
// status then holds zeros.
bool ReadMemoryStatus(MemoryStatus& status);

// Name of the environment variable that sets the memory budget by hand.
inline constexpr const char* kMemoryBudgetVariable = "QUORVANE_MEMORY_BUDGET";

// The memory budget set in QUORVANE_MEMORY_BUDGET: true with bytes set when
// the variable holds a plain decimal number of bytes that fits in 63 bits;
// false (bytes untouched) when it is unset, empty or anything else.
bool MemoryBudgetOverride(int64_t& bytes);

// Parses a whole text of decimal digits into value; false (value untouched)
// for an empty text, any other character, or a number beyond INT64_MAX.
bool ParseByteCount(const std::string& text, int64_t& value);

}  // namespace platform
