// Reading a GPS file of one million track points into a GPS layer's engine,
// beside a plain block read of the same file. The file is made once in a
// temp folder and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "gps/gps_load.h"

namespace {

constexpr int kPoints = 1000000;

class GpsFile {
public:
  GpsFile() {
    std::string folder = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return;
    folder_ = folder;
    path_ = folder + "/gps.xml";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) return;
    std::fputs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<olc>\n", f);
    for (int64_t i = 0; i < kPoints && std::ferror(f) == 0; ++i) {
      const int64_t day = 1 + i / 40000;
      std::fprintf(f,
                   "<wpt lat=\"%d.%06d\" lon=\"%d,%06d\" user=\"0\"><name>%02d.03.2024 %02d:%02d:%02d</name>"
                   "<driver>Fahrer %d</driver><color>-13570000</color><km>%d</km></wpt>\n",
                   static_cast<int>(47 + i % 8), static_cast<int>((i * 7919) % 1000000), static_cast<int>(6 + i % 9),
                   static_cast<int>((i * 104729) % 1000000), static_cast<int>(day), static_cast<int>((i / 3600) % 24),
                   static_cast<int>((i / 60) % 60), static_cast<int>(i % 60), static_cast<int>(i % 12),
                   static_cast<int>(100000 + i));
    }
    std::fputs("<upt lat=\"50.93\" lon=\"11.60\"><name>Lager</name></upt>\n</olc>\n", f);
    const bool written = std::ferror(f) == 0;
    std::fclose(f);
    if (written) size_ = static_cast<int64_t>(std::filesystem::file_size(path_));
  }
  ~GpsFile() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Path() const { return path_; }
  int64_t Size() const { return size_; }  // 0 when the file could not be written

private:
  std::string folder_, path_;
  int64_t size_ = 0;
};

const GpsFile& File() {
  static const GpsFile file;
  return file;
}

void BM_PlainRead(benchmark::State& state) {
  if (File().Size() == 0) {
    state.SkipWithError("no GPS file");
    return;
  }
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    std::FILE* f = std::fopen(File().Path().c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("no file");
      return;
    }
    size_t total = 0, got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) total += got;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * File().Size());
}

void BM_LoadGpsFile(benchmark::State& state) {
  if (File().Size() == 0) {
    state.SkipWithError("no GPS file");
    return;
  }
  for (auto _ : state) {
    CVUVErir engine;
    engine.GpsFile = File().Path();
    LoadGpsFile(engine);
    const CGpsEngineData& data = GpsDataOf(engine);
    if (data.GpsPoints.size() != static_cast<size_t>(kPoints)) state.SkipWithError("wrong point count");
    state.counters["days"] = static_cast<double>(data.Days.size());
    state.counters["drivers"] = static_cast<double>(data.Drivers.size());
  }
  state.SetBytesProcessed(state.iterations() * File().Size());
  state.counters["file_MB"] = static_cast<double>(File().Size()) / 1e6;
}

// The floor set by the record model alone: one million records allocated
// and filled with a time stamp and a driver, no file read at all.
void BM_RecordsOnly(benchmark::State& state) {
  for (auto _ : state) {
    GpsRecordList points;
    for (int i = 0; i < kPoints; ++i) {
      auto point = std::make_unique<COSMGPS>();
      point->Name = "01.03.2024 00:00:00";
      point->Driver = "Fahrer 1";
      points.push_back(std::move(point));
    }
    benchmark::DoNotOptimize(points.data());
  }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadGpsFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
