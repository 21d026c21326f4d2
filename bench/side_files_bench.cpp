// Reading the place and street-symbol files, and drawing the places layer.
//
//   side_files_bench [--runs N]
//
// 1. The ten files of the sample map set at scale 100: the parallel load
//    into a layer engine, each file parsed on its own, and a plain read of
//    the same bytes (one read per file) with a plain split into lines and
//    fields (std::getline, one std::string per field).
// 2. A generated country-scale place list of a million places: the reader,
//    the plain read and the plain split.
// 3. The places layer drawn at a dense view with 25,000 to 100,000 candidate
//    places: milliseconds and microseconds per candidate, which stay flat
//    when the cost grows linearly.
// Figures are medians of N runs.
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "mapdata/map_folder.h"
#include "mapdata/side_files.h"
#include "platform/file_io.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/layer_loaders.h"
#include "render/places_layer.h"

namespace {

double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// One read of the whole file into a buffer taken from the heap. Run after
// run the heap hands the same, already touched memory back for files below
// its mapping threshold (32 MiB), so this measures the copy alone.
size_t PlainRead(const std::string& path) {
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return 0;
  const int64_t size = file.Size();
  if (size <= 0) return 0;
  std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size)]);
  return static_cast<size_t>(file.ReadAt(0, bytes.get(), size));
}

// One read of the whole file into memory fresh from the system, as the first
// read of a file in a new process gets it: the copy plus the first touch of
// every page. On a virtual machine the first touch can cost far more than
// the copy.
size_t FreshRead(const std::string& path) {
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return 0;
  const int64_t size = file.Size();
  if (size <= 0) return 0;
  const size_t bytes = static_cast<size_t>(size);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 0;
  const int64_t got = file.ReadAt(0, memory, size);
  ::munmap(memory, bytes);
  return got < 0 ? 0 : static_cast<size_t>(got);
}

// Lines and TAB-separated fields as strings, the way a first reader would.
size_t PlainSplit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  size_t fields = 0;
  std::vector<std::string> parts;
  while (std::getline(in, line)) {
    parts.clear();
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) parts.push_back(field);
    fields += parts.size();
  }
  return fields;
}

const SideFileKind kAllKinds[] = {SideFileKind::Oceans, SideFileKind::C0,  SideFileKind::C1, SideFileKind::C2,
                                  SideFileKind::C3,     SideFileKind::C4,  SideFileKind::Cs, SideFileKind::Cs1,
                                  SideFileKind::Ss1,    SideFileKind::Ss2, SideFileKind::Ss3};

bool IsSymbolKind(SideFileKind k) { return k == SideFileKind::Ss1 || k == SideFileKind::Ss2 || k == SideFileKind::Ss3; }

