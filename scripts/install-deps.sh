#!/usr/bin/env bash
# Installs the Debian packages listed in debian-packages.txt that are not yet
# installed, and generates the German locale the tests parse GPS files under.
# Runs as root or through sudo; does nothing when all is present.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

missing=()
while read -r pkg; do
  pkg=${pkg%%#*}
  pkg=${pkg//[[:space:]]/}
  [ -n "$pkg" ] || continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done < "$here/debian-packages.txt"

# The number format of a German locale (decimal comma) must not reach the
# GPS reader, which a test checks only where the locale exists.
locale_name=de_DE.UTF-8
have_locale() { locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; }
need_locale=0
have_locale || need_locale=1

[ ${#missing[@]} -eq 0 ] && [ "$need_locale" -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) or locale $locale_name, and neither root nor sudo" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "$need_locale" -eq 1 ]; then
  echo "install-deps: generating locale $locale_name"
  # Enabled in locale.gen, so a later locale-gen keeps it.
  if grep -qE "^[#[:space:]]*$locale_name[[:space:]]+UTF-8" /etc/locale.gen 2>/dev/null; then
    "${as_root[@]}" sed -i -E "s/^[#[:space:]]*($locale_name[[:space:]]+UTF-8)/\1/" /etc/locale.gen
  else
    echo "$locale_name UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen
  have_locale || { echo "install-deps: locale $locale_name still missing" >&2; exit 1; }
fi
