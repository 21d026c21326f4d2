#pragma once
// The memory report: the machine's memory figures as eight lines on the
// standard output, and the free physical memory that sets the loading budget.

#include <cstdint>
#include <string>

#include "platform/memory_status.h"

// Sets freePhysical to the free physical memory in bytes and writes the eight
// report lines to the standard output in one write. When the environment
// variable QUORVANE_MEMORY_BUDGET holds a valid byte count, freePhysical is
// that count instead; the lines still show the machine's own figures.
// Returns 0 when the report was written, -1 when the system gave no memory
// figures (nothing written, freePhysical 0 unless set by the variable).
int ReportMemoryStatus(int64_t& freePhysical);

// The eight report lines for the given figures, each number right-aligned in
// 7 columns; sizes in KB (bytes / 1024, truncated).
std::string FormatMemoryReport(const platform::MemoryStatus& status);
