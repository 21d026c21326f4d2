// The day summary of a GPS file of one million positions against loading
// that file: the summary must take less time than the load it follows.
// The file holds 20 lorries, each with its own driver, interleaved as a
// fleet export lists them, over 50 days, newest first: positions every
// 30 seconds while driving, stops at customers, and 20,000 places to name
// the stops after. Prints the medians of --runs N runs (default 5).
#include "bench/bench_support.h"
#include "gps/day_summary.h"
#include "gps/gps_load.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPositions = 1000000;
constexpr int kLorries = 20;
constexpr int kDays = 50;
constexpr int kPerLorryDay = kPositions / kLorries / kDays;  // 1000: 8 h 20 min at 30 s
constexpr int kPlaces = 20000;

// Wall-clock and processor time of this thread, so that figures from a busy
// machine can still be compared. [s]
struct Clock {
  double Wall = 0.0, Cpu = 0.0;
  static Clock Now() {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9};
  }
  Clock Since() const {
    const Clock now = Now();
    return {now.Wall - Wall, now.Cpu - Cpu};
  }
};

struct Position {
  int32_t Lat, Lon;
  int Day, Second, Lorry;
  int64_t Km;
};

// Oldest first; the file is written the other way round.
std::vector<Position> Tours() {
  std::vector<Position> out;
  out.reserve(kPositions);
  uint32_t random = 12345;
  const auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  std::vector<double> odometer(kLorries, 100000.0);
  for (int day = 0; day < kDays; ++day) {
    for (int lorry = 0; lorry < kLorries; ++lorry) {
      double lat = 48.0 + lorry * 0.2, lon = 8.0 + lorry * 0.2;
      int second = 6 * 3600;
      for (int k = 0; k < kPerLorryDay; ++k) {
        // Every 40th position starts a stop of 10 positions (5 minutes) at one spot.
        const bool standing = k % 40 >= 30;
        if (!standing) {
          const double step = 0.004 + (next() % 100) * 0.00002;  // about 0.5 km in 30 s
          lat += (next() % 2 != 0 ? step : -step) * 0.6;
          lon += step * 0.8;
          odometer[static_cast<size_t>(lorry)] += 0.5;
        }
        out.push_back({static_cast<int32_t>(lat * 1e7), static_cast<int32_t>(lon * 1e7), day, second, lorry,
                       static_cast<int64_t>(odometer[static_cast<size_t>(lorry)])});
        second += 30;
      }
    }
  }
  return out;
}

bool WriteFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<olc>\n", f);
  const std::vector<Position> tours = Tours();
  // Newest first, the lorries' positions of one moment next to each other.
  for (int day = kDays - 1; day >= 0; --day) {
    for (int k = kPerLorryDay - 1; k >= 0; --k) {
      for (int lorry = 0; lorry < kLorries; ++lorry) {
        const Position& p = tours[(static_cast<size_t>(day) * kLorries + static_cast<size_t>(lorry)) * kPerLorryDay +
                                  static_cast<size_t>(k)];
        std::fprintf(f,
                     "<wpt lat=\"%d.%07d\" lon=\"%d.%07d\" user=\"0\"><name>%02d.%02d.2024 %02d:%02d:%02d</name>"
                     "<driver>Fahrer %d</driver><color>-13570000</color><km>%lld</km></wpt>\n",
                     p.Lat / 10000000, p.Lat % 10000000, p.Lon / 10000000, p.Lon % 10000000, 1 + p.Day % 28,
                     1 + p.Day / 28, p.Second / 3600, p.Second / 60 % 60, p.Second % 60, p.Lorry + 1,
                     static_cast<long long>(p.Km));
      }
    }
  }
  std::fputs("</olc>\n", f);
  const bool written = std::ferror(f) == 0;
  return std::fclose(f) == 0 && written;
}

std::vector<NamedPlace> Places() {
  std::vector<NamedPlace> places;
  places.reserve(kPlaces);
  for (int i = 0; i < kPlaces; ++i) {
    const int row = i / 200;  // rows of 200 places
    places.push_back({static_cast<int32_t>((7.0 + (i % 200) * 0.04) * 1e7),
                      static_cast<int32_t>((47.0 + row * 0.06) * 1e7), "Ort " + std::to_string(i)});
  }
  return places;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 5);
  std::string folder = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::string path = folder + "/flotte.xml";
  if (!WriteFile(path)) {
    std::printf("cannot write the GPS file\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  QuietStderr();  // the reader's debug lines are not the figures

  std::vector<double> load, summary, finder, loadCpu, summaryCpu, finderCpu;
  size_t rows = 0, stops = 0, points = 0;
  for (int r = 0; r < runs; ++r) {
    CVUVErir engine;
    engine.GpsFile = path;
    Clock t0 = Clock::Now();
    LoadGpsFile(engine);
    Clock t = t0.Since();
    load.push_back(t.Wall);
    loadCpu.push_back(t.Cpu);
    const CGpsEngineData& data = GpsDataOf(engine);
    points = data.GpsPoints.size();

    t0 = Clock::Now();
    const CPlaceFinder places(Places());
    t = t0.Since();
    finder.push_back(t.Wall);
    finderCpu.push_back(t.Cpu);
    t0 = Clock::Now();
    const DaySummary result = SummariseDays(data, DaySummarySettings{}, &places);
    t = t0.Since();
    summary.push_back(t.Wall);
    summaryCpu.push_back(t.Cpu);
    rows = result.Rows.size();
    stops = 0;
    for (const DaySummaryRow& row : result.Rows) stops += row.Stops.size();
  }
  std::filesystem::remove_all(folder);

  const double l = Median(load), s = Median(summary), f = Median(finder);
  const double lc = Median(loadCpu), sc = Median(summaryCpu), fc = Median(finderCpu);
  std::printf("positions            %zu\n", points);
  std::printf("rows (day, driver)   %zu\n", rows);
  std::printf("stops                %zu\n", stops);
  std::printf("                     wall [ms]   cpu [ms]\n");
  std::printf("load GPS file        %9.1f  %9.1f\n", l * 1000.0, lc * 1000.0);
  std::printf("place search set-up  %9.1f  %9.1f   (%d places)\n", f * 1000.0, fc * 1000.0, kPlaces);
  std::printf("day summary          %9.1f  %9.1f\n", s * 1000.0, sc * 1000.0);
  std::printf("summary / load       %9.3f  %9.3f   (goal: below 1)\n", l > 0.0 ? (s + f) / l : 0.0,
              lc > 0.0 ? (sc + fc) / lc : 0.0);
  return points == static_cast<size_t>(kPositions) ? 0 : 1;
}
