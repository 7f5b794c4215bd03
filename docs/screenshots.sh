#!/usr/bin/env bash
# Takes the pictures of the manual (docs/help/images) from the real program:
# starts tolvane on the sample database in a settings folder of its own under
# a virtual X server (Xvfb, with openbox for the window frames), drives it
# with the keyboard through xdotool and captures each window with ImageMagick.
# Every picture a page of the manual shows is made here; the help test
# (tests/install/check_help.py) refuses one that is not.
#
#   bash docs/screenshots.sh [BUILD-DIR]        (default: build)
#
# Needs: xvfb, openbox, xdotool, imagemagick (scripts/install-deps.sh), and
# LibreOffice Calc for the spreadsheet-link dialog. A window that does not
# open fails the script: a picture left from an older program is no picture
# of this one.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="$here/docs/help/images"
bin="$build/bin"
mkdir -p "$out"

# The captions and the status bar show where the sample lives: a short path
# that is the same on every run, so that pictures change only when the
# windows do. One run at a time holds it.
exec 9> "${TMPDIR:-/tmp}/tolvane-manual.lock"
flock -w 600 9 || { echo "another run of $0 holds the lock" >&2; exit 1; }
home=/tmp/tolvane-manual
if [ -e "$home" ] && [ ! -O "$home" ]; then
  echo "$home belongs to someone else" >&2
  exit 1
fi
rm -rf "$home"
mkdir -m 700 "$home"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "$home"
}
trap cleanup EXIT

export TOLVANE_HOME="$home"
"$bin/tolvane-cli" init-sample >/dev/null

# A private display, wide enough that no window needs to cover another:
# Xvfb picks a free number and writes it to fd 3.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The editor text: three statements, the last a command (CP932, as the
# editor reads files).
printf '%s\r\n' \
  "SELECT * FROM 社員;" \
  "SELECT 部署番号, 部署名, 所在地 FROM 部署;" \
  "UPDATE 商品 SET 在庫数 = 在庫数 + 10 WHERE 商品コード = 'A-001';" \
  "" \
  "-- 最後の ; より後ろは実行されません" \
  | iconv -f UTF-8 -t CP932 > "$home/sample.sql"

"$bin/tolvane" "$home/sample.sql" >"$work/tolvane.log" 2>&1 &
pids+=($!)

fail() {
  echo "screenshots: $*" >&2
  sed 's/^/  tolvane: /' "$work/tolvane.log" >&2
  exit 1
}
# The windows met so far: a window is found once, when it is new.
seen=" "
# Waits for a new visible window whose caption matches the regular
# expression (grep -E) and sets `win` to its id.
new_window() {
  local id
  win=""
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null || true); do
      case "$seen" in *" $id "*) continue ;; esac
      if xdotool getwindowname "$id" 2>/dev/null | grep -Eq -- "$1"; then
        seen+="$id "
        win="$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
# Places the window's frame at x, y with a client area of w × h pixels.
place() {
  xdotool windowsize --sync "$1" "$4" "$5"
  xdotool windowmove --sync "$1" "$2" "$3" 2>/dev/null || xdotool windowmove "$1" "$2" "$3"
}
# Brings the window to the front and writes its picture, frame included.
# The caption must be the window's own text, with nothing appended.
shoot() {
  local id="$1" name="$2" caption
  caption="$(xdotool getwindowname "$id")"
  case "$caption" in *" — "*) fail "$name: caption \"$caption\" has a suffix" ;; esac
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowraise "$id"
  sleep 0.8
  import -silent -window "$id" -frame "$out/$name.png"
  echo "  $name.png ($(identify -format '%wx%h' "$out/$name.png")): $caption"
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
to() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; }

new_window '\(接続中\)$' || fail "tolvane did not start"
main="$win"
# The main window at its first size, where the tool bar shows every button
# and the session selector.
xdotool windowmove --sync "$main" 20 20 2>/dev/null || xdotool windowmove "$main" 20 20
sleep 0.5
echo "pictures in $out:"

# F5: two result windows (they open at their designed place, over the main
# window: moved beside it) and one monitor entry per statement.
to "$main"
key F5
new_window '^tolvane \[サンプル\] - \[.*\] $' || fail "no result window"
first="$win"
new_window '^tolvane \[サンプル\] - \[.*\] $' || fail "no second result window"
result="$win"
# The later one (X numbers windows in the order they are made) is 部署's.
if [ "$first" -gt "$result" ]; then t="$first"; first="$result"; result="$t"; fi
place "$first" 940 500 640 360
place "$result" 940 20 640 360
sleep 1
shoot "$main" editor
shoot "$result" result

# F4: the list of result windows.
to "$main"
key F4
new_window '^結果画面検索$' || fail "F4 opened no 結果画面検索"
id="$win"
shoot "$id" resultsearch
key Escape

# The connection list and, from its first row, the connection settings.
to "$main"
key alt+c s
new_window '^接続リスト$' || fail "no 接続リスト"
id="$win"
shoot "$id" connectlist
key Return
new_window '^接続設定$' || fail "Enter in the list opened no 接続設定"
sid="$win"
shoot "$sid" connectsetting
key Escape
to "$id"
key Escape

# The settings dialog.
to "$main"
key alt+o o
new_window '^環境設定$' || fail "no 環境設定"
id="$win"
shoot "$id" setting
key Escape

# The table list (Ctrl+T) and the field list of its current row (Ctrl+L),
# each wide enough for its caption.
to "$main"
key ctrl+t
new_window '^tolvane \[サンプル\] - \[[^]]*\] $' || fail "Ctrl+T opened no table list"
id="$win"
place "$id" 20 140 520 260
shoot "$id" tablelist
to "$id"
key ctrl+l
new_window '^tolvane \[サンプル\] - \[.*\] - \[.*\] $' || fail "Ctrl+L opened no field list"
fid="$win"
place "$fid" 120 440 600 260
shoot "$fid" fieldlist

# The spreadsheet link, from the result window's menu ｴｸｾﾙ連携(X).
to "$result"
key alt+x
key Return
new_window '^ｴｸｾﾙ連携$' || fail "ｴｸｾﾙ連携 did not open (is LibreOffice Calc installed?)"
id="$win"
shoot "$id" excel
key Escape

# F1 on the main window: the manual opens at the main window's page.
to "$main"
key F1
new_window '^tolvane ヘルプ$' || fail "F1 opened no help"
id="$win"
place "$id" 860 20 720 560
shoot "$id" help
echo "done"