std::string PlaceLine(std::mt19937& random, int i) {
  std::uniform_int_distribution<int> lat(470000000, 550000000);
  std::uniform_int_distribution<int> lon(60000000, 150000000);
  static const char* words[] = {"village", "hamlet", "town", "isolated_dwelling", "city", "suburb"};
  std::string name = "Ort";
  for (int k = 0, n = 4 + i % 9; k < n; ++k) name += static_cast<char>('a' + (random() % 26));
  return std::to_string(i) + "\t" + std::to_string(lat(random)) + "\t" + std::to_string(lon(random)) + "\t" +
         std::to_string(random() % 100000) + "\t" + name + "\t" + (i % 7 == 0 ? name + "er" : "") + "\t\t\t" +
         words[i % 6] + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 5);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  QuietStderr();  // the readers' timing lines are not the figures

  // 1. The sample's ten files at scale 100.
  const std::string folder = temp.filePath(QStringLiteral("musterland")).toStdString();
  const std::string write = std::string("\"") + QUORVANE_BIN_DIR + "/quorvane-mapset\" sample --scale 100 --out \"" +
                            folder + "\" > /dev/null";
  if (std::system(write.c_str()) != 0) {
    std::printf("cannot write the sample map set\n");
    return 1;
  }
  const std::string settings = temp.filePath(QStringLiteral("HKLM.ini")).toStdString();
  std::ofstream(settings) << "[Software\\TURVEN\\Tachograph]\nMapPath=" << folder << "\n";
  ::setenv("QUORVANE_HKLM", settings.c_str(), 1);
  const MapFileSet files(LocateMapMarker());

  size_t bytes = 0, records = 0;
  for (SideFileKind k : kAllKinds) bytes += PlainRead(files.SideFile(k));
  {
    CVUVErir engine;
    LoadSideFilesParallel(engine);
    records = engine.OceanPlaces.size() + engine.CityPlaces0.size() + engine.CityPlaces1.size() +
              engine.CityPlaces2.size() + engine.CityPlaces3.size() + engine.CityPlaces4.size() +
              engine.CsPlaces.size() + engine.Cs1Places.size() + engine.StreetSymbols1.size() +
              engine.StreetSymbols2.size() + engine.StreetSymbols3.size();
  }
  const double parallel = MedianMs(runs, [] {
    CVUVErir engine;
    LoadSideFilesParallel(engine);
  });
  const double oneByOne = MedianMs(runs, [&] {
    COSMSideLists reader;
    for (SideFileKind k : kAllKinds) {
      if (IsSymbolKind(k)) {
        ReadStreetSymbolFile(reader, files.SideFile(k));
      } else {
        ReadPlaceFile(reader, files.SideFile(k));
      }
    }
  });
  const double plainRead = MedianMs(runs, [&] {
    for (SideFileKind k : kAllKinds) PlainRead(files.SideFile(k));
  });
  const double freshRead = MedianMs(runs, [&] {
    for (SideFileKind k : kAllKinds) FreshRead(files.SideFile(k));
  });
  const double plainSplit = MedianMs(runs, [&] {
    for (SideFileKind k : kAllKinds) PlainSplit(files.SideFile(k));
  });
  std::printf("sample x100 side files: %zu bytes, %zu records\n", bytes, records);
  std::printf("  parallel load (10 threads)   %8.1f ms\n", parallel);
  std::printf("  parsed one after another     %8.1f ms\n", oneByOne);
  std::printf("  plain read, fresh memory     %8.1f ms  (reference: a first read)\n", freshRead);
  std::printf("  plain read, reused buffer    %8.1f ms  (the copy alone)\n", plainRead);
  std::printf("  plain getline split          %8.1f ms\n", plainSplit);
  std::printf("  ratio parsed / first read    %8.2f  (goal <= 2)\n", oneByOne / freshRead);
  std::printf("  ratio parsed / copy alone    %8.2f\n", oneByOne / plainRead);

  // 2. A country-scale place list.
  const std::string country = temp.filePath(QStringLiteral("country.c4")).toStdString();
  {
    std::mt19937 random(7);
    std::ofstream out(country, std::ios::binary);
    for (int i = 0; i < 1000000; ++i) out << PlaceLine(random, i);
  }
  const size_t countryBytes = PlainRead(country);
  // The records are released outside the timed part.
  std::vector<std::unique_ptr<COSMSideLists>> readers;
  const double countryParse = MedianMs(runs, [&] {
    readers.push_back(std::make_unique<COSMSideLists>());
    ReadPlaceFile(*readers.back(), country);
  });
  readers.clear();
  const double countryRead = MedianMs(runs, [&] { FreshRead(country); });
  const double countrySplit = MedianMs(runs, [&] { PlainSplit(country); });
  std::printf("country place list: 1,000,000 places, %zu bytes\n", countryBytes);
  std::printf("  ReadPlaceFile                %8.1f ms\n", countryParse);
  std::printf("  plain read, fresh memory     %8.1f ms  (reference: a first read)\n", countryRead);
  std::printf("  plain getline split          %8.1f ms\n", countrySplit);
  std::printf("  ratio reader / first read    %8.2f  (goal <= 2)\n", countryParse / countryRead);

  // 3. Drawing a dense view.
  const int w = 1600, h = 800;
  const int64_t span = 8000000;
  std::printf("places layer, %dx%d, latitude span %lld, all candidates inside the view\n", w, h,
              static_cast<long long>(span));
  for (const int count : {25000, 50000, 100000}) {
    COSMThread layer;
    layer.Kind = kLayerPlaces;
    layer.DrawArea = ::DrawArea{0, 0, static_cast<float>(w), static_cast<float>(h)};
    layer.LayerImage = std::make_unique<platform::Bitmap>(w, h);
    layer.LayerGraphics = std::make_unique<platform::Surface>(*layer.LayerImage);
    CVUVErir& engine = *layer.Engine;
    engine.ViewRect = COSMRect64(500000000 - span / 2, 100000000 - span, 100000000 + span, 500000000 + span / 2);
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> lat(static_cast<int32_t>(engine.ViewRect.MinLat),
                                               static_cast<int32_t>(engine.ViewRect.MaxLat));
    std::uniform_int_distribution<int32_t> lon(static_cast<int32_t>(engine.ViewRect.MinLon),
                                               static_cast<int32_t>(engine.ViewRect.MaxLon));
    CityList* lists[] = {&engine.CityPlaces1, &engine.CityPlaces2, &engine.CityPlaces3, &engine.CityPlaces4};
    for (int i = 0; i < count; ++i) {
      auto p = std::make_unique<COSMCityValues>();
      p->Lat = lat(random);
      p->Lon = lon(random);
      p->Name = p->DefaultName = "Ort " + std::to_string(i);
      lists[i % 4]->push_back(std::move(p));
    }
    for (int i = 0; i < count / 20; ++i) {
      auto s = std::make_unique<COSMStreetSymbols>();
      s->Lat = lat(random);
      s->Lon = lon(random);
      s->Text = "B " + std::to_string(i % 500);
      engine.StreetSymbols2.push_back(std::move(s));
    }
    const double ms = MedianMs(runs, [&] {
      layer.LayerGraphics->FillRectangle(0xFF000000,
                                         platform::RectF{0, 0, static_cast<float>(w), static_cast<float>(h)});
      DrawOceansAndCities(engine, layer);
    });
    std::printf("  %6d places + %5d shields  %8.1f ms  %6.2f us per place\n", count, count / 20, ms,
                ms * 1000.0 / count);
  }
  return 0;
}
