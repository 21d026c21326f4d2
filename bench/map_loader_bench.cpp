// How much slower LoadMapObjects is than reading the same files with plain
// read calls into fresh buffers, both from a warm page cache.
//
//   map_loader_bench [benchmark flags] [map folder]
//
// Without a folder it writes a synthetic map set of about 1 GiB into a temp
// folder (21 object layers, one with a split index, two shapefiles) and
// removes it afterwards. With a folder it loads that map set within the
// machine's own memory budget, and the plain reads cover what was loaded.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "mapdata/layer_data.h"
#include "mapdata/map_folder.h"
#include "mapdata/map_loader.h"
#include "platform/memory_status.h"

namespace {

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kDataSize = 40 * kMiB;  // [bytes] per synthetic object layer
constexpr int64_t kIndexSize = 8 * kMiB;  // [bytes]
constexpr int64_t kShapeSize = 8 * kMiB;  // [bytes]
constexpr int kSplitLayer = 3;            // file number of the layer with a split index
constexpr int kParts = 3;

struct LoadedFile {
  std::string path;
  int64_t size;  // [bytes]
};

std::string g_marker;             // marker path of the map set
std::vector<LoadedFile> g_files;  // what one load puts in memory
int64_t g_bytes = 0;              // [bytes] total of g_files
int32_t g_layersLoaded = 0;

bool WriteFileOfSize(const std::string& path, int64_t size, int seed) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(static_cast<size_t>(kMiB));
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) & 0xFF);
  bool ok = true;
  for (int64_t done = 0; ok && done < size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(kMiB, size - done));
    const ssize_t written = ::write(fd, block.data(), n);
    ok = written > 0;
    done += written;
  }
  return ::close(fd) == 0 && ok;
}

std::string Le32(int32_t v) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return bytes;
}

bool WriteSyntheticSet(const MapFileSet& set) {
  bool ok = WriteFileOfSize(set.StatesShapeFile(), kShapeSize, 1) &&
            WriteFileOfSize(set.BordersShapeFile(), kShapeSize, 2);
  for (int n : kObjectLayerFileNumbers) {
    ok = ok && WriteFileOfSize(set.ObjectsFile(n), kDataSize, n);
    if (n != kSplitLayer) {
      ok = ok && WriteFileOfSize(set.IndexFile(n), kIndexSize, n + 100);
      continue;
    }
    std::string list;
    for (int i = 0; i < kParts; ++i) {
      // Three equal longitude bands over the whole world.
      const int64_t west = -1800000000 + int64_t{i} * 1200000000;
      list += Le32(static_cast<int32_t>(west)) + Le32(static_cast<int32_t>(west + 1200000000));
      ok = ok && WriteFileOfSize(set.IndexPartFile(n, i), kIndexSize / kParts, n + 200 + i);
    }
    FILE* out = std::fopen(set.IndexPartsList(n).c_str(), "wb");
    ok = ok && out != nullptr && std::fwrite(list.data(), 1, list.size(), out) == list.size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  }
  return ok;
}

// The layers as the engine sets them up: shapefiles, object layers, places, GPS.
std::vector<std::unique_ptr<MapLayerData>> MakeLayers() {
  const MapFileSet set(g_marker);
  std::vector<std::unique_ptr<MapLayerData>> layers;
  for (const std::string& shape : {set.StatesShapeFile(), set.BordersShapeFile()}) {
    layers.push_back(std::make_unique<MapLayerData>());
    layers.back()->Kind = kLayerShapes;
    layers.back()->ShapeFile = shape;
  }
  for (int n : kObjectLayerFileNumbers) {
    layers.push_back(std::make_unique<MapLayerData>());
    layers.back()->Kind = kLayerObjects;
    layers.back()->ObjectsFile = set.ObjectsFile(n);
    layers.back()->IndexFile = set.IndexFile(n);
  }
  for (int32_t kind : {kLayerPlaces, kLayerGps}) {
    layers.push_back(std::make_unique<MapLayerData>());
    layers.back()->Kind = kind;
  }
  return layers;
}

std::vector<MapLayerData*> Pointers(const std::vector<std::unique_ptr<MapLayerData>>& layers) {
  std::vector<MapLayerData*> list;
  list.reserve(layers.size());
  for (const auto& layer : layers) list.push_back(layer.get());
  return list;
}

