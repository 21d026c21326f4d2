#include "platform/memory_status.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include "platform/file_io.h"

namespace platform {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// a * b for non-negative numbers, held at INT64_MAX instead of overflowing.
int64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  if (a > static_cast<uint64_t>(kInt64Max) / b) return kInt64Max;
  return static_cast<int64_t>(a * b);
}

// The figure of a "Key:   1234 kB" line of a /proc text, in bytes; -1 when the
// key is missing or its number cannot be read.
int64_t ProcFigure(const std::string& text, const std::string& key) {
  const std::string wanted = key + ":";
  std::size_t pos = 0;
  for (;;) {
    pos = text.find(wanted, pos);
    if (pos == std::string::npos) return -1;
    if (pos == 0 || text[pos - 1] == '\n') break;  // only a key at the start of a line
    pos += wanted.size();
  }
  pos += wanted.size();
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  std::size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  int64_t number = 0;
  if (!ParseByteCount(text.substr(pos, end - pos), number)) return -1;
  // The kernel states these figures in kB (units of 1024 bytes).
  const bool kiloBytes = text.compare(end, 3, " kB") == 0;
  return kiloBytes ? SaturatingProduct(static_cast<uint64_t>(number), 1024) : number;
}

// The user address space of the architecture, for a process without a limit.
int64_t ArchitectureAddressSpace() {
#if defined(__x86_64__) || defined(__aarch64__) || defined(__powerpc64__) || defined(__s390x__)
  return int64_t{1} << 47;  // lower half of a 48-bit address space (4-level page tables)
#else
  return sizeof(void*) == 8 ? int64_t{1} << 47 : int64_t{3} << 30;  // 3 GiB: common 32-bit split
#endif
}

}  // namespace

bool ParseByteCount(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (number > (kInt64Max - digit) / 10) return false;
    number = number * 10 + digit;
  }
  value = number;
  return true;
}

bool MemoryBudgetOverride(int64_t& bytes) {
  const char* text = std::getenv(kMemoryBudgetVariable);
  return text != nullptr && ParseByteCount(text, bytes);
}

bool ReadMemoryStatus(MemoryStatus& status) {
  status = MemoryStatus{};

  std::string meminfo;
  const bool haveMeminfo = ReadWholeFile("/proc/meminfo", meminfo);
  int64_t total = haveMeminfo ? ProcFigure(meminfo, "MemTotal") : -1;
  int64_t available = haveMeminfo ? ProcFigure(meminfo, "MemAvailable") : -1;
  int64_t swapTotal = haveMeminfo ? ProcFigure(meminfo, "SwapTotal") : -1;
  int64_t swapFree = haveMeminfo ? ProcFigure(meminfo, "SwapFree") : -1;

  // sysinfo fills the gaps: kernels before 3.14 have no MemAvailable, and a
  // sandbox may hide /proc.
  struct sysinfo info {};
  const bool haveSysinfo = ::sysinfo(&info) == 0;
  if (haveSysinfo) {
    const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    if (total < 0) total = SaturatingProduct(info.totalram, unit);
    // Free plus buffer memory: the nearest that sysinfo has to MemAvailable.
    if (available < 0) available = SaturatingProduct(static_cast<uint64_t>(info.freeram) + info.bufferram, unit);
    if (swapTotal < 0) swapTotal = SaturatingProduct(info.totalswap, unit);
    if (swapFree < 0) swapFree = SaturatingProduct(info.freeswap, unit);
  }
  if (total < 0 && available < 0) return false;

  status.TotalPhysical = total < 0 ? 0 : total;
  status.AvailablePhysical = available < 0 ? 0 : available;
  status.TotalSwap = swapTotal < 0 ? 0 : swapTotal;
  status.FreeSwap = swapFree < 0 ? 0 : swapFree;
  if (status.TotalPhysical > 0 && status.AvailablePhysical <= status.TotalPhysical) {
    // The second form only guards against overflow on absurd figures.
    const int64_t used = status.TotalPhysical - status.AvailablePhysical;
    status.LoadPercent = used > kInt64Max / 100 ? used / (status.TotalPhysical / 100)
                                                : used * 100 / status.TotalPhysical;
  }

  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    status.TotalAddressSpace = limit.rlim_cur > static_cast<rlim_t>(kInt64Max) ? kInt64Max
                                                                               : static_cast<int64_t>(limit.rlim_cur);
  } else {
    status.TotalAddressSpace = ArchitectureAddressSpace();
  }
  std::string self;
  const int64_t used = ReadWholeFile("/proc/self/status", self) ? ProcFigure(self, "VmSize") : -1;
  if (used >= 0) {
    // Sanitizer builds reserve more than the address space holds: no less than 0.
    status.FreeAddressSpace = used >= status.TotalAddressSpace ? 0 : status.TotalAddressSpace - used;
  }
  return true;
}

}  // namespace platform
