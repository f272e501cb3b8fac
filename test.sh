#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   ./test.sh                    everything
#   ./test.sh -R Serializer      only the tests whose name matches
# KBX_BUILD_DIR picks the build folder (default build/), KBX_SANITIZE=1 builds with ASan and UBSan.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/cmake/packages.sh"
build=${KBX_BUILD_DIR:-$top/build}
san=${KBX_SANITIZE:-0}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKBX_SANITIZE="$san" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
