// Reading a GPS file of one million track points into a GPS layer's engine,
// beside two plain reads of the same file: in blocks into one reused buffer,
// and whole into fresh memory (as a first read of it by a program would),
// with the peak memory of the read against the file size. The file is made
// once in a temp folder and removed at exit.
//
// The read is timed three ways, as the viewer meets it:
// - the first read of the process (one run), as at start-up with a file;
// - into a new layer after the lists of the read before were freed;
// - as a hand-off, into a layer that holds the lists of a read before until
//   the new ones are whole (the first hand-off is not counted).
//
//   gps_load_bench [--runs N] [--load-only] [--pause MS]
//
// --runs: default 5; medians are printed. --load-only leaves out the plain
// reads, so a profile of the bench shows the GPS read alone. --pause waits
// that long before each hand-off, as files handed over some time apart are:
// on a virtual machine, memory freed a few seconds ago may have gone back to
// the host and costs more to have again than memory freed just now.
//
// Goals: each read within 5 × the plain read into a reused buffer, its peak
// memory within 3 × the file size.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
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

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when unknown.
int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
  }
  return -1;
}

// Sets the peak resident size back to the present one.
bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

struct Timing {
  double wall = 0.0;
  double cpu = 0.0;
};

Timing PlainRead(const std::string& path) {
  std::vector<char> block(64 * 1024);
  const double w = WallMs(), c = CpuMs();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  size_t total = 0, got = 0;
  if (f != nullptr) {
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) total += got;
    std::fclose(f);
  }
  const Timing t{WallMs() - w, CpuMs() - c};
  if (total == 0) std::fprintf(stderr, "plain read got nothing\n");
  return t;
}

// The whole file into memory taken for it, touched first by the read.
Timing FreshRead(const std::string& path, int64_t size) {
  const double w = WallMs(), c = CpuMs();
  std::unique_ptr<char[]> block(new char[static_cast<size_t>(size)]);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  size_t total = 0;
  if (f != nullptr) {
    total = std::fread(block.get(), 1, static_cast<size_t>(size), f);
    std::fclose(f);
  }
  const Timing t{WallMs() - w, CpuMs() - c};
  if (total != static_cast<size_t>(size)) std::fprintf(stderr, "fresh read got %zu bytes\n", total);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 5);
  bool loadOnly = false;
  int pauseMs = 0;
  for (int i = 1; i < argc; ++i) {
    loadOnly = loadOnly || std::string(argv[i]) == "--load-only";
    if (std::string(argv[i]) == "--pause" && i + 1 < argc) pauseMs = std::max(0, std::atoi(argv[i + 1]));
  }
  const GpsFile file;
  if (file.Size() == 0) {
    std::fprintf(stdout, "no GPS file could be written\n");
    return 1;
  }
  QuietStderr();
  const double fileMb = static_cast<double>(file.Size()) / 1e6;
  std::printf("GPS file: %d points, %.1f MB, %d runs (medians)\n", kPoints, fileMb, runs);

  // The page cache holds the file after this.
  PlainRead(file.Path());

  bool complete = true;
  const auto checkedLoad = [&file, &complete](CVUVErir& engine) {
    engine.GpsFile = file.Path();
    const double w = WallMs(), c = CpuMs();
    LoadGpsFile(engine);
    const Timing t{WallMs() - w, CpuMs() - c};
    const CGpsEngineData& data = GpsDataOf(engine);
    if (data.GpsPoints.size() != static_cast<size_t>(kPoints) || data.Locations.size() != 1) complete = false;
    return t;
  };

  Timing first;
  {
    CVUVErir engine;
    first = checkedLoad(engine);
  }

  std::vector<double> plainWall, plainCpu, freshWall, freshCpu, loadWall, loadCpu, freeWall;
  int64_t peakBytes = -1;
  for (int run = 0; run < runs; ++run) {
    if (!loadOnly) {
      const Timing plain = PlainRead(file.Path());
      plainWall.push_back(plain.wall);
      plainCpu.push_back(plain.cpu);
      const Timing fresh = FreshRead(file.Path(), file.Size());
      freshWall.push_back(fresh.wall);
      freshCpu.push_back(fresh.cpu);
    }

    auto engine = std::make_unique<CVUVErir>();
    const int64_t before = StatusBytes("VmRSS");
    const bool peakKnown = ResetPeak() && before >= 0;
    const Timing load = checkedLoad(*engine);
    loadWall.push_back(load.wall);
    loadCpu.push_back(load.cpu);
    const int64_t peak = StatusBytes("VmHWM");
    if (peakKnown && peak >= 0 && peak - before > peakBytes) peakBytes = peak - before;

    const double f = WallMs();
    engine.reset();
    freeWall.push_back(WallMs() - f);
  }

  std::vector<double> handWall, handCpu;
  {
    CVUVErir engine;
    checkedLoad(engine);
    for (int run = 0; run <= runs; ++run) {
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      const Timing t = checkedLoad(engine);
      if (run == 0) continue;
      handWall.push_back(t.wall);
      handCpu.push_back(t.cpu);
    }
  }
  if (!complete) std::printf("WRONG: a read did not give %d points and 1 location\n", kPoints);

  const double pw = Median(plainWall), pc = Median(plainCpu);
  const double fw = Median(freshWall), fc = Median(freshCpu);
  // CPU time counts every thread of the process: a read on two threads can
  // take less wall time than CPU time.
  std::printf("plain read, reused 64 KiB buffer: %8.1f ms wall  %8.1f ms CPU\n", pw, pc);
  std::printf("plain read, whole into fresh memory: %5.1f ms wall  %8.1f ms CPU\n", fw, fc);
  std::printf(
      "LoadGpsFile, %u processors; ratios to the reused-buffer read (goal <= 5 x wall), then to the\n"
      "fresh-memory read:\n",
      std::thread::hardware_concurrency());
  const auto report = [pw, pc, fw](const char* what, double wall, double cpu) {
    const double ratio = pw > 0 ? wall / pw : 0.0;
    std::printf("  %-30s %6.1f ms wall %6.1f ms CPU  %4.1f x wall (%s) %4.1f x CPU  %4.1f x wall\n", what, wall, cpu,
                ratio,
                pw <= 0        ? "unknown"
                : ratio <= 5.0 ? "met"
                               : "NOT met",
                pc > 0 ? cpu / pc : 0.0, fw > 0 ? wall / fw : 0.0);
  };
  report("first read of the process:", first.wall, first.cpu);
  report("into a new layer:", Median(loadWall), Median(loadCpu));
  report("hand-off to a running layer:", Median(handWall), Median(handCpu));
  if (peakBytes >= 0) {
    const double share = static_cast<double>(peakBytes) / static_cast<double>(file.Size());
    std::printf("peak memory:     %8.1f MB = %.2f x the file size   (goal <= 3 x: %s)\n",
                static_cast<double>(peakBytes) / 1e6, share, share <= 3.0 ? "met" : "NOT met");
  } else {
    std::printf("peak memory:     unknown (no /proc/self/clear_refs)\n");
  }
  std::printf("freeing the lists: %6.1f ms wall (not in the read)\n", Median(freeWall));
  return complete ? 0 : 1;
}
