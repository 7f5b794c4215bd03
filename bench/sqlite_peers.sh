#!/usr/bin/env bash
# SQLite through the library and the file data sources, against their peers,
# in one run (best of $RUNS, default 3; LibreOffice once):
#   1. SELECT * FROM t, 1,000,000 rows x 8 columns, tolvane-cli run versus the
#      sqlite3 shell (list mode) on the same file: wall and CPU time and peak
#      memory (tolvane-cli passes the rows on in batches; it holds no result);
#   2. a script of 100,000 INSERT statements versus sqlite3 db < script;
#   3. a CSV folder with one 1,000,000 x 8 file (about 80 MB) queried with
#      SELECT * versus sqlite3 :memory: -cmd '.import --csv FILE t';
#   4. an .xlsx of 200,000 x 8 cells read with SELECT * versus
#      soffice --headless --convert-to csv;
#   5. an .xls of 200,000 x 8 cells (four sheets of 50,000 rows: a sheet of
#      .xls holds at most 65,536), written by LibreOffice, the same way;
#   6. bounds: a CSV folder holding a 2 GB sparse file, and an .xlsx of
#      20,000,000 cells, each listed with tolvane-cli tables (time, peak).
# Targets: 1. at most 1.3 times wall and CPU; 2. 1.2 times;
# 3. 1.5 times; 4. and 5. a third of LibreOffice's time or less; 6. the sparse
# file refused at once, the workbook's peak within about twice the database
# its cells went into.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/peers.sh
source "$here/bench/peers.sh"
make_bench_db

# best of $runs by wall time: "wall cpu peakKB"
measure() {
  local best="" line out n=${RUNS_ONE:-$runs}
  for _ in $(seq 1 "$n"); do
    [ -n "${PREPARE:-}" ] && eval "$PREPARE"
    /usr/bin/time -o "$work/time.out" -f '%e %U %S %M' "$@" > "${OUT:-/dev/null}" 2>/dev/null
    out=$(tail -n 1 "$work/time.out")
    read -r w u s m <<< "$out"
    line="$w $(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }') $m"
    if [ -z "$best" ] || awk -v a="$w" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}

report() {  # label tolvane peer peer-name
  local label=$1 ours=$2 peer=$3 name=$4
  read -r ow oc om <<< "$ours"
  read -r pw pc pm <<< "$peer"
  awk -v l="$label" -v n="$name" -v ow="$ow" -v oc="$oc" -v om="$om" -v pw="$pw" -v pc="$pc" -v pm="$pm" 'BEGIN {
    printf "%-30s tolvane %6.2f s wall %6.2f s cpu %7.1f MB | %s %6.2f s wall %6.2f s cpu %7.1f MB | ratio wall %.2f cpu %.2f\n",
      l, ow, oc, om / 1024, n, pw, pc, pm / 1024, ow / pw, (pc > 0 ? oc / pc : 0) }'
}

# 1. SELECT * through the library.
echo 'SELECT * FROM t;' > "$work/select.sql"
descriptor="{SQLite3 ODBC Driver},$db,,,"
ours=$(measure "$cli" run --descriptor "$descriptor" "$work/select.sql")
peer=$(measure sqlite3 "$db" 'SELECT * FROM t')
report "SELECT * (1M x 8)" "$ours" "$peer" sqlite3

# 2. 100,000 INSERT statements, each run on a fresh empty table.
script="$work/inserts.sql"
if [ ! -f "$script" ]; then
  awk 'BEGIN { for (i = 1; i <= 100000; i++)
    printf "INSERT INTO s VALUES (%d, %.2f, '\''名前%d'\'', NULL);\n", i, i * 0.5, i }' > "$script"
  # tolvane reads Shift-JIS (or EUC-JP) script files, the shell UTF-8.
  iconv -f UTF-8 -t CP932 "$script" > "$script.sjis"
