// Speed of the object index scan against memcpy over the same bytes.
//
// Builds a deterministic synthetic index of 10,000,000 records (400 MB) of
// small boxes spread over Europe, keeps it in memory as the loader would and
// writes it to a temp file as well. Measures, in one run:
//   memcpy        copying the index bytes to another (pre-touched) buffer;
//   scan/memory   ForEachIndexRecord from IndexBuffer with a 2° × 3° view
//                 (about 0.3 % of the records accepted);
//   scan/nohits   the same with a view that accepts nothing (pure examining);
//   scan/disk     the same view from the index file, which is in the page
//                 cache after the first pass.
// After the runs it prints the throughputs and the ratio scan time / memcpy
// time (the target is at most 1.0).
//
// Usage: index_scan_bench [benchmark flags]; QUORVANE_BENCH_RECORDS overrides
// the record count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/object_index.h"
#include "platform/file_io.h"

namespace {

constexpr IndexQuery kView{480000000, 100000000, 500000000, 130000000};  // 48-50° N, 10-13° E
constexpr IndexQuery kNowhere{-890000000, -1790000000, -880000000, -1780000000};

void PutLe(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Fixture {
  std::string folder;
  int64_t records = 10000000;
  int64_t bytes = 0;
  MapLayerData memory;          // index in IndexBuffer
  MapLayerData disk;            // index read from the file
  std::vector<uint8_t> target;  // memcpy destination

  Fixture() {
    if (const char* env = std::getenv("QUORVANE_BENCH_RECORDS")) records = std::max<int64_t>(1, std::atoll(env));
    bytes = records * kIndexRecordSize;
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-bench-index-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;

    memory.IndexBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
    memory.IndexSize = bytes;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {  // xorshift64*
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      return state * 0x2545F4914F6CDD1Dull;
    };
    int64_t offset = 0;
    for (int64_t i = 0; i < records; ++i) {
      uint8_t* r = memory.IndexBuffer.get() + i * kIndexRecordSize;
      const int32_t lat = 350000000 + static_cast<int32_t>(next() % 350000000);   // 35-70° N
      const int32_t lon = -100000000 + static_cast<int32_t>(next() % 500000000);  // 10° W - 40° E
      const int32_t halfLat = static_cast<int32_t>(next() % 250000);              // up to 0.025°
      const int32_t halfLon = static_cast<int32_t>(next() % 250000);
      const uint32_t points = 2 + static_cast<uint32_t>(next() % 49);
      PutLe(r + 0, static_cast<uint64_t>(3 * i + 1), 8);
      PutLe(r + 8, points, 4);
      PutLe(r + 12, 0, 4);
      PutLe(r + 16, static_cast<uint32_t>(lat - halfLat), 4);
      PutLe(r + 20, static_cast<uint32_t>(lon - halfLon), 4);
      PutLe(r + 24, static_cast<uint32_t>(lat + halfLat), 4);
      PutLe(r + 28, static_cast<uint32_t>(lon + halfLon), 4);
      PutLe(r + 32, static_cast<uint64_t>(offset), 8);
      offset += 16 + 8 * points;
    }
    for (MapLayerData* layer : {&memory, &disk}) {
      layer->Kind = kLayerObjects;
      layer->ObjectsFile = folder + "/bench.s1";
      layer->IndexFile = folder + "/bench.si1";
    }
    platform::WriteFile data;
    if (!data.Create(memory.ObjectsFile) || !data.Write("objects", 7)) std::abort();
    platform::WriteFile index;
    if (!index.Create(memory.IndexFile) || !index.Write(memory.IndexBuffer.get(), bytes)) std::abort();
    index.Close();
    target.assign(static_cast<size_t>(bytes), 1);  // touched, so no page faults are timed
  }

  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

struct Sink {
  int64_t visits = 0;
  int64_t idSum = 0;
};

void Scan(benchmark::State& state, const MapLayerData& layer, const IndexQuery& query) {
  Fixture& f = Data();
  IndexScanCounts counts;
  for (auto _ : state) {
    Sink sink;
    counts = ForEachIndexRecord(layer, query, [&sink](const ObjectIndexRecord& r) {
      ++sink.visits;
      sink.idSum += r.ObjectId;
    });
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  state.counters["examined"] = static_cast<double>(counts.Examined);
  state.counters["accepted"] = static_cast<double>(counts.Accepted);
}

void BM_Memcpy(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    std::memcpy(f.target.data(), f.memory.IndexBuffer.get(), static_cast<size_t>(f.bytes));
    benchmark::DoNotOptimize(f.target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_ScanMemory(benchmark::State& state) { Scan(state, Data().memory, kView); }
void BM_ScanMemoryNoHits(benchmark::State& state) { Scan(state, Data().memory, kNowhere); }
void BM_ScanDisk(benchmark::State& state) { Scan(state, Data().disk, kView); }

BENCHMARK(BM_Memcpy)->Name("memcpy")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScanMemory)->Name("scan/memory")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScanMemoryNoHits)->Name("scan/nohits")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScanDisk)->Name("scan/disk")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Console output as usual, plus the seconds per iteration of each run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintSummary() const {
    const double bytes = static_cast<double>(Data().bytes);
    std::printf("\nindex: %lld records, %.1f MB\n", static_cast<long long>(Data().records), bytes / 1e6);
    for (const auto& [name, seconds] : seconds_)
      std::printf("%-12s %8.2f ms  %6.2f GB/s (10^9 bytes)\n", name.c_str(), seconds * 1e3, bytes / seconds / 1e9);
    auto ratio = [this](const char* name) {
      auto scan = seconds_.find(name);
      auto copy = seconds_.find("memcpy");
      if (scan == seconds_.end() || copy == seconds_.end()) return;
      std::printf("ratio %s / memcpy time: %.2f (target <= 1.0)\n", name, scan->second / copy->second);
    };
    ratio("scan/memory");
    ratio("scan/nohits");
    ratio("scan/disk");
  }

private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Data();  // build before timing starts
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
