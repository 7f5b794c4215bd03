#!/usr/bin/env bash
# A catalog of 10,000 tables (SQLite), in one run:
#   1. Ctrl+T until the table list window is shown (offscreen), then the field list
#      of its last table;
#   2. tolvane-cli tables, against the sqlite3 shell listing the same catalog.
# Each timing is the best of three.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$here/build}"
work="${TOLVANE_BENCH_DIR:-$(mktemp -d)}"
export QT_QPA_PLATFORM=offscreen
tables=${TABLES:-10000}
db="$work/catalog-$tables.db"
if [ ! -f "$db" ]; then
  for i in $(seq 1 "$tables"); do
    echo "CREATE TABLE table_$i (id INTEGER PRIMARY KEY, name VARCHAR(50), price NUMERIC(10,2), made DATETIME);"
  done | { echo "BEGIN;"; cat; echo "COMMIT;"; } | sqlite3 "$db"
fi

best() {  # command...: the best of three wall-clock times, in seconds
  local b="" s e t
  for _ in 1 2 3; do
    s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
    if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN { exit !(a < b) }'; then b=$t; fi
  done
  echo "$b"
}

home="$work/schema-home"
rm -rf "$home"; mkdir -p "$home"
bestout="" bestt=""
for _ in 1 2 3; do
  rm -f "$home"/*
  out=$(TOLVANE_HOME="$home" "$build/bin/bench_gui" tables "$db" 2>/dev/null)
  t=$(echo "$out" | awk '/table list shown/ { print $7 }')
  if [ -z "$bestt" ] || awk -v a="$t" -v b="$bestt" 'BEGIN { exit !(a < b) }'; then bestt=$t; bestout=$out; fi
done
echo "$bestout"
cli=$(TOLVANE_HOME="$home" best "$build/bin/tolvane-cli" tables --descriptor "{SQLite3 ODBC Driver},$db,,,")
peer=$(best sqlite3 "$db" "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')")
echo "tolvane-cli tables: $cli s; sqlite3 listing the catalog: $peer s ($tables tables)"
