#!/usr/bin/env bash
# Opening big SQL files in the editor, offscreen, in one run:
#   1. one line of 50 MB (a generated INSERT with a long VALUES list);
#   2. a 50 MB dump of ordinary lines (about 80 bytes each);
# each through the editor's open command until painted, then the caret to the end,
# against the same text in a bare QPlainTextEdit (no highlighting, no line numbers)
# as the floor Qt itself sets. Files are made in $TOLVANE_BENCH_DIR (a temporary
# folder by default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$here/build}"
work="${TOLVANE_BENCH_DIR:-$(mktemp -d)}"
export QT_QPA_PLATFORM=offscreen
size=$((50 * 1024 * 1024))

one="$work/one_line.sql"
dump="$work/dump.sql"
if [ ! -f "$one" ]; then
  set +o pipefail  # yes ends on SIGPIPE
  { printf 'INSERT INTO t VALUES '
    yes "(12345, 'abcdefghij', 3.25)," | head -c $((size - 40)) | tr -d '\n'
    printf "(0, 'end', 0);\n"; } > "$one"
  set -o pipefail
fi
if [ ! -f "$dump" ]; then
  awk -v n="$size" 'BEGIN { s = 0; i = 0;
    while (s < n) { l = sprintf("INSERT INTO orders VALUES (%d, %d, '\''item %d'\'', 12.50, '\''2026-12-12'\'');", i, i % 97, i);
      print l; s += length(l) + 1; i++ } }' > "$dump"
fi
home="$work/home"; mkdir -p "$home"
for f in "$dump" "$one"; do
  echo "== $(basename "$f") ($(stat -c %s "$f") bytes, $(wc -l < "$f") line breaks)"
  echo "-- tolvane editor"
  TOLVANE_HOME="$home" timeout "${LIMIT:-900}" /usr/bin/time -f "wall %e s, max RSS %M KB" \
    "$build/bin/bench_gui" open "$f" 2>&1 | grep -v -e '^box:' -e propagateSizeHints -e XDG_RUNTIME || true
  echo "-- bare QPlainTextEdit"
  timeout "${LIMIT:-900}" /usr/bin/time -f "wall %e s, max RSS %M KB" "$build/bin/bench_gui" plain "$f" 2>&1 \
    | grep -v XDG_RUNTIME || true
done
