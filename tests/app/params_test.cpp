#include "app/params.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(Params, ParseYieldsAtMostOneRecord) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "GPS Daten");
  const std::string gps = dir / "GPS Daten/woche 12.xml";
  std::ofstream(gps) << "x";

  struct Row {
    std::string cmdLine;
    int records;
    int type;
    std::string value;
  };
  const Row rows[] = {
      {"", 0, 0, ""},
      {"   ", 1, 1, "  "},  // blanks before the last position belong to the token
      {"daten/gps.xml", 1, 1, "daten/gps.xml"},
      {"\"" + gps + "\"", 1, 1, gps},  // quoted path with blanks
      {gps, 1, 1, gps},                // the same without quotes
      {gps + " ", 1, 1, gps},
      {"zwei worte", 1, 1, "zwei worte"},
      {"/schalter", 1, 0, "/schalter"},
      {"\"/schalter\"", 1, 0, "/schalter"},
      {dir / "fehlt.xml", 1, 0, dir / "fehlt.xml"},   // '/' and nothing there: a switch
      {"\"pfad/ohne ende", 1, 1, "pfad/ohne ende "},  // unclosed quote keeps the appended blank
      {"a\"b\"c", 1, 1, "abc"},                       // quotes are dropped wherever they stand
      {"\"\"", 0, 0, ""},
      {"\"a\" \"b\"", 1, 1, "a b"},
  };
  for (const Row& row : rows) {
    CParams params;
    params.CmdLine = row.cmdLine;
    params.Items.push_back({1, "stale"});
    params.Parse();
    ASSERT_EQ(static_cast<int>(params.Items.size()), row.records) << "[" << row.cmdLine << "]";
    if (row.records == 1) {
      EXPECT_EQ(params.Items[0].Type, row.type) << "[" << row.cmdLine << "]";
      EXPECT_EQ(params.Items[0].Value, row.value) << "[" << row.cmdLine << "]";
    }
  }
}

TEST(Params, ArgumentsAreJoinedBySingleBlanks) {
  const char* argv[] = {"quorvane", "GPS Daten/w 12.xml", "x", nullptr};
  EXPECT_EQ(JoinArguments(3, argv), "GPS Daten/w 12.xml x");
  EXPECT_EQ(JoinArguments(1, argv), "");
}
