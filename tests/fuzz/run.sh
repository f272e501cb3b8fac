#!/usr/bin/env bash
# Builds every fuzz target (clang++, libFuzzer with ASan and UBSan, in build-fuzz/) and runs them one after
# the other within one fixed time budget, split evenly. A single allocation above 64 MiB counts as a failure:
# readers must refuse counts the data cannot hold.
#   tests/fuzz/run.sh [total seconds=240] [target ...]
# KBX_FUZZ_BUILD_DIR picks the build folder. Each target works in build-fuzz/fuzz/<target>/ (the input of any
# crash); its growing corpus is there too, or in KBX_FUZZ_CORPUS_DIR/<target> when that is set, so that a later
# run starts from what this one found. Exits non-zero when the build fails or any target finds a crash.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
total=${1:-240}
shift || true
build=${KBX_FUZZ_BUILD_DIR:-$top/build-fuzz}

[ "${KBX_PACKAGES_CHECKED:-0}" = 1 ] || "$top/cmake/packages.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKBX_FUZZ=ON \
  -DKBX_BENCH=OFF -DKBX_WERROR=OFF >/dev/null
cmake --build "$build" --target kbx_fuzz_all

mapfile -t targets < <(grep -v '^\s*$' "$build/fuzz-targets.txt")
if [ $# -gt 0 ]; then
  wanted=" $* "
  mapfile -t targets < <(printf '%s\n' "${targets[@]}" | while read -r name rest; do
    [[ "$wanted" == *" $name "* ]] && echo "$name $rest"; done)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target to run" >&2; exit 1; }
each=$((total / ${#targets[@]}))
[ "$each" -ge 1 ] || each=1

# The targets' private roots go to memory when it can hold them (the file readers are far faster there).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

failed=()
for line in "${targets[@]}"; do
  read -r name program maxlen <<<"$line"
  work="$build/fuzz/$name"
  corpus="$work/corpus"
  [ -n "${KBX_FUZZ_CORPUS_DIR:-}" ] && corpus="$KBX_FUZZ_CORPUS_DIR/$name"
  mkdir -p "$corpus" "$work/seeds"
  # Seeds come from the project's own writers at each run, so they follow the formats as they change; the
  # committed seeds of a target (tests/fuzz/<target>/seeds) and shared fixtures are read beside them.
  KBX_FUZZ_SEEDS="$work/seeds" timeout 300 "$program" || { echo "$name: seed writer failed" >&2; failed+=("$name"); continue; }
  dirs=("$corpus" "$work/seeds")
  [ -d "$top/tests/fuzz/$name/seeds" ] && dirs+=("$top/tests/fuzz/$name/seeds")
  [ "$name" = zip ] && dirs+=("$top/tests/data/zip")
  echo "== $name: ${each}s"
  if ! (cd "$work" && "$program" -max_total_time="$each" -max_len="$maxlen" -malloc_limit_mb=64 \
    -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 -artifact_prefix="$work/" "${dirs[@]}" \
    >"$work/log" 2>&1); then
    tail -n 60 "$work/log"
    echo "$name: failed; the input is in $work (log: $work/log)" >&2
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/log" | tail -n 1
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