fi
# The database lives in memory-backed storage where there is one, so that both
# sides are timed on their work, not on a disk's flushes (each statement is a
# transaction of its own).
idb="$work/insert.db"
[ -d /dev/shm ] && [ -w /dev/shm ] && idb="$(mktemp -u /dev/shm/tolvane-bench-XXXXXX).db"
PREPARE="rm -f '$idb'; sqlite3 '$idb' 'CREATE TABLE s (a INTEGER, b REAL, c TEXT, d TEXT)'"
ours=$(PREPARE="$PREPARE" measure "$cli" run --descriptor "{SQLite3 ODBC Driver},$idb,,," "$script.sjis")
peer=$(PREPARE="$PREPARE" measure bash -c "sqlite3 '$idb' < '$script'")
report "100,000 INSERT statements" "$ours" "$peer" sqlite3
rm -f "$idb" "$idb-journal"

# 3. A CSV folder against the shell's .import into memory.
folder="$work/csv"
if [ ! -f "$folder/t.csv" ]; then
  mkdir -p "$folder"
  sqlite3 -csv -header "$db" 'SELECT * FROM t' > "$folder/t.csv"
fi
echo 'SELECT * FROM [t#csv];' > "$work/csv.sql"
ours=$(measure "$cli" run --descriptor "Microsoft.Jet.OLEDB.4.0,$folder,,,Text" "$work/csv.sql")
peer=$(measure sqlite3 :memory: -cmd ".import --csv $folder/t.csv t" 'SELECT * FROM t')
report "CSV folder (1M x 8, $(($(stat -c %s "$folder/t.csv") / 1048576)) MB)" "$ours" "$peer" "sqlite3 .import"

# 4. An .xlsx of 200,000 x 8 against LibreOffice's conversion to CSV.
book="$work/book.xlsx"
if [ ! -f "$book" ]; then
  python3 - "$book" <<'PY'
import sys, zipfile
rows, cols = 200000, 8
strings = ["名前%d" % i for i in range(1000)] + ["東京都千代田区", "テキスト"]
def col(c): return "ABCDEFGH"[c]
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/workbook.xml", '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr("xl/sharedStrings.xml", '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' + "".join("<si><t>%s</t></si>" % s for s in strings) + "</sst>")
    parts = ['<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    parts.append('<row r="1">' + "".join('<c r="%s1" t="inlineStr"><is><t>f%d</t></is></c>' % (col(c), c) for c in range(cols)) + "</row>")
    for r in range(2, rows + 2):
        cells = []
        for c in range(cols):
            ref = "%s%d" % (col(c), r)
            if c % 2 == 0:
                cells.append('<c r="%s"><v>%s</v></c>' % (ref, r * (c + 1) * 0.25))
            else:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, (r * c) % len(strings)))
        parts.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    parts.append("</sheetData></worksheet>")
    z.writestr("xl/worksheets/sheet1.xml", "".join(parts))
PY
fi
echo 'SELECT * FROM [Sheet1$];' > "$work/xlsx.sql"
ours=$(measure "$cli" run --descriptor "Microsoft.ACE.OLEDB.12.0,$book,,,Excel 12.0" "$work/xlsx.sql")
if command -v soffice > /dev/null; then
  mkdir -p "$work/lo-out"
  peer=$(RUNS_ONE=1 measure soffice "-env:UserInstallation=file://$work/lo-profile" --headless \
    --convert-to csv --outdir "$work/lo-out" "$book")
  report ".xlsx 200,000 x 8" "$ours" "$peer" soffice
else
  echo ".xlsx 200,000 x 8: tolvane $ours (LibreOffice not installed: no peer)"
fi

# 5. An .xls of 200,000 x 8 (four sheets) against LibreOffice's conversion.
xls="$work/book4.xls"
if [ ! -f "$xls" ] && command -v soffice > /dev/null; then
  python3 - "$work/book4.xlsx" <<'PY'
