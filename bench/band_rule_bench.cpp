// The rule for splitting a layer's index into longitude bands, measured.
//
// Writes one synthetic layer (short two-point streets spread over 10° of
// longitude and 5° of latitude, as a country's residential streets are) with
// the map-set writer under several split policies, loads it as the viewer
// does, and times the index scan of a 0.1° town view, a 1° view and the whole
// layer, from memory and from the files (page cache). Prints one row per
// layer size and policy.
//
//   band_rule_bench [RECORDS ...]   (default 20000 200000 2000000)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/layer_data.h"
#include "mapdata/map_folder.h"
#include "mapdata/map_loader.h"
#include "mapdata/object_index.h"
#include "tools/mapset/writer/map_set_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace mapset;

struct Policy {
  const char* Name;
  SplitPolicy Split;
};

// Median time of one scan over runs. [µs]
template <typename Scan>
double Median(Scan scan, int runs = 15) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    scan();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Measure(int64_t records, const Policy& policy, const std::string& folder) {
  fs::remove_all(folder);
  {
    MapSetWriter writer(folder, 1, policy.Split);
    ObjectLayerWriter& layer = writer.Layer(7);
    uint64_t state = 12345;
    auto next = [&] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<int32_t>((state >> 33) % 100000000);
    };
    for (int64_t i = 0; i < records; ++i) {
      const int32_t lat = 480000000 + next() / 2, lon = 50000000 + next();
      const GeoPoint points[2] = {{lat, lon}, {lat + 10000, lon + 15000}};
      layer.Add(points, {});
    }
    writer.FinishLayers();
  }
  const MapFileSet files(folder + "/" + kMapMarkerName);
  auto fresh = [&] {
    auto layer = std::make_unique<MapLayerData>();
    layer->Kind = kLayerObjects;
    layer->ObjectsFile = files.ObjectsFile(7);
    layer->IndexFile = files.IndexFile(7);
    return layer;
  };
  auto memory = fresh();
  std::vector<MapLayerData*> list = {memory.get()};
  std::atomic<int32_t> done{0}, total{0};
  const auto loadStart = std::chrono::steady_clock::now();
  LoadMapObjects(list, 30, done, total);
  const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
  auto disk = fresh();
  // Parts lists come from the loader; a disk-only layer keeps its part names
  // but not the buffers.
  for (const auto& part : memory->IndexParts) {
    auto copy = std::make_unique<COSMThreadObj>();
    copy->PartPath = part->PartPath;
    copy->PartSize = part->PartSize;
    copy->MinLon = part->MinLon;
    copy->MaxLon = part->MaxLon;
    disk->IndexParts.push_back(std::move(copy));
  }
  const IndexQuery town{505000000, 100000000, 506000000, 101000000};
  const IndexQuery region{500000000, 95000000, 510000000, 105000000};
  const IndexQuery all{-900000000, -1800000000, 900000000, 1800000000};
  int64_t hits = 0;
  auto scan = [&](const MapLayerData& l, const IndexQuery& q) {
    return [&, q] { hits += ForEachIndexRecord(l, q, [](const ObjectIndexRecord&) {}).Accepted; };
  };
  std::printf("%9lld  %-14s %5zu  %8.1f  %9.1f  %9.1f  %9.1f  %9.1f  %9.1f\n", static_cast<long long>(records),
              policy.Name, memory->IndexParts.size(), loadMs, Median(scan(*memory, town)),
              Median(scan(*memory, region)), Median(scan(*memory, all), 5), Median(scan(*disk, town)),
              Median(scan(*disk, region)));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {20000, 200000, 2000000};
  const Policy policies[] = {
      {"unsplit", {INT64_MAX, 8192}},
      {"4096/8192", {4096, 8192}},
      {"65536/65536", {65536, 65536}},
      {"always 26", {4096, 1}},
  };
  char pattern[] = "/tmp/quorvane-band-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::printf("  records  policy         parts  load[ms]  town[µs]  1°[µs]     all[µs]    town/disk  1°/disk\n");
  for (int64_t n : sizes)
    for (const Policy& p : policies) Measure(n, p, std::string(pattern) + "/set");
  fs::remove_all(pattern);
  return 0;
}
