#!/usr/bin/env bash
# SQLite through the library and the file data sources, against their peers,
# in one run (best of $RUNS, default 3; LibreOffice once):
#   1. SELECT * FROM t, 1,000,000 rows x 8 columns, tolvane-cli run versus the
#      sqlite3 shell (list mode) on the same file: wall and CPU time, and
#      tolvane's peak memory per cell beyond the text itself;
#   2. a script of 100,000 INSERT statements versus sqlite3 db < script;
#   3. a CSV folder with one 1,000,000 x 8 file (about 80 MB) queried with
#      SELECT * versus sqlite3 :memory: -cmd '.import --csv FILE t';
#   4. an .xlsx of 200,000 x 8 cells read with SELECT * versus
#      soffice --headless --convert-to csv.
# Targets: 1. at most 1.3 times wall and CPU, 16 bytes per cell; 2. 1.2 times;
# 3. 1.5 times; 4. well under LibreOffice.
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
# Memory beyond the text: peak minus the program's own start (an empty
# query) minus the CP932 text of the values, per cell.
echo 'SELECT 1;' > "$work/one.sql"
base=$(RUNS_ONE=1 measure "$cli" run --descriptor "$descriptor" "$work/one.sql")
"$cli" run --descriptor "$descriptor" "$work/select.sql" > "$work/select.out"
bytes=$(stat -c %s "$work/select.out")
read -r _ _ om <<< "$ours"
read -r _ _ bm <<< "$base"
awk -v m="$om" -v b="$bm" -v t="$bytes" 'BEGIN {
  cells = 8000000; text = t - 1000000 * 8;
  printf "  peak memory beyond the text: %.1f bytes per cell (peak %.0f MB, text %.0f MB)\n",
    (m * 1024 - b * 1024 - text) / cells, m / 1024, text / 1048576 }'

# 2. 100,000 INSERT statements, each run on a fresh empty table.
script="$work/inserts.sql"
if [ ! -f "$script" ]; then
  awk 'BEGIN { for (i = 1; i <= 100000; i++)
    printf "INSERT INTO s VALUES (%d, %.2f, '\''名前%d'\'', NULL);\n", i, i * 0.5, i }' > "$script"
  # tolvane reads Shift-JIS (or EUC-JP) script files, the shell UTF-8.
  iconv -f UTF-8 -t CP932 "$script" > "$script.sjis"
fi
idb="$work/insert.db"
PREPARE="rm -f '$idb'; sqlite3 '$idb' 'CREATE TABLE s (a INTEGER, b REAL, c TEXT, d TEXT)'"
ours=$(PREPARE="$PREPARE" measure "$cli" run --descriptor "{SQLite3 ODBC Driver},$idb,,," "$script.sjis")
peer=$(PREPARE="$PREPARE" measure bash -c "sqlite3 '$idb' < '$script'")
report "100,000 INSERT statements" "$ours" "$peer" sqlite3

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
