// quorvane-mapset: writes map sets in the viewer's formats and checks them.
//
//   quorvane-mapset sample --out DIR [--seed N] [--scale S] [--density D]
//                          [--gps FILE]
//   quorvane-mapset check DIR
//   quorvane-mapset import INPUT --out DIR [--name TEXT] [--date TEXT]
//                          [--states FILE.shp] [--borders FILE.shp]

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/mapset/check/checker.h"
#include "tools/mapset/import/osm_import.h"
#include "tools/mapset/sample/sample.h"

namespace {

// Turns the command line into one of three jobs, writing a sample, importing an extract or
// checking a folder, and hands the real work to the library behind it. Control runs from main to
// the handler named by the first argument; the handlers for sample and import collect their
// options first and start work only once the whole command line has been accepted. The exit code
// carries the outcome: 0 for success, 1 for a failed job or an inconsistent set, 2 for a command
// line that was not understood. Results go to stdout, complaints to stderr.
const char kUsage[] =
    "usage: quorvane-mapset sample --out DIR [--seed N] [--scale S] [--density D]\n"
    "                              [--gps FILE]\n"
    "       quorvane-mapset check DIR\n"
    "       quorvane-mapset import INPUT --out DIR [--name TEXT] [--date TEXT]\n"
    "                              [--states FILE.shp] [--borders FILE.shp]\n"
    "\n"
    "  sample  writes the map set of the invented region Musterland into DIR and a\n"
    "          GPS file of two weeks of tours (DIR/musterland-fahrten.xml unless\n"
    "          --gps names another file). The same seed and scale give the same\n"
    "          bytes. --scale (0.01 to 1000, default 1) multiplies the amount of\n"
    "          data: about 10 MB at 1, 600 MB at 100, 1.8 GB at 300. Up to the\n"
    "          scale --density (0.01 to 1000, default 8) the same land grows\n"
    "          denser; beyond it the land grows wider at that density, so\n"
    "          --density 1 makes a wider land as dense as the scale-1 set.\n"
    "  check   reads the map set in DIR and reports every inconsistency; exit\n"
    "          code 0 only for a consistent set, 1 otherwise.\n"
    "  import  builds a map set in DIR from an OpenStreetMap extract (.osm.pbf, .osm,\n"
    "          .osm.bz2, .osm.gz). --name and --date fill the map information\n"
    "          (default: the input's file name and the extract's date). --states\n"
    "          takes a polygon shapefile of states or countries, --borders a\n"
    "          shapefile of country boundary lines; both are clipped to the region.\n"
    "          Without them the land is one polygon over the data and the borders\n"
    "          come from the extract. DIR must be new, empty or an earlier map set;\n"
    "          it is replaced only when the import succeeds.\n";

// Returns the exit code rather than ending the process, so a handler can leave with "return
// Usage(...)". The message may quote what the user typed; it is passed through %s, so a percent
// sign in it is printed and not read as a format.
int Usage(const std::string& error) {
  std::fprintf(stderr, "quorvane-mapset: %s\n%s", error.c_str(), kUsage);
  return 2;
}

// A whole text that is a number from 0.01 to 1000, into `out`.
bool ScaleValue(const std::string& text, double& out) {
  // strtod leaves end at the first character it could not use, so "5x" stops at the x and is
  // refused. Empty text would pass that test, hence the separate check. "nan" parses but fails
  // both comparisons, and "inf" fails the upper one. The parsed value lands in out even when the
  // result is false, so callers must not go on with it.
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && out >= mapset::kMinScale && out <= mapset::kMaxScale;
}

int Sample(int argc, char** argv) {
  mapset::SampleOptions options;
  // Options start at index 2, after the program name and the command. They come in pairs, and a
  // repeated option overwrites the earlier value.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the name is looked at: with "sample --out" argc is 3 and i is 2, so argv[++i]
    // would read past the last argument.
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--out") {
      options.Folder = value;
    } else if (arg == "--gps") {
      options.GpsFile = value;
    } else if (arg == "--seed") {
      const char* end = value.data() + value.size();
      // from_chars stops quietly at the first character that does not fit: "12x" yields 12 with no
      // error code, and only ptr != end catches the rest. A number too large for the seed is
      // reported through ec.
      auto [ptr, ec] = std::from_chars(value.data(), end, options.Seed);
      if (ec != std::errc() || ptr != end) return Usage("bad --seed '" + value + "' (a whole number from 0)");
    } else if (arg == "--scale") {
      if (!ScaleValue(value, options.Scale)) return Usage("bad --scale '" + value + "' (a number from 0.01 to 1000)");
    } else if (arg == "--density") {
      if (!ScaleValue(value, options.MaxDensity))
        return Usage("bad --density '" + value + "' (a number from 0.01 to 1000)");
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (options.Folder.empty()) return Usage("--out is required");

  // A steady clock, so setting the system time during a long run cannot distort the duration.
  const auto start = std::chrono::steady_clock::now();
  const mapset::SampleSummary s = mapset::WriteSample(options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The cast makes the seed match %llu whatever integer type it has on the platform. The strings
  // behind c_str() are temporaries that live until the printf call is over.
  std::printf("Musterland, seed %llu, scale %g, density up to %g: %s bytes in %s in %.1f s\n",
              static_cast<unsigned long long>(options.Seed), options.Scale, options.MaxDensity,
              mapset::Grouped(s.Bytes).c_str(), options.Folder.c_str(), seconds);
  std::printf("  %zu places, %zu roads between them, %zu states, %zu border pieces\n", s.Settlements, s.Roads, s.States,
              s.BorderPieces);
  // Column widths are repeated in the row format below; change both together.
  std::printf("  layer  objects     points      named  parts  bytes\n");
  for (const mapset::LayerSummary& l : s.Layers)
    std::printf("  %5d  %9s  %9s  %9s  %5d  %s\n", l.FileNumber, mapset::Grouped(l.Objects).c_str(),
                mapset::Grouped(l.Points).c_str(), mapset::Grouped(l.Named).c_str(), l.Parts,
                mapset::Grouped(l.Bytes).c_str());
  std::printf("  places: oceans %zu, c0 %zu, c1 %zu, c2 %zu, c3 %zu, c4 %zu, cs %zu, cs1 %zu\n", s.Places[0],
              s.Places[1], s.Places[2], s.Places[3], s.Places[4], s.Places[5], s.Places[6], s.Places[7]);
  std::printf("  road numbers: ss1 %zu, ss2 %zu, ss3 %zu\n", s.Symbols[0], s.Symbols[1], s.Symbols[2]);
  std::printf("  postcodes: %zu\n", s.Postcodes);
  std::printf("  bounds: %s to %s N, %s to %s E\n", mapset::Degrees(s.Bounds.MinLat).c_str(),
              mapset::Degrees(s.Bounds.MaxLat).c_str(), mapset::Degrees(s.Bounds.MinLon).c_str(),
              mapset::Degrees(s.Bounds.MaxLon).c_str());
  // The path comes from the summary, since options.GpsFile is only filled here when --gps was
  // given.
  std::printf("GPS file %s: %zu positions, %zu locations\n", s.GpsFile.c_str(), s.GpsPositions, s.GpsLocations);
  return 0;
}

int Import(int argc, char** argv) {
  mapset::ImportOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind with position 0 can match only at the start, so this is a prefix test: "--out" is an
    // option, "a--b.osm" an input. The input may therefore stand before, between or after the
    // options.
    if (arg.rfind("--", 0) != 0) {
      if (!options.Input.empty()) return Usage("more than one input: '" + options.Input + "' and '" + arg + "'");
      options.Input = arg;
      continue;
    }
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--out") {
      options.Folder = value;
    } else if (arg == "--name") {
      options.Name = value;
    } else if (arg == "--date") {
      options.Date = value;
    } else if (arg == "--states") {
      options.StatesShp = value;
    } else if (arg == "--borders") {
      options.BordersShp = value;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  // Checked after the loop because input and options may come in either order.
  if (options.Input.empty()) return Usage("import needs an input file");
  if (options.Folder.empty()) return Usage("--out is required");
  options.Progress = true;
  mapset::ImportSummary summary;
  std::string error;
  // Failure is reported by a nonzero result with the reason in error; the summary is then not
  // printed.
  if (mapset::RunImport(options, summary, error) != 0) {
    std::fprintf(stderr, "quorvane-mapset: %s\n", error.c_str());
    return 1;
  }
  mapset::PrintImportSummary(stdout, summary);
  // Warnings also go where a script looks for trouble.
  for (const std::string& warning : summary.Warnings)
    std::fprintf(stderr, "quorvane-mapset: warning: %s\n", warning.c_str());
  // Warnings leave the exit code at 0; a script that cares about them has to watch stderr.
  return 0;
}

int Check(int argc, char** argv) {
  // Exactly three: program name, command and folder. A wrong count gives 2, which keeps misuse
  // apart from the 1 for an inconsistent set.
  if (argc != 3) return Usage("check takes the map folder and nothing else");
  mapset::Report report;
  mapset::CheckMapSet(argv[2], report);
  report.Print(stdout);
  return report.Errors() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    // Help that was asked for goes to stdout with code 0, unlike the same text after a mistake. It
    // is recognised only in the command's place.
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (command == "sample") return Sample(argc, argv);
    if (command == "check") return Check(argc, argv);
    if (command == "import") return Import(argc, argv);
    return Usage(command.empty() ? "no command given" : "unknown command '" + command + "'");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane-mapset: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quorvane-mapset: unexpected failure\n");
  }
  // Reached only from the two handlers above, as each path through the try block returns.
  return 1;
}
