#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into ./build-fuzz (or $TOLVANE_FUZZ_BUILD_DIR)
# and runs every fuzz target for $TOLVANE_FUZZ_SECONDS (10) seconds on its
# seed corpus fuzz/corpus/<target>/. A target that does not build, has no
# corpus or finds a fault fails the script. Inputs the fuzzer finds go to a
# scratch folder, never into the repository.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${TOLVANE_FUZZ_SECONDS:-10}"
TOLVANE_BUILD_DIR="$build" TOLVANE_SANITIZE=OFF bash "$here/scripts/build.sh" --preset fuzz

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=()
shopt -s nullglob
sources=("$here"/fuzz/fuzz_*.cpp)
[ ${#sources[@]} -gt 0 ] || { echo "fuzz: no targets in $here/fuzz" >&2; exit 1; }
for src in "${sources[@]}"; do
  target="$(basename "$src" .cpp)"
  exe="$build/bin/$target"
  corpus="$here/fuzz/corpus/$target"
  if [ ! -x "$exe" ]; then
    echo "fuzz: $target was not built" >&2; failed+=("$target"); continue
  fi
  if [ -z "$(ls -A "$corpus" 2>/dev/null)" ]; then
    echo "fuzz: $target has no seed corpus in fuzz/corpus/$target" >&2; failed+=("$target"); continue
  fi
  mkdir -p "$scratch/$target"
  # New inputs go to the first folder; the seeds are only read.
  # A target may carry LeakSanitizer suppressions for a library's own leaks
  # (fuzz/lsan-<library>.supp names them and says why); full unwinding lets
  # them match frames inside that library.
  leakopts=""
  if [ "$target" = fuzz_xls ]; then
    leakopts="suppressions=$here/fuzz/lsan-libgsf.supp"
  fi
  if (cd "$scratch" && LSAN_OPTIONS="$leakopts" \
        ASAN_OPTIONS="${leakopts:+fast_unwind_on_malloc=0}" \
        "$exe" -max_total_time="$seconds" -print_final_stats=1 \
        "$scratch/$target" "$corpus" >"$scratch/$target.log" 2>&1); then
    echo "fuzz: $target $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target.log" \
      | grep -o '[0-9]*$') runs in ${seconds}s"
  else
    tail -n 60 "$scratch/$target.log" >&2
    echo "fuzz: $target FAILED" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
