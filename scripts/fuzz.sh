#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (libraries instrumented
# too) and runs every target the build lists for a bounded time, starting
# from its seed corpus in fuzz/corpus/<target>/. Any crash, sanitizer report,
# leak or hang fails the run; the input that caused it is kept in
# <build-dir>/fuzz-findings/.
# Usage: scripts/fuzz.sh [build-dir]   (QUORVANE_FUZZ_SECONDS: per target, default 40)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build-fuzz"}
seconds=${QUORVANE_FUZZ_SECONDS:-40}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON -DQUORVANE_FUZZ=ON -DQUORVANE_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings="$build/fuzz-findings"
mkdir -p "$findings"
failed=()
while read -r target; do
  [ -n "$target" ] || continue
  seeds="$root/fuzz/corpus/$target"
  # New inputs go to a scratch corpus, never into the project's seeds.
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work"
  inputs=("$work")
  if [ -d "$seeds" ]; then
    inputs+=("$seeds")
  else
    echo "fuzz: $target has no seed corpus (fuzz/corpus/$target); starting from nothing" >&2
  fi
  log="$build/fuzz-work/$target.log"
  echo "--- $target (${seconds} s)"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "${inputs[@]}" > "$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$log" | tr '\n' ' ' || true
    echo
  else
    failed+=("$target")
    echo "fuzz: $target found a fault:" >&2
    tail -n 60 "$log" >&2
  fi
done < "$build/fuzz/targets.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found by ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
echo "fuzz: no findings"
