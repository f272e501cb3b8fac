#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   ./test.sh                    everything
#   ./test.sh -R Serializer      only the tests whose name matches (no match is an error, not a pass)
# KBX_BUILD_DIR picks the build folder (default build/), KBX_SANITIZE=1 builds with ASan and UBSan,
# KBX_NO_BUILD=1 runs the tests of the build as it stands (no install, no build); KBX_PACKAGES_CHECKED=1 skips
# the package check (CI has made it). A test that runs longer than KBX_TEST_TIMEOUT seconds (300; 900 under the
# sanitizers) fails with its name instead of holding the suite; KBX_SUITE_SECONDS_FILE, when set, receives the
# suite's wall seconds (CI reads the machine's speed off it).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
# Absolute, so that tests which start helper programs find them from any working folder.
build=$(realpath -m "${KBX_BUILD_DIR:-$top/build}")
export KBX_BUILD_DIR="$build" # the tests find the built programs through it
san=${KBX_SANITIZE:-0}
# The sanitizer tree builds no benchmarks: their figures come from a Release build (README).
bench=ON
[ "$san" = 1 ] && bench=OFF
if [ "${KBX_NO_BUILD:-0}" != 1 ]; then
  [ "${KBX_PACKAGES_CHECKED:-0}" = 1 ] || "$top/cmake/packages.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKBX_SANITIZE="$san" -DKBX_BENCH="$bench" >/dev/null
  cmake --build "$build"
fi
timeout=${KBX_TEST_TIMEOUT:-300}
[ "$san" = 1 ] && timeout=${KBX_TEST_TIMEOUT:-900}
cd "$build"
suite_start=$(date +%s)
rc=0
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout "$timeout" "$@" || rc=$?
if [ -n "${KBX_SUITE_SECONDS_FILE:-}" ]; then
  echo $(($(date +%s) - suite_start)) >"$KBX_SUITE_SECONDS_FILE"
fi
exit "$rc"