import sys, zipfile
rows, cols, sheets = 50000, 8, 4
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' + "".join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (s + 1) for s in range(sheets)) + '</Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    z.writestr("xl/workbook.xml", '<?xml version="1.0" encoding="UTF-8"?><workbook %s xmlns:r="%s"><sheets>%s</sheets></workbook>' % (ns, rel, "".join('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (s + 1, s + 1, s + 1) for s in range(sheets))))
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (s + 1, rel, s + 1) for s in range(sheets)))
    for s in range(sheets):
        parts = ['<?xml version="1.0" encoding="UTF-8"?><worksheet %s><sheetData>' % ns]
        parts.append('<row r="1">' + "".join('<c t="inlineStr"><is><t>f%d</t></is></c>' % c for c in range(cols)) + "</row>")
        for r in range(2, rows + 2):
            parts.append('<row r="%d">%s</row>' % (r, "".join(
                '<c><v>%s</v></c>' % (r * (c + 1) * 0.25) if c % 2 == 0 else '<c t="inlineStr"><is><t>名前%d</t></is></c>' % ((r * c) % 1000)
                for c in range(cols))))
        parts.append("</sheetData></worksheet>")
        z.writestr("xl/worksheets/sheet%d.xml" % (s + 1), "".join(parts))
PY
  soffice "-env:UserInstallation=file://$work/lo-profile" --headless --convert-to "xls:MS Excel 97" \
    --outdir "$work" "$work/book4.xlsx" > /dev/null 2>&1
fi
if [ -f "$xls" ]; then
  echo 'SELECT * FROM [S1$]; SELECT * FROM [S2$]; SELECT * FROM [S3$]; SELECT * FROM [S4$];' > "$work/xls.sql"
  ours=$(measure "$cli" run --descriptor "Microsoft.Jet.OLEDB.4.0,$xls,,,Excel 8.0" "$work/xls.sql")
  mkdir -p "$work/lo-xls"
  peer=$(RUNS_ONE=1 measure soffice "-env:UserInstallation=file://$work/lo-profile" --headless \
    --convert-to csv --outdir "$work/lo-xls" "$xls")
  report ".xls 200,000 x 8 (4 sheets)" "$ours" "$peer" soffice
else
  echo ".xls 200,000 x 8: LibreOffice not installed (it writes the workbook): skipped"
fi

# 6. Bounds: what listing the tables costs for a file far beyond any real one.
sparse="$work/sparse"
mkdir -p "$sparse"
[ -f "$sparse/big.csv" ] || truncate -s 2G "$sparse/big.csv"
read -r w c m <<< "$(RUNS_ONE=1 measure "$cli" tables --descriptor "Microsoft.Jet.OLEDB.4.0,$sparse,,,Text")"
echo "CSV folder with a 2 GB sparse file: $w s wall, peak $((m / 1024)) MB"
"$cli" tables --descriptor "Microsoft.Jet.OLEDB.4.0,$sparse,,,Text" 2>&1 | tail -n 1 || true
big="$work/cells20m.xlsx"
if [ ! -f "$big" ]; then
  python3 - "$big" <<'PY'
import sys, zipfile
rows, cols = 2000000, 10
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % rel)
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rel)
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
        for r in range(1, rows + 1):
            f.write(('<row r="%d">' % r + "".join('<c><v>%d</v></c>' % (r * 10 + c) for c in range(cols)) + "</row>").encode())
        f.write(b"</sheetData></worksheet>")
PY
fi
read -r w c m <<< "$(RUNS_ONE=1 measure "$cli" tables --descriptor "Microsoft.ACE.OLEDB.12.0,$big,,,Excel 12.0")"
# What the load keeps: the pages of the in-memory database the cells went into.
echo 'PRAGMA page_count; PRAGMA page_size;' > "$work/pages.sql"
kept=$("$cli" run --utf8 --descriptor "Microsoft.ACE.OLEDB.12.0,$big,,,Excel 12.0" "$work/pages.sql" |
  awk '/^[0-9]+$/ { v[n++] = $1 } END { print v[0] * v[1] / 1048576 }')
echo ".xlsx of 20,000,000 cells, tables listed: $w s wall, $c s cpu, peak $((m / 1024)) MB," \
  "the cells kept $(printf %.0f "$kept") MB ($(awk -v m="$m" -v k="$kept" 'BEGIN { printf "%.2f", m / 1024 / k }') times)"
