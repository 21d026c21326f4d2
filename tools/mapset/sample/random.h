#pragma once
// The generator's own pseudo-random numbers: same seed, same sequence, on
// every machine and library (no std distributions, whose results the
// standard leaves to each library).

#include <cstdint>
#include <vector>

namespace mapset {

class Random {
public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // An independent sequence for one named part of the work (stream) and one
  // item of it (index), so that adding work elsewhere leaves it unchanged.
  static Random For(uint64_t seed, uint64_t stream, uint64_t index = 0) {
    Random mixer(seed ^ (stream * 0xD1B54A32D192ED03ull) ^ (index * 0x8CB92BA72F3D8DD7ull));
    mixer.Next();
    return Random(mixer.Next());
  }

  // A 64-bit step of a Weyl sequence through a strong bit mixer.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // 0 to n - 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  // lo to hi, both included.
  int Range(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }
  // [0, 1)
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }
  // Roughly normal, mean 0, deviation 1 (sum of four uniforms).
  double Bell() { return (Unit() + Unit() + Unit() + Unit() - 2.0) * 1.7320508; }

  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<uint32_t>(items.size()))];
  }

private:
  uint64_t state_;
};

}  // namespace mapset
