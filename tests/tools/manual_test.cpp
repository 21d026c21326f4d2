// The help file the build makes from the manual's source.

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string kManual = std::string(QUORVANE_TEST_BIN_DIR) + "/MELVOKartixHilfe.pdf";
const std::string kSource = std::string(QUORVANE_TEST_SOURCE_DIR) + "/resources/manual/handbuch.html";

// The headings of the source, their markup and entities left out.
std::vector<std::string> SourceHeadings() {
  // Both this string and the regex below are named locals because the iterator keeps references
  // into them while it walks the matches.
  const std::string html = ReadFileBytes(kSource);
  // Group 1 stops at the first '<', so a heading with a tag nested inside it does not match at
  // all.
  const std::regex heading("<h[12][^>]*>([^<]*)</h[12]>");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), heading); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

bool HaveProgram(const char* name) {
  // The name goes into the shell command unquoted, so it must be a plain word.
  const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// Spaces and line ends as the text extraction leaves them do not matter.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    // "Karte drucken" becomes "Kartedrucken", so a heading wrapped over two lines in the PDF still
    // matches once both sides are squeezed.
    if (c == ' ' || c == '\n' || c == '\r' || c == '\f' || c == '\t') continue;
    out += c;
  }
  return out;
}

TEST(Manual, IsAPdfFile) {
  const std::string pdf = ReadFileBytes(kManual);
  ASSERT_GT(pdf.size(), 1000u) << kManual;
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST(Manual, HoldsEveryHeadingOfItsSource) {
  const std::vector<std::string> headings = SourceHeadings();
  // Without this minimum, an empty list would let the loop at the end pass without comparing
  // anything. It runs before the skip, so the source is checked even where the tools are absent.
  ASSERT_GE(headings.size(), 10u);
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  TempFolder folder;
  const std::string text = folder / "manual.txt";
  const std::string info = folder / "info.txt";
  // Error output joins the same file, so a failure shows what the tool said.
  ASSERT_EQ(std::system(("pdfinfo '" + kManual + "' > '" + info + "' 2>&1").c_str()), 0) << ReadFileBytes(info);
  EXPECT_NE(ReadFileBytes(info).find("Pages:"), std::string::npos);
  ASSERT_EQ(std::system(("pdftotext -enc UTF-8 '" + kManual + "' '" + text + "'").c_str()), 0);
  const std::string extracted = Squeezed(ReadFileBytes(text));
  // This proves presence only, not order or count.
  for (const std::string& heading : headings)
    EXPECT_NE(extracted.find(Squeezed(heading)), std::string::npos) << heading;
}

}  // namespace
