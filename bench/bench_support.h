#pragma once
// What the benchmarks share: the --runs option, medians, and keeping the
// drawing's and readers' debug lines out of the printed figures.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The value of --runs N, at least 1; `fallback` without the option.
inline int RunsFromArgs(int argc, char** argv, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Sends standard error (the debug lines) to /dev/null from here on.
inline void QuietStderr() {
  std::fflush(stderr);
  const int quiet = ::open("/dev/null", O_WRONLY);
  if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
}
