#!/usr/bin/env bash
# Configures and builds tolvane into ./build (or $TOLVANE_BUILD_DIR).
# TOLVANE_WERROR=ON turns warnings into errors (CI sets it); TOLVANE_SANITIZE=ON
# builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVANE_WERROR="${TOLVANE_WERROR:-OFF}" -DTOLVANE_SANITIZE="${TOLVANE_SANITIZE:-OFF}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
