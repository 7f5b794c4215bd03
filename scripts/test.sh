#!/usr/bin/env bash
# Installs what is missing, builds, starts private PostgreSQL and MariaDB
# servers on loopback, runs every test under CTest, and stops the servers by
# pid whatever the outcome. A test that fails is a failure: nothing is run
# twice.
#
# TOLVANE_SANITIZE=ON runs the same suite on the sanitize preset
# (AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer) in
# ./build-asan, with the suppressions of tests/sanitizers for the reports
# that come from other projects' code.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
if [ "${TOLVANE_SANITIZE:-OFF}" = ON ]; then
  build="${TOLVANE_BUILD_DIR:-$here/build-asan}"
  TOLVANE_BUILD_DIR="$build" bash "$here/scripts/build.sh" --preset sanitize
  # shellcheck disable=SC1091
  source "$here/tests/sanitizers/env.sh"
else
  build="${TOLVANE_BUILD_DIR:-$here/build}"
  TOLVANE_BUILD_DIR="$build" bash "$here/scripts/build.sh"
fi

servers="$build/test-servers"
trap 'bash "$here/scripts/db-servers.sh" stop "$servers" || true' EXIT
bash "$here/scripts/db-servers.sh" start "$servers"
# shellcheck disable=SC1091
source "$servers/env"

# Sample files that no tool here can make; tests skip without them.
fixtures="$here/../shared/fixtures"
if [ -f "$fixtures/access/nwind.mdb" ]; then
  export TOLVANE_TEST_MDB="$(cd "$fixtures/access" && pwd)/nwind.mdb"
fi

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
