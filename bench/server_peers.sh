#!/usr/bin/env bash
# tolvane against the servers' own command-line clients, in one run, on
# SELECT * FROM bench_t (1,000,000 rows x 8 columns: integers, reals,
# Japanese text, NULLs) in the private PostgreSQL and MariaDB servers:
#   1. tolvane-cli run > /dev/null   vs  psql -At -c      (PostgreSQL)
#   2. tolvane-cli run > /dev/null   vs  mariadb --batch -e (MariaDB)
#   3. F5 until the result window is shown (offscreen)  vs  psql
# Prints wall and CPU time (user + system, each the best of $RUNS), peak
# memory, the ratios, and tolvane's peak memory per cell beyond the text
# itself. tolvane reaches PostgreSQL through libpq and MariaDB through
# MariaDB Connector/C, the libraries the peers use. Uses the servers named by
# TOLVANE_TEST_PG_PORT / TOLVANE_TEST_MARIA_PORT, or starts its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/peers.sh
source "$here/bench/peers.sh"

if [ -z "${TOLVANE_TEST_PG_PORT:-}" ] || [ -z "${TOLVANE_TEST_MARIA_PORT:-}" ]; then
  servers="$work/servers"
  trap 'bash "$here/scripts/db-servers.sh" stop "$servers" >/dev/null 2>&1 || true' EXIT
  bash "$here/scripts/db-servers.sh" start "$servers" >/dev/null
  # shellcheck disable=SC1091
  source "$servers/env"
fi
pg=(psql -h 127.0.0.1 -p "$TOLVANE_TEST_PG_PORT" -U tolvane -d tolvane_test)
export PGPASSWORD=tolvane-pw
my=(mariadb -h 127.0.0.1 -P "$TOLVANE_TEST_MARIA_PORT" -utolvane -ptolvane-pw tolvane_test)
pgdesc="PostgreSQL OLE DB Provider,127.0.0.1:$TOLVANE_TEST_PG_PORT@tolvane_test,tolvane,tolvane-pw,"
mydesc="{MySQL ODBC 5.1 Driver},127.0.0.1:$TOLVANE_TEST_MARIA_PORT@tolvane_test,tolvane,tolvane-pw,"
rows=1000000
cells=$((rows * 8))

if [ "$("${pg[@]}" -At -c "SELECT to_regclass('bench_t') IS NOT NULL AND (SELECT count(*) FROM bench_t) = $rows" 2>/dev/null)" != t ]; then
  "${pg[@]}" -q <<SQL
DROP TABLE IF EXISTS bench_t;
CREATE TABLE bench_t (a INTEGER, b DOUBLE PRECISION, c TEXT, d TEXT, e INTEGER, f DOUBLE PRECISION, g TEXT, h TEXT);
INSERT INTO bench_t SELECT i, i * 1.25, '名前' || i,
  CASE WHEN i % 10 = 0 THEN NULL ELSE '東京都千代田区' || (i % 1000) END,
  i % 97, CASE WHEN i % 7 = 0 THEN NULL ELSE i / 3.0 END, 'abc' || i, 'テキスト'
  FROM generate_series(1, $rows) AS s(i);
SQL
fi
if [ "$("${my[@]}" -N -e "SELECT count(*) FROM bench_t" 2>/dev/null)" != "$rows" ]; then
  "${my[@]}" <<SQL
DROP TABLE IF EXISTS bench_t;
CREATE TABLE bench_t (a INTEGER, b DOUBLE, c TEXT, d TEXT, e INTEGER, f DOUBLE, g TEXT, h TEXT) CHARACTER SET utf8mb4;
INSERT INTO bench_t SELECT seq, seq * 1.25, CONCAT('名前', seq),
  CASE WHEN seq % 10 = 0 THEN NULL ELSE CONCAT('東京都千代田区', seq % 1000) END,
  seq % 97, CASE WHEN seq % 7 = 0 THEN NULL ELSE seq / 3.0 END, CONCAT('abc', seq), 'テキスト'
  FROM seq_1_to_$rows;
