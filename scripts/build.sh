#!/usr/bin/env bash
# Configures and builds tolvane into ./build (or $TOLVANE_BUILD_DIR).
# TOLVANE_WERROR=ON turns warnings into errors (CI sets it); TOLVANE_SANITIZE=ON
# builds with AddressSanitizer and UndefinedBehaviorSanitizer. Further
# arguments go to the configuring cmake (e.g. --preset sanitize). Compilers
# run through ccache when it is installed and no launcher is chosen already.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$here/build}"
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
fi
type=()
case " $* " in *" --preset "*) ;; *) type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;; esac
cmake -S "$here" -B "$build" "${type[@]}" \
  -DTOLVANE_WERROR="${TOLVANE_WERROR:-OFF}" -DTOLVANE_SANITIZE="${TOLVANE_SANITIZE:-OFF}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
