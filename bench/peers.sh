# Shared by the peer-comparison scripts (sourced, not run): where the build
# and the work folder are, and measure, which runs a command $runs times
# (running $PREPARE before each run when set) and prints the best wall
# seconds and that run's peak kilobytes.
build="${TOLVANE_BUILD_DIR:-$here/build}"
cli="$build/bin/tolvane-cli"
work="${TOLVANE_BENCH_DIR:-$(mktemp -d)}"
runs="${RUNS:-3}"
mkdir -p "$work"

measure() {
  local best="" mem="" out
  for _ in $(seq 1 "$runs"); do
    [ -n "${PREPARE:-}" ] && eval "$PREPARE"
    /usr/bin/time -o "$work/time.out" -f '%e %M' "$@" > /dev/null 2>/dev/null
    out=$(tail -n 1 "$work/time.out")
    local t=${out% *} m=${out#* }
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; mem=$m; fi
  done
  echo "$best $mem"
}

# The benchmark table of 1,000,000 rows x 8 columns (integers, reals, Japanese
# text, NULLs) in the SQLite file $db, made once per work folder.
db="$work/bench.db"
make_bench_db() {
  [ -f "$db" ] && return
  sqlite3 "$db" <<'SQL'
CREATE TABLE t (a INTEGER, b REAL, c TEXT, d TEXT, e INTEGER, f REAL, g TEXT, h TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO t SELECT i, i * 1.25, '名前' || i,
  CASE WHEN i % 10 = 0 THEN NULL ELSE '東京都千代田区' || (i % 1000) END,
  i % 97, CASE WHEN i % 7 = 0 THEN NULL ELSE i / 3.0 END, 'abc' || i, 'テキスト' FROM n;
SQL
}