// Sends the standard output to /dev/null while it lives: the memory report
// of every load would bury the figures.
class QuietStdout {
public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDOUT_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
    }
  }

private:
  int saved_ = -1;
};

int32_t Load(const std::vector<std::unique_ptr<MapLayerData>>& layers) {
  std::atomic<int32_t> done{0}, total{0};
  QuietStdout quiet;
  LoadMapObjects(Pointers(layers), 30, done, total);
  return done.load();
}

// The files that one load put into memory, with their sizes.
void CollectLoadedFiles(const std::vector<std::unique_ptr<MapLayerData>>& layers) {
  g_files.clear();
  g_bytes = 0;
  auto add = [](const std::string& path, int64_t size) {
    g_files.push_back({path, size});
    g_bytes += size;
  };
  for (const auto& layer : layers) {
    if (layer->DataBuffer) add(layer->Kind == kLayerShapes ? layer->ShapeFile : layer->ObjectsFile, layer->DataSize);
    if (layer->IndexBuffer) add(layer->IndexFile, layer->IndexSize);
    for (const auto& part : layer->IndexParts)
      if (part->PartBuffer) add(part->PartPath, part->PartSize);
  }
}

// The plain way: open, one buffer per file, read() until done.
int64_t PlainRead(std::vector<std::unique_ptr<uint8_t[]>>& buffers) {
  int64_t total = 0;
  for (const LoadedFile& file : g_files) {
    buffers.emplace_back(new uint8_t[static_cast<size_t>(file.size)]);
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (int64_t done = 0; done < file.size;) {
      const ssize_t n = ::read(fd, buffers.back().get() + done,
                               static_cast<size_t>(std::min<int64_t>(file.size - done, 1 << 30)));
      if (n <= 0) break;
      done += n;
      total += n;
    }
    ::close(fd);
  }
  return total;
}

void BM_LoadMapObjects(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto layers = MakeLayers();
    state.ResumeTiming();
    const int32_t loaded = Load(layers);
    state.PauseTiming();
    if (loaded != g_layersLoaded) state.SkipWithError("a load took fewer layers than the first one");
    layers.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    buffers.reserve(g_files.size());
    const int64_t got = PlainRead(buffers);
    state.PauseTiming();
    if (got != g_bytes) state.SkipWithError("plain read came up short");
    buffers.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

// Keeps each benchmark's mean time per iteration for the closing comparison.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  RatioReporter() : ConsoleReporter(OO_None) {}  // plain text: the figures end up in reports
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

private:
  std::map<std::string, double> times_;  // [ms]
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string tempFolder;
  if (argc > 1) {
    g_marker = std::filesystem::path(argv[1]) / kMapMarkerName;
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    tempFolder = pattern;
    g_marker = tempFolder + "/" + kMapMarkerName;
    std::fprintf(stderr, "writing a synthetic map set into %s ...\n", tempFolder.c_str());
    if (!WriteSyntheticSet(MapFileSet(g_marker))) {
      std::fprintf(stderr, "could not write the map set\n");
      std::filesystem::remove_all(tempFolder);
      return 1;
    }
    // Everything must fit, whatever the machine reports as free.
    setenv(platform::kMemoryBudgetVariable, std::to_string(int64_t{1} << 40).c_str(), 1);
  }

  {
    // The first load warms the page cache and fixes what is compared.
    auto layers = MakeLayers();
    g_layersLoaded = Load(layers);
    CollectLoadedFiles(layers);
  }
  std::vector<std::unique_ptr<uint8_t[]>> warm;
  PlainRead(warm);
  warm.clear();
  std::fprintf(stderr, "%d layers, %zu files, %.1f MiB in memory per load\n", g_layersLoaded, g_files.size(),
               static_cast<double>(g_bytes) / kMiB);

  benchmark::RegisterBenchmark("LoadMapObjects", BM_LoadMapObjects)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("PlainRead", BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double load = reporter.Time("LoadMapObjects");
  const double plain = reporter.Time("PlainRead");
  if (load > 0 && plain > 0) {
    std::printf("LoadMapObjects %.1f ms, plain read %.1f ms, ratio %.2f (target <= 1.5), %.1f MiB\n", load, plain,
                load / plain, static_cast<double>(g_bytes) / kMiB);
  }
  if (!tempFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(tempFolder, ignored);
  }
  return 0;
}
