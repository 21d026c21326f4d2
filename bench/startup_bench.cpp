// Start-up as a user meets it: the render tool run as a process on the sample
// map set, from process start to the written picture, with its peak memory.
//
//   startup_bench [--runs N] [--size WxH] [--map-folder DIR]
//
// Without --map-folder it writes the sample map set into a temp folder; with
// it, it draws that set instead (an imported extract, say).
// Beside it, the same program started only to print its paths (process start,
// the toolkit and the settings; no map set, no drawing) as the reference.
// Medians of N runs; peak memory is the largest resident set of the run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

struct Run {
  double Ms = 0.0;
  double PeakMiB = 0.0;
  bool Ok = false;
};

// Runs the program with its arguments, output to /dev/null.
Run RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return {};
  Run run;
  run.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The value of `option`, or `fallback` without it.
std::string ValueFromArgs(int argc, char** argv, const std::string& option, const std::string& fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == option) return argv[i + 1];
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 5);
  const std::string size = ValueFromArgs(argc, argv, "--size", "1920x1050");
  const std::string given = ValueFromArgs(argc, argv, "--map-folder", "");
  const std::string bin = QUORVANE_BIN_DIR;
  const std::filesystem::path temp = std::filesystem::temp_directory_path() /
                                     ("quorvane-startup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(temp);
  const std::string folder = given.empty() ? (temp / "musterland").string() : given;
  if (given.empty() && !RunProcess({bin + "/quorvane-mapset", "sample", "--out", folder}).Ok) {
    std::printf("cannot write the sample map set\n");
    return 1;
  }
  ::setenv("QUORVANE_HKCU", (temp / "HKCU.ini").c_str(), 1);

  std::vector<double> refMs, refMiB, drawMs, drawMiB;
  for (int i = 0; i < runs; ++i) {
    const Run ref = RunProcess({bin + "/quorvane-render", "--paths"});
    const Run draw = RunProcess(
        {bin + "/quorvane-render", "--map-folder", folder, "--size", size, "--out", (temp / "picture.png").string()});
    if (!ref.Ok || !draw.Ok) {
      std::printf("the render tool failed\n");
      return 1;
    }
    refMs.push_back(ref.Ms);
    refMiB.push_back(ref.PeakMiB);
    drawMs.push_back(draw.Ms);
    drawMiB.push_back(draw.PeakMiB);
  }
  std::error_code ec;
  std::filesystem::remove_all(temp, ec);

  const double ms = Median(drawMs), mib = Median(drawMiB), ref = Median(refMs);
  std::printf("%s, picture %s, medians of %d runs\n", given.empty() ? "sample map set" : given.c_str(), size.c_str(),
              runs);
  std::printf("  process start only (reference)   %8.1f ms  %7.1f MiB\n", ref, Median(refMiB));
  std::printf("  start to written picture         %8.1f ms  %7.1f MiB\n", ms, mib);
  std::printf("  ratio to the reference           %8.2f\n", ms / ref);
  std::printf("  goal: within 500 ms              %8s\n", ms <= 500.0 ? "met" : "not met");
  std::printf("  goal: peak at most 150 MiB       %8s\n", mib <= 150.0 ? "met" : "not met");
  return 0;
}
