#!/usr/bin/env bash
# `cmake --install` into a fresh prefix gives the usual tree, and the
# installed programs answer --version and find their help from there.
# The route modules are installed where the installed programs find them
# (check-routes.sh). With the spreadsheet link built (HAVE-CALC ON), its
# module is installed where the installed programs find it, and it reaches
# LibreOffice Calc.
#   check-install.sh BUILD-DIR VERSION [HAVE-CALC]
set -euo pipefail
build="$1" version="$2" calc="${3:-OFF}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The sanitizer build's settings (suppressions) pass through env -i.
san=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do [ -z "${!v:-}" ] || san+=("$v=${!v}"); done

cmake --install "$build" --prefix "$tmp/p" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; }
for f in bin/tolvane bin/tolvane-cli \
         share/tolvane/help/index.html share/tolvane/help/style.css \
         share/applications/org.tolvane.tolvane.desktop \
         share/metainfo/org.tolvane.tolvane.metainfo.xml \
         share/icons/hicolor/scalable/apps/tolvane.svg \
         share/man/man1/tolvane.1 share/man/man1/tolvane-cli.1; do
  [ -f "$tmp/p/$f" ] || fail "$f not installed"
done
for s in 16 22 24 32 48 64 128 256; do
  png="$tmp/p/share/icons/hicolor/${s}x${s}/apps/tolvane.png"
  [ -f "$png" ] || fail "no ${s}px icon"
  file "$png" | grep -q "$s x $s" || fail "icon $png is not $s x $s: $(file "$png")"
done
# Every image the pages show is installed with them.
python3 "$(dirname "$0")/check_help.py" "$tmp/p/share/tolvane/help" >/dev/null || fail "installed help has broken links"

[ "$("$tmp/p/bin/tolvane-cli" --version)" = "tolvane-cli (tolvane) $version" ] || fail "tolvane-cli --version"
[ "$("$tmp/p/bin/tolvane" --version)" = "tolvane $version" ] || fail "tolvane --version"
"$tmp/p/bin/tolvane" --help | grep -qF "Manual: $tmp/p/share/tolvane/help/index.html" \
  || fail "installed tolvane does not find its help under its prefix: $("$tmp/p/bin/tolvane" --help | grep Manual)"
"$tmp/p/bin/tolvane-cli" --help | grep -q '^exit status: 0 success' || fail "tolvane-cli --help names no exit status"
"$tmp/p/bin/tolvane" --help | grep -q -- '--version' || fail "tolvane --help"
man -l "$tmp/p/share/man/man1/tolvane-cli.1" >/dev/null 2>&1 || fail "man page does not format"
bash "$(dirname "$0")/check-routes.sh" "$tmp/p" || fail "the installed routes"
if [ "$calc" = ON ]; then
  [ -f "$tmp/p/lib/tolvane/libtolvane_calc.so" ] || fail "lib/tolvane/libtolvane_calc.so not installed"
  mkdir "$tmp/home"
  out="$(env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$tmp/home" "$tmp/p/bin/tolvane-cli" check-office 2>&1)" \
    || fail "installed tolvane-cli does not reach LibreOffice Calc: $out"
  grep -q '^LibreOffice Calc answered' <<<"$out" || fail "check-office printed: $out"
fi
echo "install tree complete"
