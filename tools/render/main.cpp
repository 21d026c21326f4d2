// quorvane-render: draws a map set into a PNG file without a window, through
// the same steps as the viewer (settings lookup, layer set-up, loading,
// composition), with the positions of a GPS file on top when one is given.
//
//   quorvane-render --map-folder DIR --size WxH --out FILE.png
//   quorvane-render --paths   (logo, manual and map folder as the viewer finds them)
//                   [--view MINLAT,MINLON,MAXLON,MAXLAT] [--repeat N]
//                   [--gps FILE [--day N] [--span N] [--driver N]
//                    [--no-points] [--no-lines] [--no-numbers]]

#include "app/help.h"
#include "app/map_info.h"
#include "app/navigation.h"
#include "gps/gps_filters.h"
#include "gps/gps_load.h"
#include "mapdata/map_folder.h"
#include "platform/file_io.h"
#include "platform/graphics.h"
#include "platform/system_info.h"
#include "render/engine.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string MapFolder;
  int Width = 0, Height = 0;  // [px]
  std::string Out;
  bool HasView = false;
  COSMRect64 View;
  int Repeat = 1;
  std::string Gps;
  int Day = 0, Span = 0, Driver = 0;  // positions in the window's lists
  bool Points = true, Lines = true, Numbers = true;
  bool HasSelection = false;  // a list position or switch was given
};

const char kUsage[] =
    "usage: quorvane-render --map-folder DIR --size WxH --out FILE.png\n"
    "                       [--view MINLAT,MINLON,MAXLON,MAXLAT] [--repeat N]\n"
    "                       [--gps FILE [--day N] [--span N] [--driver N]\n"
    "                        [--no-points] [--no-lines] [--no-numbers]]\n"
    "       quorvane-render --paths\n"
    "  --view takes world units (degrees x 10,000,000); without it the view is\n"
    "  fitted to the GPS positions of the chosen days, or without --gps to the\n"
    "  bounds of the map set. --repeat N draws N times and prints each\n"
    "  drawing's milliseconds and the median.\n"
    "  --day, --span and --driver take the position in the window's list:\n"
    "  0 is \"alle Tage\", \"1 Tag\" and \"alle Fahrer\"; spans 0-3 are 1 day,\n"
    "  2 days, 1 week, 2 weeks. The --no-* switches turn off what the toolbar\n"
    "  switches turn off.\n";

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  return x != std::string::npos && ParseNumber(text.substr(0, x), w) && ParseNumber(text.substr(x + 1), h) && w > 0 &&
         h > 0 && w <= 20000 && h <= 20000;
}

bool ParseView(const std::string& text, COSMRect64& view) {
  std::vector<int64_t> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    int64_t v = 0;
    if (!ParseNumber(text.substr(start, comma - start), v)) return false;
    values.push_back(v);
    start = comma + 1;
  }
  if (values.size() != 4) return false;
  view = COSMRect64(values[0], values[1], values[2], values[3]);
  return view.MaxLat > view.MinLat && view.MaxLon > view.MinLon && view.MinLat >= -900000000 &&
         view.MaxLat <= 900000000 && view.MinLon >= -1800000000 && view.MaxLon <= 1800000000;
}

