// quorvane-gps: GPS files of ours out to GPX or KML, GPX files in.
//
//   quorvane-gps export FILE.xml (--gpx OUT.gpx | --kml OUT.kml) [--day N] [--span N] [--driver N]
//   quorvane-gps import TRACK.gpx --out FILE.xml [--driver NAME]
//
// Exit codes: 0 done, 1 the output could not be written, 2 bad arguments or
// an input that cannot be used.

#include "gps/gps_export.h"
#include "gps/gps_filters.h"
#include "gps/gps_load.h"
#include "gps/gpx_import.h"
#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "render/layer.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Converts between GPS files and GPX or KML from the command line. The subcommand in argv[1] picks
// Export or Import, which get the whole argument vector and so start scanning at index 2. Both
// parse options, check that the input exists, load or convert it and then write, and both return
// the process exit code with the reason on stderr. Export must load the file before it fills the
// filter lists, because day and driver positions can only be checked against those lists.
const char kUsage[] =
    "usage: quorvane-gps export FILE.xml (--gpx OUT.gpx | --kml OUT.kml) [--day N] [--span N] [--driver N]\n"
    "       quorvane-gps import TRACK.gpx --out FILE.xml [--driver NAME]\n"
    "  export writes the positions the viewer would show: --day, --span and\n"
    "  --driver take the position in the window's lists (0 is \"alle Tage\",\n"
    "  \"1 Tag\" and \"alle Fahrer\"; spans 0-3 are 1 day, 2 days, 1 week,\n"
    "  2 weeks). One track per driver and day, times in UTC; the locations\n"
    "  become waypoints. FILE may also be a GPX file.\n"
    "  import turns the tracks, routes and waypoints of a GPX file into a GPS\n"
    "  file (local time stamps, one colour per track, no odometer); --driver\n"
    "  names the driver of every track (default: each track's name).\n"
    "  Exit codes: 0 done, 1 output not written, 2 bad arguments or input.\n";

// Returns the exit code for bad arguments, so callers can report and leave in one return
// statement.
int Usage(const std::string& error) {
  std::fprintf(stderr, "quorvane-gps: %s\n%s", error.c_str(), kUsage);
  return 2;
}

// The whole text has to be a number: from_chars takes no leading blank or plus sign and reports
// overflow, and ptr == end turns down "3x". A minus sign does parse, hence the test for value >=
// 0. "3x" has stored 3 by then, so value must not be used after a false.
bool ParseIndex(const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= 0;
}

int Export(int argc, char** argv) {
  std::string input, gpx, kml;
  int32_t day = 0, span = 0, driver = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      if (!input.empty()) return Usage("more than one input file");
      input = arg;
      continue;
    }
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--gpx") {
      gpx = value;
    } else if (arg == "--kml") {
      kml = value;
    } else if (arg == "--day" || arg == "--span" || arg == "--driver") {
      // One parse serves all three options. Only the span has a fixed limit, the last index of
      // kSpans; day and driver wait until the lists exist.
      int32_t& target = arg == "--day" ? day : arg == "--span" ? span : driver;
      if (!ParseIndex(value, target))
        return Usage(std::string("bad ").append(arg).append(" '").append(value).append("'"));
      if (arg == "--span" && target > 3) return Usage(std::string("bad --span '").append(value).append("' (0 to 3)"));
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (input.empty()) return Usage("export needs a GPS file");
  // The two sides are equal when both outputs are given or neither is, so exactly one passes.
  // Further down an empty gpx can therefore stand for KML.
  if (gpx.empty() == kml.empty()) return Usage("export needs either --gpx OUT.gpx or --kml OUT.kml");
  if (!platform::PathExists(input)) {
    std::fprintf(stderr, "quorvane-gps: GPS file '%s' does not exist\n", input.c_str());
    return 2;
  }

  // The lists as the window builds them, so list positions mean the same.
  CVUVErir main;
  auto layer = std::make_unique<COSMThread>();
  layer->Kind = kLayerGps;
  layer->Engine->GpsFile = input;
  main.GpsFile = input;
  // Taken before the move below, which leaves layer null. The reference stays good because only
  // the pointer changes hands, not the object.
  CVUVErir& own = *layer->Engine;
  main.Layers.push_back(std::move(layer));
  if (ReadGpsFile(own) != GpsFileStatus::Loaded) {
    std::fprintf(stderr, "quorvane-gps: %s ('%s')\n", GpsLayerNotice(main).c_str(), input.c_str());
    return 2;
  }
  const GpsComboTexts lists = FillFilterCombos(main);
  // Positions count from 0, so with 5 entries 4 is the last one accepted.
  if (day >= static_cast<int32_t>(lists.Days.size())) {
    std::fprintf(stderr, "quorvane-gps: --day %d is past the day list (%zu entries)\n", day, lists.Days.size());
    return 2;
  }
  if (driver >= static_cast<int32_t>(lists.Drivers.size())) {
    std::fprintf(stderr, "quorvane-gps: --driver %d is past the driver list (%zu entries)\n", driver,
                 lists.Drivers.size());
    return 2;
  }
  // Indexed by span, which is 0 to 3 by now. Span 2 gives 6 further entries, with the chosen day
  // seven in all: one week.
  static constexpr int32_t kSpans[] = {0, 1, 6, 13};  // further day entries of each list position
  const CGpsEngineData& data = *FindGpsData(own);
  std::string error;
  const std::string& out = gpx.empty() ? kml : gpx;
  const int result = gpx.empty() ? WriteKmlFile(data, day, kSpans[span], driver, out, &error)
                                 : WriteGpxFile(data, day, kSpans[span], driver, out, &error);
  if (result != 0) {
    std::fprintf(stderr, "quorvane-gps: %s\n", error.c_str());
    // The message text decides the exit code, so it has to match the writers' wording exactly;
    // rewording it on one side alone would turn this 2 into a 1.
    return error == "no positions to export" ? 2 : 1;
  }
  return 0;
}

int Import(int argc, char** argv) {
  std::string input, out, driver;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      if (!input.empty()) return Usage("more than one input file");
      input = arg;
      continue;
    }
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--out") {
      out = value;
    } else if (arg == "--driver") {
      driver = value;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (input.empty()) return Usage("import needs a GPX file");
  if (out.empty()) return Usage("import needs --out FILE.xml");
  if (!platform::PathExists(input)) {
    std::fprintf(stderr, "quorvane-gps: GPX file '%s' does not exist\n", input.c_str());
    return 2;
  }
  std::string xml, error;
  // The complete XML is built in memory first, so an input that fails here leaves the output file
  // untouched.
  if (ConvertGpxFileToGpsXml(input, driver, &xml, &error) != 0) {
    std::fprintf(stderr, "quorvane-gps: %s: %s\n", input.c_str(), error.c_str());
    return 2;
  }
  if (!platform::ReplaceFileContents(out, xml, error)) {
    std::fprintf(stderr, "quorvane-gps: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "export") return Export(argc, argv);
  if (command == "import") return Import(argc, argv);
  // An empty first argument is reported as a missing command too.
  return Usage(command.empty() ? "missing command" : "unknown command '" + command + "'");
}
