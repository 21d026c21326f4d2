/*
 * Formats signed integers for people to read, working on an unsigned magnitude with the sign put
 * in front.
 */
#include "tools/mapset/writer/number_text.h"

#include <cstdio>

namespace mapset {

std::string Grouped(int64_t value) {
  const bool negative = value < 0;
  // Subtracting in unsigned arithmetic also works for INT64_MIN, whose negation would overflow
  // int64_t.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out = negative ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 becomes 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string Degrees(int64_t units) {
  char text[48];
  const bool negative = units < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  // Zero padding keeps the decimal places: 5 prints as 0.0000005.
  std::snprintf(text, sizeof text, "%s%llu.%07llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 10000000),
                static_cast<unsigned long long>(magnitude % 10000000));
  return text;
}

}  // namespace mapset