// Returns an error text, or empty when the options are complete.
std::string ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return "help";
    if (arg == "--no-points" || arg == "--no-lines" || arg == "--no-numbers") {
      (arg == "--no-points" ? o.Points : arg == "--no-lines" ? o.Lines : o.Numbers) = false;
      o.HasSelection = true;
      continue;
    }
    if (i + 1 >= argc) return "missing value after " + arg;
    const std::string value = argv[++i];
    if (arg == "--map-folder") {
      o.MapFolder = value;
    } else if (arg == "--size") {
      if (!ParseSize(value, o.Width, o.Height)) return "bad --size '" + value + "' (expected WxH, e.g. 1920x1050)";
    } else if (arg == "--out") {
      o.Out = value;
    } else if (arg == "--view") {
      if (!ParseView(value, o.View)) return "bad --view '" + value + "' (expected MINLAT,MINLON,MAXLON,MAXLAT)";
      o.HasView = true;
    } else if (arg == "--gps") {
      o.Gps = value;
    } else if (arg == "--day" || arg == "--span" || arg == "--driver") {
      int& target = arg == "--day" ? o.Day : arg == "--span" ? o.Span : o.Driver;
      if (!ParseNumber(value, target) || target < 0)
        return std::string("bad ").append(arg).append(" '").append(value).append("'");
      if (arg == "--span" && target > 3) return std::string("bad --span '").append(value).append("' (0 to 3)");
      o.HasSelection = true;
    } else if (arg == "--repeat") {
      if (!ParseNumber(value, o.Repeat) || o.Repeat < 1 || o.Repeat > 10000) return "bad --repeat '" + value + "'";
    } else {
      return "unknown option " + arg;
    }
  }
  if (o.MapFolder.empty()) return "--map-folder is required";
  if (o.Width == 0) return "--size is required";
  if (o.Out.empty()) return "--out is required";
  if (o.HasSelection && o.Gps.empty()) return "--day, --span, --driver and --no-* need --gps";
  return {};
}

// The window's selections on the GPS data, then the fit to the positions of
// the chosen days. Returns an error text, or empty.
std::string ApplyGpsChoices(CVUVErir& engine, const Options& o) {
  // A file the window would not take (cut short, empty, unusable) is refused
  // with the window's own words.
  const std::string notice = GpsLayerNotice(engine);
  if (!notice.empty()) return notice + " ('" + o.Gps + "')";
  if (FindGpsLayerData(engine) == nullptr) return "no GPS positions in '" + o.Gps + "'";
  // The lists as the window fills them: the driver list is reordered here.
  const GpsComboTexts lists = FillFilterCombos(engine);
  if (o.Day >= static_cast<int>(lists.Days.size())) {
    return "--day " + std::to_string(o.Day) + " is past the day list (" + std::to_string(lists.Days.size()) +
           " entries)";
  }
  if (o.Driver >= static_cast<int>(lists.Drivers.size())) {
    return "--driver " + std::to_string(o.Driver) + " is past the driver list (" +
           std::to_string(lists.Drivers.size()) + " entries)";
  }
  GpsComboState state;
  OnSpanSelected(engine, o.Span);
  OnDaySelected(engine, state, o.Day);
  OnDriverSelected(engine, state, o.Driver);
  engine.ShowPoints = o.Points ? 1 : 0;
  engine.ShowLines = o.Lines ? 1 : 0;
  engine.ShowNumbers = o.Numbers ? 1 : 0;
  int64_t minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
  if (GpsBounds(engine, &minLon, &minLat, &maxLon, &maxLat) == 0) {
    engine.ViewRect = FitRectToBounds(minLon, minLat, maxLon, maxLat);
  }
  return {};
}

// True when the folder holds any file of a map set: object data, an index or
// parts list of a layer, bounds, a place or symbol list, a border shapefile.
// Without one the picture would be an empty sea, which is no answer.
bool HoldsMapSet(const std::string& folder) {
  const MapFileSet files(folder + "/" + kMapMarkerName);
  for (int n : kObjectLayerFileNumbers)
    if (platform::PathExists(files.ObjectsFile(n)) || platform::PathExists(files.IndexFile(n)) ||
        platform::PathExists(files.IndexPartsList(n)))
      return true;
  for (SideFileKind kind :
       {SideFileKind::Oceans, SideFileKind::C0, SideFileKind::C1, SideFileKind::C2, SideFileKind::C3, SideFileKind::C4,
        SideFileKind::Cs, SideFileKind::Cs1, SideFileKind::Ss1, SideFileKind::Ss2, SideFileKind::Ss3})
    if (platform::PathExists(files.SideFile(kind))) return true;
  return platform::PathExists(files.BoundsFile()) || platform::PathExists(files.StatesShapeFile()) ||
         platform::PathExists(files.BordersShapeFile());
}

}  // namespace

