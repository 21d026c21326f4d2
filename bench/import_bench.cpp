// Import of an OpenStreetMap extract against the time the reader library
// alone needs to turn the same file into XML, with peak memory of both, and
// the redraw times of the imported set at the whole-region view and at a
// 0.1-degree town view on 1920 x 1050.
//
//   import_bench [EXTRACT] [--runs N]
//
// Default extract: the Heidelberg test extract of the shared data folder.
// Each tool runs as its own process; wall time and peak resident memory come
// from the operating system's accounting of that process.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
  double Seconds = 0;
  long PeakKiB = 0;
  int Status = -1;
};

// Runs argv with standard output into outPath (or discarded).
Run Spawn(const std::vector<std::string>& args, const std::string& outPath = "/dev/null") {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::fflush(nullptr);  // the child must not repeat buffered output
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(outPath.c_str(), "w", stdout)) _exit(126);
    if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Run run;
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakKiB = usage.ru_maxrss;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

Run Median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.Seconds < b.Seconds; });
  return runs[runs.size() / 2];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The median line quorvane-render prints with --repeat.
std::string RenderMedian(const std::string& tool, const std::string& set, const std::string& view,
                         const std::string& scratch) {
  std::vector<std::string> args = {tool,    "--map-folder",        set,        "--size", "1920x1050",
                                   "--out", scratch + "/view.png", "--repeat", "7"};
  if (!view.empty()) {
    args.emplace_back("--view");
    args.push_back(view);
  }
  const std::string log = scratch + "/render.txt";
  if (Spawn(args, log).Status != 0) return "failed";
  const std::string text = ReadAll(log);
  const size_t at = text.find("median");
  return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
}

}  // namespace

int main(int argc, char** argv) {
  std::string input = QUORVANE_SHARED_DATA "/osm/heidelberg.test.osm.pbf";
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      input = arg;
    }
  }
  if (!fs::exists(input)) {
    std::fprintf(stderr, "import_bench: no extract at %s\n", input.c_str());
    return 1;
  }
  const std::string bin = QUORVANE_BIN_DIR;
  char pattern[] = "/tmp/quorvane-import-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string scratch = pattern;
  const std::string set = scratch + "/set";

  std::vector<Run> imports, cats;
  for (int r = 0; r < runs; ++r) {
    fs::remove_all(set);
    imports.push_back(Spawn({bin + "/quorvane-mapset", "import", input, "--out", set}, scratch + "/summary.txt"));
    cats.push_back(Spawn({"osmium", "cat", input, "-o", scratch + "/plain.osm", "-f", "osm", "--overwrite"}));
  }
  const Run import = Median(imports), cat = Median(cats);
  if (import.Status != 0) {
    std::fprintf(stderr, "import_bench: the import failed\n%s", ReadAll(scratch + "/summary.txt").c_str());
    return 1;
  }
  const std::string summary = ReadAll(scratch + "/summary.txt");
  double objects = 0;  // the summary's "objects: 12,345," without separators
  if (const size_t at = summary.find("objects: "); at != std::string::npos)
    for (size_t i = at + 9; i < summary.size() && summary[i] != ' ' && summary[i] != '\n'; ++i)
      if (summary[i] >= '0' && summary[i] <= '9') objects = objects * 10 + (summary[i] - '0');

  std::printf("extract %s (%.1f MB), median of %d runs\n", input.c_str(),
              static_cast<double>(fs::file_size(input)) / 1e6, runs);
  std::printf("  import          %7.2f s  peak %7.1f MB  %.0f objects, %.0f objects/s\n", import.Seconds,
              import.PeakKiB / 1024.0, objects, objects / import.Seconds);
  if (cat.Status == 0) {
    std::printf("  osmium cat      %7.2f s  peak %7.1f MB\n", cat.Seconds, cat.PeakKiB / 1024.0);
    std::printf("  ratio import / cat: %.2f (aim: at most 2)\n", import.Seconds / cat.Seconds);
  } else {
    std::printf("  osmium cat      not available (install osmium-tool)\n");
  }

  // Redraws: the whole region, then 0.1 degree around the middle of the bounds.
  const std::string tool = bin + "/quorvane-render";
  std::printf("  redraw whole region: %s\n", RenderMedian(tool, set, "", scratch).c_str());
  std::ifstream bounds(set + "/MELVOMapData.bounds", std::ios::binary);
  int32_t b[4] = {};
  bounds.read(reinterpret_cast<char*>(b), sizeof b);  // south, west, north, east (little-endian machine)
  const int64_t midLat = (static_cast<int64_t>(b[0]) + b[2]) / 2, midLon = (static_cast<int64_t>(b[1]) + b[3]) / 2;
  const std::string town = std::to_string(midLat - 500000) + "," + std::to_string(midLon - 1000000) + "," +
                           std::to_string(midLon + 1000000) + "," + std::to_string(midLat + 500000);
  std::printf("  redraw 0.1 degree town view: %s\n", RenderMedian(tool, set, town, scratch).c_str());
  std::printf("\n%s", summary.c_str());
  fs::remove_all(scratch);
  return 0;
}
