/*
 * Checks the memory report in two ways. One test formats a status filled in by hand and compares
 * the whole text; the others run the real report through RunReport, which captures standard
 * output, and read the eight numbers back with ParseReport. Those numbers are then compared with
 * the free physical memory returned by the same call. The override rows set the memory budget
 * variable first and check when it replaces that returned value.
 */
#include "mapdata/memory_report.h"

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace {

// The fixed text around the number of each report line, in order.
const std::array<std::pair<const char*, const char*>, 8> kLines = {{
    {"There is  ", " percent of memory in use."},
    {"There are ", " total KB of physical memory."},
    {"There are ", " free  KB of physical memory."},
    {"There are ", " total KB of paging file."},
    {"There are ", " free  KB of paging file."},
    {"There are ", " total KB of virtual memory."},
    {"There are ", " free  KB of virtual memory."},
    {"There are ", " free  KB of extended memory."},
}};

// The eight numbers of a report, or nullopt when any line is off: wrong text,
// a number not right-aligned in 7 columns, a missing or extra line.
std::optional<std::array<int64_t, 8>> ParseReport(const std::string& text) {
  std::array<int64_t, 8> numbers{};
  size_t pos = 0;
  for (size_t i = 0; i < kLines.size(); ++i) {
    const size_t end = text.find('\n', pos);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::string prefix = kLines[i].first, suffix = kLines[i].second;
    // The 7 keeps prefix and suffix from overlapping in a short line, so the substr below cannot
    // underflow.
    if (line.size() < prefix.size() + suffix.size() + 7 || line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
      return std::nullopt;
    const std::string field = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    const size_t digits = field.find_first_not_of(' ');
    // A number wider than seven columns may not be padded: "137438953472" passes, " 12345678" does
    // not.
    if (digits == std::string::npos || (field.size() > 7 && digits != 0)) return std::nullopt;
    if (field.find_first_not_of("0123456789", digits) != std::string::npos) return std::nullopt;
    numbers[i] = std::stoll(field.substr(digits));
  }
  // Text left after the eighth newline means an extra line.
  if (pos != text.size()) return std::nullopt;
  return numbers;
}

// freePhysical starts at -1, so an output that is never set does not pass for a budget of 0.
struct Report {
  int result = 0;
  int64_t freePhysical = -1;
  std::string text;
};

Report RunReport() {
  Report report;
  testing::internal::CaptureStdout();
  report.result = ReportMemoryStatus(report.freePhysical);
  report.text = testing::internal::GetCapturedStdout();
  return report;
}

TEST(MemoryReportTest, FormatsKilobytesRightAlignedInSevenColumns) {
  platform::MemoryStatus status;
  status.LoadPercent = 42;
  // This is 16777216 KB, eight digits, so the field already grows by one column.
  status.TotalPhysical = int64_t{16} << 30;
  status.AvailablePhysical = 2047;  // truncated to 1 KB
  status.TotalSwap = 1023;          // truncated to 0 KB
  status.FreeSwap = 0;
  status.TotalAddressSpace = int64_t{1} << 47;  // wider than the field
  // The largest number that fills the seven columns exactly; the product exceeds 32 bits, hence
  // the int64_t factor.
  status.FreeAddressSpace = 9999999 * int64_t{1024};
  status.FreeExtended = 0;
  EXPECT_EQ(FormatMemoryReport(status),
            "There is       42 percent of memory in use.\n"
            "There are 16777216 total KB of physical memory.\n"
            "There are       1 free  KB of physical memory.\n"
            "There are       0 total KB of paging file.\n"
            "There are       0 free  KB of paging file.\n"
            "There are 137438953472 total KB of virtual memory.\n"
            "There are 9999999 free  KB of virtual memory.\n"
            "There are       0 free  KB of extended memory.\n");
}

TEST(MemoryReportTest, WritesEightLinesAgreeingWithTheOutput) {
  // A valid budget in the environment would replace the output, and the comparison with the
  // printed free memory could then fail.
  ScopedEnvVar unset(platform::kMemoryBudgetVariable, nullptr);
  const Report report = RunReport();
  ASSERT_EQ(report.result, 0);
  const auto numbers = ParseReport(report.text);
  ASSERT_TRUE(numbers) << report.text;
  const auto& [load, total, freeKb, swapTotal, swapFree, vmTotal, vmFree, extended] = *numbers;
  EXPECT_GT(report.freePhysical, 0);
  EXPECT_EQ(freeKb, report.freePhysical / 1024) << "the output is the free physical memory of the report";
  EXPECT_GT(total, 0);
  EXPECT_LE(freeKb, total);
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
  // Both may be 0 on a machine without swap, so no lower bound is checked.
  EXPECT_LE(swapFree, swapTotal);
  EXPECT_GT(vmTotal, 0);
  EXPECT_LE(vmFree, vmTotal);
  EXPECT_EQ(extended, 0);
}

struct OverrideRow {
  const char* name;
  const char* value;
  std::optional<int64_t> budget;  // nullopt: the variable is ignored
};

void PrintTo(const OverrideRow& row, std::ostream* out) { *out << row.name; }

// strtoll alone would accept " 5", "-5" and the 12 of "12x"; these rows demand plain digits up to
// INT64_MAX, and one more is ignored.
const OverrideRow kOverrideRows[] = {
    {"plain_number", "123456789", 123456789},      {"zero", "0", 0},
    {"largest", "9223372036854775807", INT64_MAX}, {"empty", "", std::nullopt},
    {"trailing_letters", "12x", std::nullopt},     {"negative", "-5", std::nullopt},
    {"leading_space", " 5", std::nullopt},         {"too_large", "9223372036854775808", std::nullopt},
};

class MemoryBudgetOverrideTest : public testing::TestWithParam<OverrideRow> {};

TEST_P(MemoryBudgetOverrideTest, SetsTheOutputOnlyWhenValid) {
  const OverrideRow& row = GetParam();
  ScopedEnvVar budget(platform::kMemoryBudgetVariable, row.value);
  const Report report = RunReport();
  ASSERT_EQ(report.result, 0);
  const auto numbers = ParseReport(report.text);
  ASSERT_TRUE(numbers) << "the report is written either way:\n" << report.text;
  if (row.budget) {
    // Compared in bytes, since a budget need not be whole kilobytes: 123456789 is 120563 KB and
    // 277 bytes.
    EXPECT_EQ(report.freePhysical, *row.budget);
  } else {
    // Index 2 is the free physical memory line, printed in whole kilobytes.
    EXPECT_EQ(report.freePhysical / 1024, (*numbers)[2]);
  }
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, MemoryBudgetOverrideTest, testing::ValuesIn(kOverrideRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
