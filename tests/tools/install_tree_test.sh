#!/bin/sh
# Installs the build into a temporary prefix and checks that the installed
# programs find their logo, manual and map folder, and that the viewer starts.
#   install_tree_test.sh BUILD_DIR [CMAKE]
set -u
build=$1
cmake=${2:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
for f in bin/quorvane bin/quorvane-render bin/quorvane-mapset bin/quorvane-standorte \
         share/quorvane/MELVOLogo.png share/quorvane/MELVOKartixHilfe.pdf \
         share/applications/quorvane.desktop \
         share/icons/hicolor/48x48/apps/quorvane.png share/icons/hicolor/256x256/apps/quorvane.png; do
  [ -s "$prefix/$f" ] || fail "$f not installed"
done
grep -qx 'Exec=quorvane %f' "$prefix/share/applications/quorvane.desktop" || fail "desktop entry"

"$prefix/bin/quorvane-mapset" sample --out "$work/karte" > /dev/null || fail "sample"
mkdir -m 700 "$work/runtime" "$work/state" "$work/config"
printf '[Software\\TURVEN\\Tachograph]\nMapPath=%s\n' "$work/karte" > "$work/HKLM.ini"
export QUORVANE_HKLM="$work/HKLM.ini" QUORVANE_HKCU="$work/HKCU.ini"
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen

"$prefix/bin/quorvane-render" --paths > "$work/paths.txt" 2>&1 || { cat "$work/paths.txt"; fail "--paths"; }
cat "$work/paths.txt"
grep -qx "logo: $prefix/bin/../share/quorvane/MELVOLogo.png (found)" "$work/paths.txt" || fail "logo"
grep -qx "help: $prefix/bin/../share/quorvane/MELVOKartixHilfe.pdf (found)" "$work/paths.txt" || fail "manual"
grep -qx "map folder: $work/karte/ (found)" "$work/paths.txt" || fail "map folder"
grep -qx "map info: Karte: Musterland 2025-02-14" "$work/paths.txt" || fail "map info"

# The installed render tool draws the sample.
"$prefix/bin/quorvane-render" --map-folder "$work/karte" --size 400x200 --out "$work/karte.png" \
  --gps "$work/karte/musterland-fahrten.xml" > /dev/null 2>&1 || fail "render"
[ -s "$work/karte.png" ] || fail "render wrote no picture"

# The viewer opens its window on the sample and keeps running until it is
# stopped; ending by itself early means it failed to start.
timeout -s TERM 4 "$prefix/bin/quorvane" "$work/karte/musterland-fahrten.xml" > "$work/viewer.log" 2>&1
rc=$?
[ $rc -eq 124 ] || { cat "$work/viewer.log"; fail "viewer ended with $rc"; }
echo "install tree ok"
