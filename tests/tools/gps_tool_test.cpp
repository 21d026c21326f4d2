// quorvane-gps from the command line: exports and imports, and the exit
// codes of bad arguments, bad input and outputs that cannot be written.
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char kGpsFile[] =
    "<?xml version=\"1.0\"?>\n<olc>\n"
    "<wpt lat=\"50.9271\" lon=\"11.5892\"><name>14.03.2024 08:15:00</name><driver>Fahrer 1</driver><km>1</km></wpt>\n"
    "<wpt lat=\"50.9280\" lon=\"11.5900\"><name>14.03.2024 08:20:00</name><driver>Fahrer 2</driver><km>2</km></wpt>\n"
    "<wpt lat=\"50.9290\" lon=\"11.5910\"><name>15.03.2024 07:00:00</name><driver>Fahrer 1</driver><km>3</km></wpt>\n"
    "<upt lat=\"50.93\" lon=\"11.60\"><name>Lager</name></upt>\n"
    "</olc>\n";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(GpsTool, ExportsAndImportsWithExitCodes) {
  TempFolder dir;
  WriteFileBytes(dir / "fahrten.xml", kGpsFile);
  const std::string in = "'" + (dir / "fahrten.xml") + "'";
  std::string output;

  ASSERT_EQ(RunBuiltProgram("quorvane-gps", "export " + in + " --gpx '" + (dir / "all.gpx") + "'", &output), 0)
      << output;
  EXPECT_EQ(Count(ReadFileBytes(dir / "all.gpx"), "<trkpt "), 3u);
  // Day 2 (15.03.) alone, and driver 2 (Fahrer 2) on all days, as KML.
  ASSERT_EQ(RunBuiltProgram("quorvane-gps", "export " + in + " --day 2 --gpx '" + (dir / "day.gpx") + "'", &output), 0)
      << output;
  EXPECT_EQ(Count(ReadFileBytes(dir / "day.gpx"), "<trkpt "), 1u);
  ASSERT_EQ(RunBuiltProgram("quorvane-gps", "export " + in + " --driver 2 --kml '" + (dir / "d.kml") + "'", &output), 0)
      << output;
  EXPECT_EQ(Count(ReadFileBytes(dir / "d.kml"), "<Placemark>"), 2u);  // the track and the location

  ASSERT_EQ(RunBuiltProgram("quorvane-gps",
                            "import '" + (dir / "all.gpx") + "' --out '" + (dir / "back.xml") + "' --driver 'Fahrer X'",
                            &output),
            0)
      << output;
  const std::string back = ReadFileBytes(dir / "back.xml");
  EXPECT_EQ(Count(back, "<driver>Fahrer X</driver>"), 3u);
  EXPECT_EQ(Count(back, "<upt "), 1u);

  struct Row {
    std::string args;
    int code;
    const char* message;
  } rows[] = {
      {"", 2, "missing command"},
      {"convert x", 2, "unknown command"},
      {"export " + in, 2, "either --gpx"},
      {"export " + in + " --gpx a.gpx --kml b.kml", 2, "either --gpx"},
      {"export " + in + " --span 4 --gpx a.gpx", 2, "bad --span"},
      {"export " + in + " --day 9 --gpx a.gpx", 2, "past the day list"},
      {"export " + in + " --driver 3 --gpx a.gpx", 2, "past the driver list"},
      {"export '" + (dir / "none.xml") + "' --gpx a.gpx", 2, "does not exist"},
      {"export " + in + " --gpx '" + (dir / "no/such/a.gpx") + "'", 1, "a.gpx"},
      {"import '" + (dir / "fahrten.xml") + "' --out '" + (dir / "x.xml") + "'", 2, "not a GPX file"},
      {"import '" + (dir / "all.gpx") + "'", 2, "needs --out"},
      {"import '" + (dir / "all.gpx") + "' --out '" + (dir / "no/such/x.xml") + "'", 1, "x.xml"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args);
    EXPECT_EQ(RunBuiltProgram("quorvane-gps", r.args, &output), r.code);
    EXPECT_NE(output.find(r.message), std::string::npos) << output;
  }
  EXPECT_NE(::access((dir / "x.xml").c_str(), F_OK), 0);
}

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A full disk without root or a mount: the program runs with a file size
// limit of a few KiB, so its writes fail with EFBIG once past it (the
// signal that would end it instead is ignored, as a disk that is full
// sends none). The limit is set in a subshell, never in this process.
TEST(GpsTool, FullDiskLeavesNoFileUnderTheTargetName) {
  TempFolder dir;
  std::string gps = "<?xml version=\"1.0\"?>\n<olc>\n";
  for (int i = 0; i < 1000; ++i) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "<wpt lat=\"50.%04d\" lon=\"11.%04d\"><name>14.03.2024 08:%02d:%02d</name>"
                  "<driver>Fahrer 1</driver><km>%d</km></wpt>\n",
                  i, 2 * i, i / 60, i % 60, i);
    gps += line;
  }
  gps += "</olc>\n";
  WriteFileBytes(dir / "fahrten.xml", gps);
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  // The GPX made from the GPS file, as input of the import.
  ASSERT_EQ(RunBuiltProgram("quorvane-gps", "export '" + (dir / "fahrten.xml") + "' --gpx '" + (dir / "in.gpx") + "'"),
            0);
  ASSERT_GT(ReadFileBytes(dir / "in.gpx").size(), 64u * 1024u) << "larger than the limit, whatever its unit";

  struct Row {
    const char* target;
    std::string args;
  } rows[] = {
      {"tour.gpx", "export '" + (dir / "fahrten.xml") + "' --gpx '" + out + "/tour.gpx'"},
      {"tour.kml", "export '" + (dir / "fahrten.xml") + "' --kml '" + out + "/tour.kml'"},
      {"back.xml", "import '" + (dir / "in.gpx") + "' --out '" + out + "/back.xml'"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args);
    // 8 blocks: 4 KiB in the shell's 512-byte blocks, room for the message.
    std::string output;
    const int code = RunCommand(
        "(trap '' XFSZ; ulimit -f 8; exec '" QUORVANE_TEST_BIN_DIR "/quorvane-gps' " + r.args + ")", &output);
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find(r.target), std::string::npos) << output;
    EXPECT_NE(output.find("File too large"), std::string::npos) << output;
    EXPECT_TRUE(FolderNames(out).empty()) << "left: " << (FolderNames(out).empty() ? "" : FolderNames(out)[0]);

    // Over an older file, which stays as it was.
    WriteFileBytes(out + "/" + r.target, "old");
    EXPECT_EQ(RunCommand("(trap '' XFSZ; ulimit -f 8; exec '" QUORVANE_TEST_BIN_DIR "/quorvane-gps' " + r.args + ")"),
              1);
    EXPECT_EQ(ReadFileBytes(out + "/" + r.target), "old");
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{r.target});
    std::filesystem::remove(out + "/" + r.target);

    // The same command without the limit writes the file: the limit alone
    // made it fail.
    EXPECT_EQ(RunBuiltProgram("quorvane-gps", r.args, &output), 0) << output;
    EXPECT_GT(ReadFileBytes(out + "/" + r.target).size(), 8u * 1024u);
    std::filesystem::remove(out + "/" + r.target);
  }
}

}  // namespace
