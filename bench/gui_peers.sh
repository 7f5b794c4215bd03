#!/usr/bin/env bash
# The windows, offscreen, in one run:
#   1. F5 on SELECT * FROM t (1,000,000 rows x 8 columns) until the result window is
#      shown, against sqlite3 -csv on the same file; peak memory per cell;
#   2. start-up to the first paint with 5 saved sessions (all reconnected) and a full
#      history, against a bare Qt main window;
#   3. monitor appends, 100,000 commands in ten F5s of 10,000;
#   4. one F5 of 100,000 commands (UPDATE t SET a = a WHERE 1 = 0;) in the window,
#      against tolvane-cli run of the same script: the time, every entry in the
#      monitor in order, and the longest the window went without painting.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/peers.sh
source "$here/bench/peers.sh"
export QT_QPA_PLATFORM=offscreen
make_bench_db

home="$work/gui-home"
rm -rf "$home"; mkdir -p "$home"
best=""
for _ in 1 2 3; do
  rm -f "$home"/*
  out=$(TOLVANE_HOME="$home" "$build/bin/bench_gui" f5 "$db" 2>/dev/null)
  t=$(echo "$out" | awk '/F5 to result/ { print $6 }')
  if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; bestout=$out; fi
done
echo "$bestout"
peer=""
for _ in 1 2 3; do
  s=$(date +%s.%N); sqlite3 -csv "$db" 'SELECT * FROM t' > /dev/null; e=$(date +%s.%N)
  t=$(awk -v a="$s" -v b="$e" 'BEGIN { print b - a }')
  if [ -z "$peer" ] || awk -v a="$t" -v b="$peer" 'BEGIN { exit !(a < b) }'; then peer=$t; fi
done
awk -v o="$best" -v p="$peer" 'BEGIN { printf "sqlite3 -csv: %.3f s; ratio %.2f\n", p, o / p }'

# Start-up: five saved sessions marked for reconnection and a history of 256 records.
rm -rf "$home"; mkdir -p "$home"
{
  echo "[History]"; echo "HistoryNum=256"; echo "[Connect]"
  for i in 1 2 3 4 5; do echo "$i=session$i,1;{SQLite3 ODBC Driver},$db,,,"; done
} > "$home/tolvane.ini"
: > "$home/SQLHistory.Dat"
for i in $(seq 1 256); do printf 'SELECT * FROM t WHERE a = %d@{SQLite3 ODBC Driver},%s,,,;' "$i" "$db"; done >> "$home/SQLHistory.Dat"
wall() {  # best wall time of three runs of the command
  local b=""
  for _ in 1 2 3; do
    local s e t
    s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N)
    t=$(awk -v a="$s" -v b="$e" 'BEGIN { print b - a }')
    if [ -z "$b" ] || awk -v a="$t" -v c="$b" 'BEGIN { exit !(a < c) }'; then b=$t; fi
  done
  echo "$b"
}
ours=$(TOLVANE_HOME="$home" wall "$build/bin/bench_gui" startup)
bare=$(wall "$build/bin/bench_gui" bare)
awk -v o="$ours" -v b="$bare" 'BEGIN {
  printf "start-up to first paint (whole process): tolvane %.3f s, bare Qt window %.3f s, ratio %.2f\n", o, b, o / b }'

# Monitor appends: 100,000 commands in ten runs of 10,000; each tenth should take
# as long as the first however long the monitor has grown.
sqlite3 "$work/small.db" 'CREATE TABLE IF NOT EXISTS t (a INTEGER)'
rm -rf "$home"; mkdir -p "$home"
TOLVANE_HOME="$home" "$build/bin/bench_gui" monitor 100000 "$work/small.db" 2>/dev/null | grep statements

# One F5 of 100,000 commands against tolvane-cli run of the same script on the
# same database, best of $RUNS each, alternating so that both meet the same load.
n=100000
python3 -c "import sys; sys.stdout.write('UPDATE t SET a = a WHERE 1 = 0;\n' * $n)" > "$work/commands.sql"
rm -rf "$home"; mkdir -p "$home"
gui_best=""; cli_best=""; gui_line=""
for _ in $(seq 1 "$runs"); do
  line=$(TOLVANE_HOME="$home" "$build/bin/bench_gui" run "$n" "$work/small.db" 2>/dev/null | grep '^F5 of')
  t=$(echo "$line" | awk '{ print $5 }')
  if [ -z "$gui_best" ] || awk -v a="$t" -v b="$gui_best" 'BEGIN { exit !(a < b) }'; then gui_best=$t; gui_line=$line; fi
  s=$(date +%s.%N)
  TOLVANE_HOME="$home" "$cli" run --descriptor "{SQLite3 ODBC Driver},$work/small.db,,," "$work/commands.sql" > /dev/null
  e=$(date +%s.%N)
  t=$(awk -v a="$s" -v b="$e" 'BEGIN { print b - a }')
  if [ -z "$cli_best" ] || awk -v a="$t" -v b="$cli_best" 'BEGIN { exit !(a < b) }'; then cli_best=$t; fi
done
echo "$gui_line"
awk -v g="$gui_best" -v c="$cli_best" 'BEGIN {
  printf "F5 of 100,000 commands: window %.3f s, tolvane-cli run %.3f s, ratio %.2f\n", g, c, g / c }'
