#!/usr/bin/env bash
# Builds the viewer and the map-set tool, writes the sample map set of the
# invented region Musterland into the build folder (once, and again whenever
# the tool is rebuilt), and starts the viewer on it with the sample's GPS file.
# Arguments are handed to the viewer in place of the sample GPS file.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-mapset

sample="$build/musterland"
stamp="$sample/.written"
if [ ! -f "$stamp" ] || [ "$build/bin/quorvane-mapset" -nt "$stamp" ]; then
  rm -f "$stamp"
  "$build/bin/quorvane-mapset" sample --out "$sample"
  touch "$stamp"
fi

# A settings file of our own names the sample as the map folder.
settings="$build/musterland-HKLM.ini"
printf '[Software\\TURVEN\\Tachograph]\nMapPath=%s\n' "$sample" > "$settings"
export QUORVANE_HKLM="$settings"

[ $# -gt 0 ] || set -- "$sample/musterland-fahrten.xml"
exec "$build/bin/quorvane" "$@"
