#!/usr/bin/env bash
# Builds the viewer and starts it. Arguments are handed to the viewer
# (normally the path of a GPS file).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)" --target quorvane
exec "$build/bin/quorvane" "$@"
