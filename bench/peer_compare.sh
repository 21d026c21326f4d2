#!/usr/bin/env bash
# Our drawing beside a peer renderer on the same OpenStreetMap extract, same
# picture size and views, taking turns so both meet the same machine.
#
#   bench/peer_compare.sh BUILD_DIR [SCRATCH_DIR] [ROUNDS]
#
# BUILD_DIR is a Release build with -DQUORVANE_BENCH=ON and the targets
# peer_views_bench, quorvane-render and quorvane-mapset built. The peer's
# script and the extract are read from the shared folder beside the project
# (../shared); everything made from them (the peer's shapefile, our imported
# map set, pictures) goes to SCRATCH_DIR (default /tmp/quorvane-peer), never
# into the project. Needs python3-mapnik and gdal-bin (ogr2ogr).
#
# Each round runs the peer's script, then peer_views_bench, then
# quorvane-render once per view; the figures printed are medians over the
# rounds (default 3). Goal: our frame at most 1/3 of the peer's.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: peer_compare.sh BUILD_DIR [SCRATCH_DIR] [ROUNDS]}" && pwd)
scratch=${2:-/tmp/quorvane-peer}
rounds=${3:-3}
shared=$(cd "$root/../shared" && pwd)
extract=$shared/data/osm/heidelberg.test.osm.pbf
peer=$shared/bench/peer_mapnik.py
python=/usr/bin/python3  # the system's, where python3-mapnik is installed

for tool in "$build/bench/peer_views_bench" "$build/bin/quorvane-render" "$build/bin/quorvane-mapset"; do
  [[ -x $tool ]] || { echo "missing $tool (build it first)" >&2; exit 2; }
done
command -v ogr2ogr >/dev/null || { echo "ogr2ogr missing (apt-get install gdal-bin)" >&2; exit 2; }
"$python" -c 'import mapnik' 2>/dev/null || { echo "mapnik missing (apt-get install python3-mapnik)" >&2; exit 2; }

mkdir -p "$scratch"
cd "$scratch"
if [[ ! -f hd_lines.shp ]]; then
  ogr2ogr -f "ESRI Shapefile" hd_lines.shp "$extract" lines -where "highway IS NOT NULL" 2>/dev/null
fi
if [[ ! -d set ]]; then
  "$build/bin/quorvane-mapset" import "$extract" --out "$scratch/set" >/dev/null
fi

width=1920 height=1050
size=${width}x$height

# fit MINLON MINLAT MAXLON MAXLAT: our view of the peer's box. The peer widens
# its box to the picture's side ratio in plain degrees; our views are 2:1
# rectangles drawn into the largest 2:1 area of the picture (1920 x 960 here),
# east-west stretched by 1/cos(latitude) so that shapes stay true. Both cannot
# show the same rectangle of degrees, so ours is centred on the same point and
# covers the same number of square degrees as the peer's picture. Prints
# MINLAT,MINLON,MAXLON,MAXLAT in degrees x 10,000,000.
fit() {
  awk -v w="$width" -v h="$height" -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" 'BEGIN {
    bw = x1 - x0; bh = y1 - y0; cx = (x0 + x1) / 2; cy = (y0 + y1) / 2
    if (bw / bh > w / h) { vw = bw; vh = bw * h / w } else { vh = bh; vw = bh * w / h }
    aw = (w < 2 * h) ? w : 2 * h; ah = aw / 2
    s = 1 / cos(cy * atan2(0, -1) / 180)
    lat = sqrt(vw * vh * ah / (w * s))  # our latitude span; longitude span 2 * lat
    printf "%d,%d,%d,%d\n", (cy - lat / 2) * 1e7, (cx - lat) * 1e7, (cx + lat) * 1e7, (cy + lat / 2) * 1e7
  }'
}
# The peer's two views: the whole region and the town.
whole=$(fit 7.70 49.30 9.11 49.55)
town=$(fit 8.62 49.36 8.78 49.46)

