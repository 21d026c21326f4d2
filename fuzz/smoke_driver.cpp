// Drives a fuzz target without libFuzzer: a fixed number of inputs made from a
// fixed seed (random bytes, and bytes of earlier inputs with a few flips), so
// every run is the same. Usage: <target> [iterations]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  std::mt19937 rng(20261215);
  std::vector<uint8_t> last;
  for (long i = 0; i < iterations; ++i) {
    std::vector<uint8_t> input;
    if (!last.empty() && (rng() & 1)) {
      input = last;
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int f = 0; f < flips; ++f) input[rng() % input.size()] = static_cast<uint8_t>(rng());
      if (rng() % 4 == 0) input.resize(rng() % (input.size() + 1));
    } else {
      input.resize(rng() % 4096);
      for (auto& b : input) b = static_cast<uint8_t>(rng());
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    last = std::move(input);
  }
  std::printf("%ld inputs run\n", iterations);
  return 0;
}
