#!/usr/bin/env bash
# The route modules of an installed tree: each is in PREFIX/lib/tolvane, the
# installed tolvane-cli loads it from there when a session of its kind opens
# and the route answers (the server at port 1 refuses, the DSN is unknown,
# the CSV folder is read); a module taken away is named in the error.
#   check-routes.sh PREFIX
set -euo pipefail
prefix="$1"
cli="$prefix/bin/tolvane-cli"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
san=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do [ -z "${!v:-}" ] || san+=("$v=${!v}"); done
mkdir "$tmp/home" "$tmp/csv"
printf 'a,b\n1,x\n' > "$tmp/csv/t.csv"

run() {  # descriptor: standard error and output of one SELECT, the status last
  local out rc
  set +e
  out="$(env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$tmp/home" "$cli" run --utf8 --descriptor "$1" \
         <<<"SELECT COUNT(*) AS n FROM [t#csv];" 2>&1)"
  rc=$?
  set -e
  echo "$out"
  echo "status $rc"
}

check() {  # module descriptor expected-text
  local module=$1 descriptor=$2 expected=$3 out
  [ -f "$prefix/lib/tolvane/$module" ] || fail "lib/tolvane/$module not installed"
  out="$(run "$descriptor")"
  grep -qF -- "$expected" <<<"$out" || fail "$module: expected \"$expected\", got: $out"
  grep -q '接続モジュール' <<<"$out" && fail "$module did not load: $out"
  mv "$prefix/lib/tolvane/$module" "$tmp/$module"
  out="$(run "$descriptor")"
  mv "$tmp/$module" "$prefix/lib/tolvane/$module"
  grep -qF "の接続モジュール $module が見つかりません" <<<"$out" && grep -q '^status 1$' <<<"$out" \
    || fail "without $module: $out"
}

check libtolvane_pg.so "PostgreSQL OLE DB Provider,127.0.0.1:1@db,u,," "Connection refused"
check libtolvane_mysql.so "{MySQL ODBC 5.1 Driver},127.0.0.1:1@db,u,," "Can't connect"
check libtolvane_odbc.so "MSDASQL,tolvane-no-such-dsn,,," "IM002"
check libtolvane_files.so "Microsoft.Jet.OLEDB.4.0,$tmp/csv,,,Text" $'n\n1'
echo "routes load from $prefix/lib/tolvane"
