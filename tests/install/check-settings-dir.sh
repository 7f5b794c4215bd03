#!/usr/bin/env bash
# An installed copy of tolvane-cli whose folder the user cannot write keeps
# tolvane.ini, SQLHistory.Dat and the sample in the user's configuration
# folder, made 0700, and writes nothing beside itself.
#   check-settings-dir.sh PATH-TO-tolvane-cli
set -euo pipefail
cli="$1"
tmp="$(mktemp -d)"
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
mkdir "$tmp/bin" "$tmp/home" "$tmp/xdg"
cp "$cli" "$tmp/bin/tolvane-cli"
chmod 555 "$tmp/bin"

# Root may write anywhere: the user is then nobody.
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$tmp/home" "$tmp/xdg"
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
run() { env -i PATH=/usr/bin:/bin HOME="$tmp/home" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
mode() { stat -c %a "$1"; }

# XDG_CONFIG_HOME unset: ~/.config/tolvane.
run "${as[@]}" "$tmp/bin/tolvane-cli" init-sample
dir="$tmp/home/.config/tolvane"
[ -f "$dir/tolvane.ini" ] || fail "no tolvane.ini in $dir"
[ -f "$dir/sample.db" ] || fail "no sample.db in $dir"
[ "$(mode "$dir")" = 700 ] || fail "$dir has mode $(mode "$dir")"
[ "$(mode "$dir/tolvane.ini")" = 600 ] || fail "tolvane.ini has mode $(mode "$dir/tolvane.ini")"
[ "$(ls "$tmp/bin")" = tolvane-cli ] || fail "files beside the program: $(ls "$tmp/bin")"

# The saved session made there is found again by the next run.
out="$(printf "SELECT count(*) FROM sqlite_master WHERE type = 'table';" | run "${as[@]}" "$tmp/bin/tolvane-cli" run --session 1)"
grep -q '^3$' <<<"$out" || fail "run --session 1 printed: $out"

# XDG_CONFIG_HOME set: $XDG_CONFIG_HOME/tolvane; TOLVANE_HOME wins over both.
run XDG_CONFIG_HOME="$tmp/xdg" "${as[@]}" "$tmp/bin/tolvane-cli" init-sample
[ -f "$tmp/xdg/tolvane/tolvane.ini" ] || fail "no tolvane.ini under XDG_CONFIG_HOME"
mkdir "$tmp/mine"; [ "${#as[@]}" -eq 0 ] || chown nobody "$tmp/mine"
run TOLVANE_HOME="$tmp/mine" XDG_CONFIG_HOME="$tmp/xdg2" "${as[@]}" "$tmp/bin/tolvane-cli" init-sample
[ -f "$tmp/mine/tolvane.ini" ] || fail "TOLVANE_HOME not used"
[ ! -e "$tmp/xdg2" ] || fail "configuration folder made although TOLVANE_HOME is set"
echo "settings folder rules hold"
