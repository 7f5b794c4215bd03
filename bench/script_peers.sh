#!/usr/bin/env bash
# Whole scripts in the style of the sample databases (quoted values holding
# ";", "--" and "/*", Japanese text, triggers and functions, DELIMITER blocks),
# $ROWS INSERT statements each, run by tolvane-cli and by the engine's own
# client from the same file (tolvane's copy in Shift-JIS, as the editor reads
# it): sqlite3, psql -f and mariadb. Prints the best wall time of $RUNS and the
# ratio. Uses the servers named by TOLVANE_TEST_PG_PORT / TOLVANE_TEST_MARIA_PORT,
# or starts its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/peers.sh
source "$here/bench/peers.sh"
rows="${ROWS:-20000}"

if [ -z "${TOLVANE_TEST_PG_PORT:-}" ] || [ -z "${TOLVANE_TEST_MARIA_PORT:-}" ]; then
  servers="$work/servers"
  trap 'bash "$here/scripts/db-servers.sh" stop "$servers" >/dev/null 2>&1 || true' EXIT
  bash "$here/scripts/db-servers.sh" start "$servers" >/dev/null
  # shellcheck disable=SC1091
  source "$servers/env"
fi
export PGPASSWORD=tolvane-pw TOLVANE_PASSWORD=tolvane-pw
export TOLVANE_HOME="$work/home"
mkdir -p "$TOLVANE_HOME"

# make DIALECT > file: the script in UTF-8.
make() { python3 "$here/bench/make_script.py" "$1" "$rows"; }

printf '%-12s %12s %12s %8s\n' script tolvane native ratio
run_pair() {  # name descriptor native-command...
  local name=$1 desc=$2 file=$work/$1.sql
  shift 2
  iconv -f UTF-8 -t CP932 "$file" > "$work/$name.sjis.sql"
  local ours theirs
  ours=$(measure "$cli" run --descriptor "$desc" "$work/$name.sjis.sql")
  theirs=$(PREPARE="${PREPARE:-}" measure "$@")
  awk -v n="$name" -v a="${ours% *}" -v b="${theirs% *}" \
    'BEGIN { printf "%-12s %11.2fs %11.2fs %7.2fx\n", n, a, b, a / b }'
}

make sqlite > "$work/sqlite.sql"
PREPARE="rm -f $work/s.db" run_pair sqlite "{SQLite3 ODBC Driver},$work/s.db,,," \
  sqlite3 -bail "$work/s.db" ".read $work/sqlite.sql"
make pg > "$work/pg.sql"
run_pair pg "PostgreSQL OLE DB Provider,127.0.0.1:$TOLVANE_TEST_PG_PORT@tolvane_test,tolvane,," \
  psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$TOLVANE_TEST_PG_PORT" -U tolvane -d tolvane_test -f "$work/pg.sql"
make mysql > "$work/mysql.sql"
run_pair mysql "{MySQL ODBC 5.1 Driver},127.0.0.1:$TOLVANE_TEST_MARIA_PORT@tolvane_test,tolvane,," \
  bash -c "mariadb --no-defaults -h 127.0.0.1 -P $TOLVANE_TEST_MARIA_PORT -utolvane -ptolvane-pw tolvane_test < $work/mysql.sql"
