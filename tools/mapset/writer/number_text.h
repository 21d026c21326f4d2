#pragma once
// Numbers as the tools print them in summaries and reports.

#include <cstdint>
#include <string>

namespace mapset {

// Numbers with thousands separators, for reading large counts.
std::string Grouped(int64_t value);
// A world coordinate in degrees, e.g. "50.1234567".
std::string Degrees(int64_t units);

}  // namespace mapset
