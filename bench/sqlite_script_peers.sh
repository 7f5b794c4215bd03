#!/usr/bin/env bash
# Whole scripts through tolvane-cli run against `sqlite3 DB < FILE`, on the
# same database file (made anew before every run), in one run. Each line is
# the best of $RUNS (default 5) by CPU time, user + system, with that run's
# peak memory, minor page faults and wall time:
#   1. the sample-database-style script of script_peers.sh: 20,000 INSERT
#      statements, about 2.1 MB of UTF-8 (quoted ";", "--" and "/*", Japanese
#      text, a trigger), the same file for both;
#   2. the same script, tolvane's copy in Shift-JIS (as the editor reads it);
#   3. 20,000 plain INSERT statements (no comment, no quote inside a value);
#   4. the start alone: a script of one SELECT.
# Target: CPU time within 1.2 times sqlite3's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/peers.sh
source "$here/bench/peers.sh"
runs="${RUNS:-5}"
rows="${ROWS:-20000}"
export TOLVANE_HOME="$work/home"
mkdir -p "$TOLVANE_HOME"
sdb="$work/script.db"
descriptor="{SQLite3 ODBC Driver},$sdb,,,"

python3 "$here/bench/make_script.py" sqlite "$rows" > "$work/sample.sql"
iconv -f UTF-8 -t CP932 "$work/sample.sql" > "$work/sample.sjis.sql"
python3 "$here/bench/make_script.py" plain "$rows" > "$work/plain.sql"
echo 'SELECT 1;' > "$work/one.sql"

cpu() { "$build/bin/spawn_usage" "$runs" --fresh "$sdb" "$@"; }

printf '%-26s %-8s %9s %9s %9s %8s %8s %9s\n' script program 'cpu ms' 'user ms' 'sys ms' 'rss MB' faults 'wall ms'
line() {  # label program measurement
  read -r c u s m f w <<< "$3"
  awk -v l="$1" -v p="$2" -v c="$c" -v u="$u" -v s="$s" -v m="$m" -v f="$f" -v w="$w" 'BEGIN {
    printf "%-26s %-8s %9.1f %9.1f %9.1f %8.1f %8d %9.1f\n", l, p, c * 1000, u * 1000, s * 1000, m / 1024, f, w * 1000 }'
}
pair() {  # label tolvane-file sqlite3-file
  local ours theirs
  ours=$(cpu -- "$cli" run --descriptor "$descriptor" "$2")
  theirs=$(cpu --stdin "$3" -- sqlite3 "$sdb")
  line "$1" tolvane "$ours"
  line "" sqlite3 "$theirs"
  awk -v a="${ours%% *}" -v b="${theirs%% *}" 'BEGIN { printf "%-26s cpu ratio %.2f\n", "", a / b }'
}
pair "sample style, UTF-8" "$work/sample.sql" "$work/sample.sql"
pair "sample style, Shift-JIS" "$work/sample.sjis.sql" "$work/sample.sql"
pair "plain INSERTs, UTF-8" "$work/plain.sql" "$work/plain.sql"
pair "start: SELECT 1" "$work/one.sql" "$work/one.sql"
