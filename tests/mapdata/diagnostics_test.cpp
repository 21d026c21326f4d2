// The debug lines of failure paths: one line, the subject in brackets.
#include "mapdata/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DebugLine, WritesTheTextAndTheSubjectAsOneLine) {
  struct Row {
    const char* text;
    const char* subject;
    const char* expected;
  };
  const Row rows[] = {
      {"map files not loaded to the end", "", "map files not loaded to the end\r\n"},
      {"map objects not drawn to the end", "/maps/set.dat", "map objects not drawn to the end ( /maps/set.dat )\r\n"},
  };
  // An empty subject drops the brackets along with their blanks, and both forms end in \r\n.
  for (const Row& row : rows) {
    ::testing::internal::CaptureStderr();
    // Capturing starts anew for each row, so the comparison covers exactly the output of this one
    // call.
    DebugLine(row.text, row.subject);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.expected) << row.text;
  }
}

}  // namespace