SQL
fi
echo 'SELECT * FROM bench_t' > "$work/select.sql"
home="$work/home"; mkdir -p "$home"; export TOLVANE_HOME="$home"


# Like measure, with CPU time: the best wall seconds, the best CPU seconds
# (user + system) and the peak kilobytes of the best wall run.
measure_cpu() {
  local best="" cpu="" mem="" out
  for _ in $(seq 1 "$runs"); do
    /usr/bin/time -o "$work/time.out" -f '%e %U %S %M' "$@" > /dev/null 2>/dev/null
    out=$(tail -n 1 "$work/time.out")
    read -r t u s m <<< "$out"
    local c; c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; mem=$m; fi
    if [ -z "$cpu" ] || awk -v a="$c" -v b="$cpu" 'BEGIN { exit !(a < b) }'; then cpu=$c; fi
  done
  echo "$best $mem $cpu"
}

report() {  # label peer-name tolvane peer (each "wall kB cpu")
  local ot om oc pt pm pc
  read -r ot om oc <<< "$3"
  read -r pt pm pc <<< "$4"
  awk -v l="$1" -v pn="$2" -v ot="$ot" -v om="$om" -v oc="$oc" -v pt="$pt" -v pm="$pm" -v pc="$pc" 'BEGIN {
    printf "%-30s tolvane %6.2f s (cpu %6.2f s) %7.1f MB   %-8s %6.2f s (cpu %6.2f s) %7.1f MB   wall ratio %.2f, cpu ratio %.2f\n",
      l, ot, oc, om / 1024, pn, pt, pc, pm / 1024, ot / pt, (pc > 0 ? oc / pc : 0) }'
}

# The text itself: every value's bytes as tolvane holds them (CP932), that is
# its output less one separator per cell and the header and monitor lines.
text_bytes() {  # descriptor
  "$cli" run --descriptor "$1" "$work/select.sql" | LC_ALL=C awk -v c=$cells '
    NR > 1 { n += length($0) + 1 } END { print n - c }'
}

per_cell() {  # label measurement text-bytes
  local m; m=$(echo "$2" | awk '{ print $2 }')
  awk -v l="$1" -v m="$m" -v t="$3" -v c=$cells 'BEGIN {
    printf "%-34s peak %.1f MB, text %.1f MB: %.1f bytes per cell beyond the text\n",
      l, m / 1024, t / 1048576, (m * 1024 - t) / c }'
}

ours=$(measure_cpu "$cli" run --descriptor "$pgdesc" "$work/select.sql")
peer=$(measure_cpu "${pg[@]}" -At -c 'SELECT * FROM bench_t')
report "PostgreSQL SELECT * (1M x 8)" "psql" "$ours" "$peer"
per_cell "  tolvane-cli on PostgreSQL" "$ours" "$(text_bytes "$pgdesc")"
psql_wall=$(echo "$peer" | awk '{ print $1 }')

ours=$(measure_cpu "$cli" run --descriptor "$mydesc" "$work/select.sql")
peer=$(measure_cpu "${my[@]}" --batch -e 'SELECT * FROM bench_t')
report "MariaDB SELECT * (1M x 8)" "mariadb" "$ours" "$peer"
per_cell "  tolvane-cli on MariaDB" "$ours" "$(text_bytes "$mydesc")"

if [ -x "$build/bin/bench_gui" ]; then
  best=""
  for _ in $(seq 1 "$runs"); do
    rm -rf "$home"; mkdir -p "$home"
    out=$(QT_QPA_PLATFORM=offscreen "$build/bin/bench_gui" f5 "$pgdesc" bench_t 2>/dev/null)
    t=$(echo "$out" | awk '/F5 to result/ { print $6 }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; bestout=$out; fi
  done
  echo "$bestout" | sed 's/^/  /'
  awk -v o="$best" -v p="$psql_wall" 'BEGIN {
    printf "%-34s tolvane %6.2f s                psql     %6.2f s              wall ratio %.2f\n",
      "F5 to result window (PostgreSQL)", o, p, o / p }'
fi
