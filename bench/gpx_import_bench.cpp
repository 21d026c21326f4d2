// Converting a GPX file of one million track points into a GPS file, beside
// two reads of the same file: in 64 KiB blocks into one reused buffer, and
// whole into fresh memory. Prints the medians and the ratios to both (the
// conversion reads the file itself, so the ratios include that read), and
// the goal: at most 5 times the block read. Also printed: filling fresh
// memory of the GPS file's size, which any conversion that hands out its
// result in memory pays.
// The file is made once in a temp folder and removed at exit.
//
//   gpx_import_bench [--runs N]
#include "bench/bench_support.h"
#include "gps/gpx_import.h"
#include "platform/file_io.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 1000000;

// Processor time of this process [ms]: on a busy machine the wall clock
// mostly measures the other processes.
double CpuMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Times {
  double Wall = 0.0;  // [ms]
  double Cpu = 0.0;   // [ms]
};

class Stopwatch {
public:
  Times Read() const {
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count(),
            CpuMilliseconds() - cpu_};
  }

private:
  std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
  double cpu_ = CpuMilliseconds();
};

// A phone's track: elevation, time and a heart-rate extension per point,
// ten segments of one track.
bool WriteGpx(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
      "xmlns:gpxtpx=\"http://example.com/xmlschemas/TrackPointExtension/v1\">\n"
      " <trk>\n  <name>Tour</name>\n",
      f);
  for (int64_t i = 0; i < kPoints && std::ferror(f) == 0; ++i) {
    if (i % (kPoints / 10) == 0) std::fputs(i == 0 ? "  <trkseg>\n" : "  </trkseg>\n  <trkseg>\n", f);
    const int64_t t = 1710400000 + i;  // from 14.03.2024, one point a second
    const int64_t day = t / 86400, rest = t % 86400;
    std::fprintf(f,
                 "   <trkpt lat=\"%d.%07d\" lon=\"%d.%07d\"><ele>%d.%d</ele><time>2024-03-%02dT%02d:%02d:%02dZ</time>"
                 "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr></gpxtpx:TrackPointExtension>"
                 "</extensions></trkpt>\n",
                 static_cast<int>(47 + i % 8), static_cast<int>((i * 7919) % 10000000), static_cast<int>(6 + i % 9),
                 static_cast<int>((i * 104729) % 10000000), static_cast<int>(200 + i % 700), static_cast<int>(i % 10),
                 static_cast<int>(day - 19796 + 14), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                 static_cast<int>(rest % 60), static_cast<int>(90 + i % 80));
  }
  std::fputs("  </trkseg>\n </trk>\n</gpx>\n", f);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

Times PlainRead(const std::string& path) {
  std::vector<char> block(64 * 1024);
  const Stopwatch watch;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  size_t total = 0, got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) total += got;
  std::fclose(f);
  const Times times = watch.Read();
  if (total == 0) std::abort();
  return times;
}

// The whole file into memory at once, as a reader that keeps the bytes does.
Times WholeRead(const std::string& path) {
  const Stopwatch watch;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes) || bytes.empty()) std::abort();
  return watch.Read();
}

// Writes `bytes` into a fresh string reserved whole, as the conversion
// does: the least a result of that size in fresh memory costs.
Times FillFresh(size_t bytes) {
  const Stopwatch watch;
  std::string text;
  text.reserve(bytes);
  text.resize(bytes, 'x');
  const Times times = watch.Read();
  if (text[bytes / 2] != 'x') std::abort();
  return times;
}

constexpr double kGoal = 5.0;  // conversion at most this many block reads

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 5);
  std::string folder = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::string path = folder + "/track.gpx";
  int code = 0;
  if (!WriteGpx(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    code = 1;
  } else {
    const double mib = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    PlainRead(path);  // into the page cache for both
    std::vector<double> readWall, readCpu, wholeWall, wholeCpu, convertWall, convertCpu, fillWall, fillCpu;
    size_t outBytes = 0;
    for (int r = 0; r < runs; ++r) {
      const Times read = PlainRead(path);
      readWall.push_back(read.Wall);
      readCpu.push_back(read.Cpu);
      const Times whole = WholeRead(path);
      wholeWall.push_back(whole.Wall);
      wholeCpu.push_back(whole.Cpu);
      std::string xml, error;
      const Stopwatch watch;
      if (ConvertGpxFileToGpsXml(path, "", &xml, &error) != 0) {
        std::fprintf(stderr, "conversion failed: %s\n", error.c_str());
        code = 1;
        break;
      }
      const Times convert = watch.Read();
      convertWall.push_back(convert.Wall);
      convertCpu.push_back(convert.Cpu);
      outBytes = xml.size();
      xml = std::string();
      const Times fill = FillFresh(outBytes);
      fillWall.push_back(fill.Wall);
      fillCpu.push_back(fill.Cpu);
    }
    if (code == 0) {
      std::printf("GPX file: %d points, %.1f MiB; GPS file made: %.1f MiB; medians of %d runs\n", kPoints, mib,
                  static_cast<double>(outBytes) / (1024.0 * 1024.0), runs);
      std::printf("block read, 64 KiB into one reused buffer: %8.1f ms wall, %8.1f ms processor\n", Median(readWall),
                  Median(readCpu));
      std::printf("first read, whole file into fresh memory:  %8.1f ms wall, %8.1f ms processor\n", Median(wholeWall),
                  Median(wholeCpu));
      std::printf("read and convert:                          %8.1f ms wall, %8.1f ms processor\n", Median(convertWall),
                  Median(convertCpu));
      std::printf("of that at least, filling the result's fresh memory: %8.1f ms wall, %8.1f ms processor\n",
                  Median(fillWall), Median(fillCpu));
      const double read = Median(readCpu), whole = Median(wholeCpu), convert = Median(convertCpu);
      const double toRead = read > 0.0 ? convert / read : 0.0;
      std::printf("ratio to the block read (processor time): %.2f, goal at most %.0f: %s\n", toRead, kGoal,
                  toRead <= kGoal ? "met" : "NOT met");
      std::printf("ratio to the first read into fresh memory (processor time): %.2f\n",
                  whole > 0.0 ? convert / whole : 0.0);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return code;
}