log=$scratch/rounds.txt
: >"$log"
for ((r = 1; r <= rounds; r++)); do
  /usr/bin/time -f "%e %M" -o time.txt "$python" "$peer" >peer.txt
  echo "peer_whole $(awk '/^whole:/ {print $3}' peer.txt)" >>"$log"
  echo "peer_town $(awk '/^0.1deg:/ {print $3}' peer.txt)" >>"$log"
  read -r secs kib <time.txt
  echo "peer_process $secs $kib" >>"$log"

  /usr/bin/time -f "%e %M" -o time.txt "$build/bench/peer_views_bench" "$scratch/set" --size "$size" \
    --out-prefix "$scratch/ours_" "whole=$whole" "town=$town" >ours.txt 2>ours.err
  echo "ours_whole $(awk '/^view whole:/ {print $4}' ours.txt)" >>"$log"
  echo "ours_town $(awk '/^view town:/ {print $4}' ours.txt)" >>"$log"
  echo "ours_copy $(awk '/^reference:/ {print $9}' ours.txt)" >>"$log"
  read -r secs kib <time.txt
  echo "ours_process $secs $kib" >>"$log"

  for view in whole town; do
    /usr/bin/time -f "%e %M" -o time.txt "$build/bin/quorvane-render" --map-folder "$scratch/set" --size "$size" \
      --view "${!view}" --out "$scratch/render_$view.png" >/dev/null 2>&1
    read -r secs kib <time.txt
    echo "render_$view $secs $kib" >>"$log"
  done
done

# median KEY [FIELD]: the median over the rounds of field FIELD (default 2).
median() {
  awk -v key="$1" -v f="${2:-2}" '$1 == key {print $f}' "$log" | sort -g |
    awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

pw=$(median peer_whole) pt=$(median peer_town) ow=$(median ours_whole) ot=$(median ours_town)
echo "picture $size, medians of $rounds rounds (peer and ours in turns), per-frame medians of frames 2-6"
echo "  our views (MINLAT,MINLON,MAXLON,MAXLAT): whole region $whole, town $town"
echo "  objects our last frame drew: whole region $(awk '/^view whole:/ {print $10}' ours.txt)," \
  "town $(awk '/^view town:/ {print $10}' ours.txt); the peer draws the highway ways in its picture"
printf '  %-36s %10s %10s %8s\n' "" "peer" "ours" "ratio"
awk -v p="$pw" -v o="$ow" 'BEGIN {printf "  %-36s %7.1f ms %7.1f ms %8.2f\n", "whole region, per frame", p, o, o / p}'
awk -v p="$pt" -v o="$ot" 'BEGIN {printf "  %-36s %7.1f ms %7.1f ms %8.2f\n", "0.16 x 0.1 deg town view, per frame", p, o, o / p}'
echo "  reference: one bitmap copy of the picture $(median ours_copy) ms"
for v in "whole region:$pw:$ow" "town view:$pt:$ot"; do
  IFS=: read -r name p o <<<"$v"
  awk -v n="$name" -v p="$p" -v o="$o" \
    'BEGIN {printf "  goal: %-13s at most 1/3 of the peer  %s\n", n, (o * 3 <= p ? "met" : "not met")}'
done

pp=$(median peer_process) pm=$(median peer_process 3) op=$(median ours_process) om=$(median ours_process 3)
rw=$(median render_whole) rwm=$(median render_whole 3) rt=$(median render_town) rm=$(median render_town 3)
echo "whole processes, wall time and peak resident memory"
awk -v s="$pp" -v k="$pm" 'BEGIN {printf "  %-52s %6.2f s %6.0f MiB\n", "peer script (start, set-up, 2 views x 6 frames, PNGs)", s, k / 1024}'
awk -v s="$op" -v k="$om" -v p="$pp" \
  'BEGIN {printf "  %-52s %6.2f s %6.0f MiB  ratio %.2f\n", "peer_views_bench (the same frames and PNGs)", s, k / 1024, s / p}'
awk -v s="$rt" -v k="$rm" 'BEGIN {printf "  %-52s %6.2f s %6.0f MiB\n", "quorvane-render, start to town-view PNG", s, k / 1024}'
awk -v s="$rw" -v k="$rwm" 'BEGIN {printf "  %-52s %6.2f s %6.0f MiB\n", "quorvane-render, start to whole-region PNG", s, k / 1024}'
# The peer's start-up: its process less its twelve frames (estimated from the
# medians, as the script prints no more).
awk -v s="$pp" -v w="$pw" -v t="$pt" -v r="$rt" \
  'BEGIN {e = s - 6 * (w + t) / 1000; printf "  %-52s %6.2f s  (ours to a picture: ratio %.2f)\n", "peer start-up, process less 12 frames (estimate)", e, r / e}'
