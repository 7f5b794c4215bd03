#!/usr/bin/env bash
# The result window's copy and CSV save of 1,000,000 rows x 8 columns, offscreen,
# against sqlite3 -csv writing the same table to a file, in one run (best of
# $RUNS, default 3). Each line gives the task's wall time and the longest time
# the window went without a paint meanwhile.
# Targets: copy and save each at most 1 s; a paint at least every 200 ms.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/peers.sh
source "$here/bench/peers.sh"
export QT_QPA_PLATFORM=offscreen
make_bench_db

home="$work/progress-home"
best_of() {  # mode [file]: the best run's line
  local best="" line t
  for _ in $(seq 1 "$runs"); do
    rm -rf "$home"; mkdir -p "$home"
    line=$(TOLVANE_HOME="$home" "$build/bin/bench_progress" "$@" 2>/dev/null | tail -n 1)
    t=$(echo "$line" | sed -E 's/.*: ([0-9.]+) s,.*/\1/')
    if [ -z "$best" ] || awk -v a="$t" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$t $line"; fi
  done
  echo "${best#* }"
}
best_of copy "$db"
best_of save "$db" "$work/ours.csv"
peer=""
for _ in $(seq 1 "$runs"); do
  s=$(date +%s.%N); sqlite3 -csv "$db" 'SELECT * FROM t' > "$work/peer.csv"; e=$(date +%s.%N)
  t=$(awk -v a="$s" -v b="$e" 'BEGIN { print b - a }')
  if [ -z "$peer" ] || awk -v a="$t" -v b="$peer" 'BEGIN { exit !(a < b) }'; then peer=$t; fi
done
printf 'sqlite3 -csv writing the same table: %.3f s, %s bytes\n' "$peer" "$(stat -c %s "$work/peer.csv")"
