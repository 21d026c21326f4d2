#!/usr/bin/env bash
# Checks the C++ sources: (a) their layout against .clang-format, (b) the
# static checks of .clang-tidy, the latter with the compile commands of a
# build folder (configured here, not built: no source includes a generated
# file). Fails on the first finding of either.
# Usage: scripts/lint.sh [build-dir]    (default: build-lint beside the sources)
# QUORVANE_LINT_JOBS sets the number of parallel clang-tidy runs (default 2).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build-lint"}
jobs=${QUORVANE_LINT_JOBS:-2}
cd "$root"

for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "lint: $tool not found (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

# Every C++ source and header of the tree, build folders left out.
sources() {
  find . \( -name 'build*' -o -name '.git' -o -name '.cache' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0
}

echo "=== clang-format ==="
sources | xargs -0 -n 50 -P "$jobs" clang-format --dry-run --Werror

echo "=== clang-tidy ==="
cmake -S "$root" -B "$build" -G Ninja -DQUORVANE_BENCH=ON >/dev/null
# The files of the tree that the build compiles; headers are checked where
# they are included (HeaderFilterRegex limits that to our own folders).
python3 - "$build/compile_commands.json" "$root" >"$build/lint-files.txt" <<'EOF'
import json, os, sys
commands, root = sys.argv[1], os.path.realpath(sys.argv[2]) + os.sep
build = os.path.realpath(os.path.dirname(commands)) + os.sep
for entry in json.load(open(commands)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and not path.startswith(build):
        print(path)
EOF
# The build folder may lie inside the tree: its generated headers are not ours.
filter="^$root/(app|bench|fuzz|gps|locations|mapdata|platform|render|resources|tests|tools|xml)/.*\\.h\$"
sort -u "$build/lint-files.txt" | tr '\n' '\0' |
  xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build" --quiet --header-filter="$filter" 2>/dev/null
echo "lint: clean"
