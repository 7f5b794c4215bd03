#!/usr/bin/env bash
# Takes the pictures of the manual (docs/help/images) from the real program:
# starts tolvane on the sample database in a private settings folder under a
# virtual X server (Xvfb, with openbox for the window frames), drives it with
# the keyboard through xdotool and captures each window with ImageMagick.
#
#   bash docs/screenshots.sh [BUILD-DIR]        (default: build)
#
# Needs: xvfb, openbox, xdotool, imagemagick (scripts/install-deps.sh).
# Windows that this build does not have yet are skipped with a note.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="$here/docs/help/images"
bin="$build/bin"
mkdir -p "$out"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export TOLVANE_HOME="$work/home"
mkdir -p "$TOLVANE_HOME"
"$bin/tolvane-cli" init-sample

# A private display: Xvfb picks a free number and writes it to fd 3.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
if command -v openbox >/dev/null; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
fi

# The editor text: three statements, the last a command (CP932, as the
# editor reads files).
printf '%s\r\n' \
  "SELECT * FROM 社員;" \
  "SELECT 部署番号, 部署名, 所在地 FROM 部署;" \
  "UPDATE 商品 SET 在庫数 = 在庫数 + 10 WHERE 商品コード = 'A-001';" \
  "" \
  "-- 最後の ; より後ろは実行されません" \
  | iconv -f UTF-8 -t CP932 > "$work/sample.sql"

"$bin/tolvane" "$work/sample.sql" >"$work/tolvane.log" 2>&1 &
pids+=($!)

# Finds the newest window whose title matches the regular expression.
find_window() {
  local id=""
  for _ in $(seq 100); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Brings the window to the front and writes its picture, frame included.
shoot() {
  local id="$1" name="$2"
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowraise "$id"
  sleep 0.6
  import -silent -window "$id" -frame "$out/$name.png" 2>/dev/null || import -silent -window "$id" "$out/$name.png"
  echo "  $name.png ($(identify -format '%wx%h' "$out/$name.png"))"
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
skip() { echo "  $1: not in this build, skipped"; }

main="$(find_window '\(接続中\)$')" || { cat "$work/tolvane.log"; echo "tolvane did not start" >&2; exit 1; }
xdotool windowsize --sync "$main" 820 600
xdotool windowmove "$main" 20 20
sleep 0.5
echo "pictures in $out:"

# F5: two result windows and one monitor entry each.
xdotool windowactivate --sync "$main"
key F5
sleep 1.5
shoot "$main" editor

result="$(find_window '社員|^tolvane \[サンプル\] - .*\] $')" || true
if [ -n "$result" ]; then
  xdotool windowsize --sync "$result" 640 360
  xdotool windowmove "$result" 120 160
  shoot "$result" result
fi

# F4: the list of result windows.
xdotool windowactivate --sync "$main"
key F4
if id="$(find_window '^結果画面検索$')"; then shoot "$id" resultsearch; key Escape; else skip resultsearch; fi

# The connection list and, from its first row, the connection settings.
xdotool windowactivate --sync "$main"
key alt+c s
if id="$(find_window '^接続リスト$')"; then
  xdotool windowsize --sync "$id" 640 260
  shoot "$id" connectlist
  key Return
  if sid="$(find_window '^接続設定$')"; then shoot "$sid" connectsetting; key Escape; fi
  xdotool windowactivate --sync "$id"; key Escape
else
  skip connectlist
fi

# The settings dialog.
xdotool windowactivate --sync "$main"
key alt+o o
if id="$(find_window '^環境設定$')"; then shoot "$id" setting; key Escape; else skip setting; fi

# The table list (Ctrl+T) and the field list of its current row (Ctrl+L).
xdotool windowactivate --sync "$main"
key ctrl+t
if id="$(find_window '^tolvane \[サンプル\] - .*\] $' )" && [ "$id" != "$result" ]; then
  xdotool windowsize --sync "$id" 460 300
  shoot "$id" tablelist
  key ctrl+l
  if fid="$(find_window '\] - \[.*\] - \[.*\] $')"; then shoot "$fid" fieldlist; fi
else
  skip "tablelist, fieldlist"
fi

# The spreadsheet link, from the result window's menu.
if [ -n "$result" ] && command -v soffice >/dev/null; then
  xdotool windowactivate --sync "$result"
  key alt+x
  key Return
  if id="$(find_window '^ｴｸｾﾙ連携$')"; then shoot "$id" excel; key Escape; else skip excel; fi
else
  skip excel
fi

# F1 on the main window: the manual opens at the main window's page.
xdotool windowactivate --sync "$main"
key F1
if id="$(find_window '^tolvane ヘルプ$')"; then
  xdotool windowsize --sync "$id" 720 560
  shoot "$id" help
fi
echo "done"
