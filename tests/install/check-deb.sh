#!/usr/bin/env bash
# `cpack -G DEB` makes a package with computed library dependencies and the
# run-time recommendations; unpacked into a temporary root (dpkg -x) its
# programs run, find their help there and keep settings in the user's
# configuration folder.
# With the spreadsheet link built (HAVE-CALC ON), the package holds its
# module and the unpacked programs load it and reach LibreOffice Calc.
#   check-deb.sh BUILD-DIR VERSION [HAVE-CALC]
set -euo pipefail
build="$1" version="$2" calc="${3:-OFF}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The sanitizer build's settings (suppressions) pass through env -i.
san=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do [ -z "${!v:-}" ] || san+=("$v=${!v}"); done

(cd "$build" && cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake") >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log"; fail "cpack"; }
deb="$(ls "$tmp"/pkg/tolvane_*.deb)"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tolvane ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
for lib in libqt6widgets6 libodbc libc6 libstdc++6; do
  field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
done
for p in odbc-postgresql odbc-mariadb libsqliteodbc fonts-ipafont-gothic; do
  field Recommends | grep -q "$p" || fail "Recommends lacks $p: $(field Recommends)"
done
field Suggests | grep -q libreoffice-calc || fail "Suggests lacks libreoffice-calc"

dpkg -x "$deb" "$tmp/root"
usr="$tmp/root/usr"
for f in bin/tolvane bin/tolvane-cli share/tolvane/help/index.html \
         share/applications/org.tolvane.tolvane.desktop share/metainfo/org.tolvane.tolvane.metainfo.xml \
         share/icons/hicolor/48x48/apps/tolvane.png share/man/man1/tolvane.1; do
  [ -f "$usr/$f" ] || fail "$f not in the package"
done
[ "$("$usr/bin/tolvane-cli" --version)" = "tolvane-cli (tolvane) $version" ] || fail "tolvane-cli --version from the package"
[ "$("$usr/bin/tolvane" --version)" = "tolvane $version" ] || fail "tolvane --version from the package"
"$usr/bin/tolvane" --help | grep -qF "Manual: $usr/share/tolvane/help/index.html" || fail "packaged tolvane does not find its help"
bash "$(dirname "$0")/check-routes.sh" "$usr" || fail "the packaged routes"

# Unpacked as root into a writable tree: still installed, so the settings go
# to the configuration folder, never into usr/bin.
mkdir "$tmp/home"
env -i PATH=/usr/bin:/bin HOME="$tmp/home" "$usr/bin/tolvane-cli" init-sample
[ -f "$tmp/home/.config/tolvane/tolvane.ini" ] || fail "settings not in the configuration folder"
[ "$(ls "$usr/bin" | sort | tr '\n' ' ')" = "tolvane tolvane-cli " ] || fail "files beside the programs: $(ls "$usr/bin")"

# The window starts from the package on a first run (offscreen) and keeps
# running until stopped; it finds the empty history the new folder got.
set +e
env -i PATH=/usr/bin:/bin HOME="$tmp/home2" QT_QPA_PLATFORM=offscreen timeout 5 "$usr/bin/tolvane" >"$tmp/gui.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || { cat "$tmp/gui.log"; fail "tolvane from the package ended with $rc"; }
[ -f "$tmp/home2/.config/tolvane/SQLHistory.Dat" ] || fail "first start without an empty history"

if [ "$calc" = ON ]; then
  [ -f "$usr/lib/tolvane/libtolvane_calc.so" ] || fail "lib/tolvane/libtolvane_calc.so not in the package"
  # The module's own libraries (the UNO runtime, 2.5 MB) are dependencies;
  # LibreOffice itself is only suggested: the program works without it.
  field Depends | grep -q 'libuno-sal3' || fail "Depends lacks the module's libuno-sal3: $(field Depends)"
  ! field Depends | grep -q 'libreoffice' || fail "Depends names LibreOffice: $(field Depends)"
  # The smallest office case, from the unpacked tree and nothing else: the
  # module is found beside bin, loads and the office answers.
  out="$(env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$tmp/home3" "$usr/bin/tolvane-cli" check-office 2>&1)" \
    || fail "packaged tolvane-cli does not reach LibreOffice Calc: $out"
  grep -q '^LibreOffice Calc answered' <<<"$out" || fail "check-office from the package printed: $out"
  # Without it the link says what is missing, and nothing else changes.
  rm "$usr/lib/tolvane/libtolvane_calc.so"
  set +e
  out="$(env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$tmp/home3" "$usr/bin/tolvane-cli" check-office 2>&1)"
  rc=$?
  set -e
  [ "$rc" -eq 1 ] && grep -q 'LibreOffice Calcが必要です' <<<"$out" || fail "without the module: $rc $out"
fi
echo "package $(basename "$deb") installs and runs"
