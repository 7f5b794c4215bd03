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
