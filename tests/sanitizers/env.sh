# The sanitizer settings the suite runs under (sourced by scripts/test.sh;
# the "sanitize" test preset sets the same). Every report stops the program,
# except those the suppression files name: reports from other projects' code
# that is not ours to fix, each with its reason there.
sanitizers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="suppressions=$sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
unset sanitizers
