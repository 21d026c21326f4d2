/*
 * Takes one reading of the machine's memory and gives it two uses: a free byte count for the
 * caller and a text for the standard output. The byte count is settled first, so it is set even
 * when the reading fails and no text follows.
 */
#include "mapdata/memory_report.h"

#include <cinttypes>
#include <cstdio>

namespace {

// A minimum, not a limit: 9,999,999 KB still fits, while a longer number is printed whole and
// pushes the rest of its line to the right.
constexpr int kFieldWidth = 7;  // [characters] room of each number

int64_t Kilobytes(int64_t bytes) { return bytes / 1024; }

}  // namespace

std::string FormatMemoryReport(const platform::MemoryStatus& status) {
  char text[1024];
  // Each * takes an int argument ahead of its value, so widths and values must stay paired and in
  // the order of the lines.
  const int length = std::snprintf(text, sizeof text,
                                   "There is  %*ld percent of memory in use.\n"
                                   "There are %*" PRId64
                                   " total KB of physical memory.\n"
                                   "There are %*" PRId64
                                   " free  KB of physical memory.\n"
                                   "There are %*" PRId64
                                   " total KB of paging file.\n"
                                   "There are %*" PRId64
                                   " free  KB of paging file.\n"
                                   "There are %*" PRId64
                                   " total KB of virtual memory.\n"
                                   "There are %*" PRId64
                                   " free  KB of virtual memory.\n"
                                   "There are %*" PRId64 " free  KB of extended memory.\n",
                                   kFieldWidth, static_cast<long>(status.LoadPercent), kFieldWidth,
                                   Kilobytes(status.TotalPhysical), kFieldWidth, Kilobytes(status.AvailablePhysical),
                                   kFieldWidth, Kilobytes(status.TotalSwap), kFieldWidth, Kilobytes(status.FreeSwap),
                                   kFieldWidth, Kilobytes(status.TotalAddressSpace), kFieldWidth,
                                   Kilobytes(status.FreeAddressSpace), kFieldWidth, Kilobytes(status.FreeExtended));
  // Eight lines of at most about 70 characters never come near the buffer's end.
  if (length < 0) return std::string();
  // snprintf returns the length the whole text needs, even if it was cut; a result of 1100 would
  // therefore give the 1023 characters stored before the closing zero.
  return std::string(text, static_cast<std::size_t>(length) < sizeof text ? length : sizeof text - 1);
}

int ReportMemoryStatus(int64_t& freePhysical) {
  platform::MemoryStatus status;
  const bool known = platform::ReadMemoryStatus(status);
  freePhysical = status.AvailablePhysical;
  int64_t budget = 0;
  if (platform::MemoryBudgetOverride(budget)) freePhysical = budget;
  // Comes after the override, so a caller that gets -1 can still use a budget set by the variable.
  if (!known) return -1;

  // One write for the whole report, so no other output lands inside it.
  const std::string report = FormatMemoryReport(status);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  return 0;
}