// Where the viewer beside this tool finds its side files and map set, as it
// would look them up itself: the checks of an installed program.
int PrintPaths() {
  auto show = [](const char* what, const std::string& path) {
    std::printf("%s: %s (%s)\n", what, path.c_str(), platform::PathExists(path) ? "found" : "missing");
  };
  show("logo", platform::FindProgramFile("MELVOLogo.png"));
  show("help", HelpFilePath());
  const std::string marker = LocateMapMarker();
  show("map folder", MapFolder(marker));
  std::printf("map info: %s\n", MapInfoTextFor(marker).c_str());
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--paths") return PrintPaths();
  Options options;
  const std::string error = ParseOptions(argc, argv, options);
  if (error == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "quorvane-render: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (!platform::IsFolder(options.MapFolder)) {
    std::fprintf(stderr, "quorvane-render: map folder '%s' does not exist\n", options.MapFolder.c_str());
    return 2;
  }
  if (!HoldsMapSet(options.MapFolder)) {
    const std::string example = MapFileSet(options.MapFolder + "/" + kMapMarkerName).ObjectsFile(1);
    std::fprintf(stderr,
                 "quorvane-render: map folder '%s' holds no map set (no object or index files such as %s, no "
                 "bounds, place lists or border shapefiles)\n",
                 options.MapFolder.c_str(), example.substr(example.rfind('/') + 1).c_str());
    return 2;
  }
  if (!options.Gps.empty() && !platform::PathExists(options.Gps)) {
    std::fprintf(stderr, "quorvane-render: GPS file '%s' does not exist\n", options.Gps.c_str());
    return 2;
  }

  // No window: fonts still need the toolkit's application object.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);

  // A private settings file names the map folder, so the viewer's own lookup finds it.
  QTemporaryDir settingsDir;
  if (!settingsDir.isValid()) {
    std::fprintf(stderr, "quorvane-render: cannot make a temporary folder\n");
    return 1;
  }
  const std::string settings = settingsDir.filePath(QStringLiteral("HKLM.ini")).toStdString();
  {
    std::ofstream out(settings);
    out << "[Software\\TURVEN\\Tachograph]\nMapPath=" << options.MapFolder << "\n";
    if (!out) {
      std::fprintf(stderr, "quorvane-render: cannot write %s\n", settings.c_str());
      return 1;
    }
  }
  ::setenv("QUORVANE_HKLM", settings.c_str(), 1);

  // The layer area is the desktop less a 4 px band: make it exactly W x H.
  platform::SetDesktopClientRect({0, 0, options.Width, options.Height + 4});

  // The GPS layer reads its file during the layer set-up, as in the window.
  RegisterGpsSubsystem();
  CVUVErir engine;
  engine.GpsFile = options.Gps;
  engine.SetUpLayers();
  engine.LoadMapObjects();
  engine.Loading.store(0, std::memory_order_release);
  if (!options.Gps.empty()) {
    const std::string error = ApplyGpsChoices(engine, options);
    if (!error.empty()) {
      std::fprintf(stderr, "quorvane-render: %s\n", error.c_str());
      return 2;
    }
  }
  if (options.HasView) engine.ViewRect = options.View;

  platform::Bitmap picture(options.Width, options.Height);
  if (!picture.IsValid()) {
    std::fprintf(stderr, "quorvane-render: cannot make a %dx%d picture\n", options.Width, options.Height);
    return 1;
  }
  std::vector<uint32_t> times;
  for (int i = 0; i < options.Repeat; ++i) {
    platform::Surface surface(picture);
    engine.Dirty = 1;
    const uint32_t start = platform::TickCount();
    engine.ComposeMap(surface, {0, 0, options.Width, options.Height});
    times.push_back(platform::TickCount() - start);
    if (options.Repeat > 1) std::printf("drawing %d: %u ms\n", i + 1, times.back());
  }
  if (options.Repeat > 1) {
    std::vector<uint32_t> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("median: %u ms\n", sorted[sorted.size() / 2]);
  }

  if (!platform::SaveBitmapPng(picture, options.Out)) {
    std::fprintf(stderr, "quorvane-render: cannot write %s\n", options.Out.c_str());
    return 1;
  }
  return 0;
}
