#!/usr/bin/env bash
# run-benchmarks.sh BUILD_DIR: every benchmark program of the build, each benchmark in it run once with a small
# minimum time (its figures mean nothing here), under the tests' launcher; fails, naming the program and showing
# the end of its output, when one crashes, fails or hangs (600 s a program). A benchmark that reports an error
# (state.SkipWithError) fails it too, unless the error is a comparison program the machine lacks.
set -uo pipefail
built=$1
launcher=$built/bin/kbx_isolated_test
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0
count=0
for program in "$built"/bin/*_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  count=$((count + 1))
  start=$(date +%s)
  rc=0
  timeout -k 10 600 "$launcher" "$program" --benchmark_min_time=0.001 --benchmark_format=console \
    >"$logs/$name.log" 2>&1 || rc=$?
  took=$(($(date +%s) - start))
  errors=$(grep "ERROR OCCURRED" "$logs/$name.log" | grep -v -e "is not installed'" -e "cups-filters' label printer")
  if [ "$rc" != 0 ] || [ -n "$errors" ]; then
    echo "== benchmarks: $name FAILED (exit $rc, ${took} s):"
    tail -n 30 "$logs/$name.log"
    failed=$((failed + 1))
  else
    echo "== benchmarks: $name ran (${took} s)"
  fi
done
[ "$count" -gt 0 ] || { echo "== benchmarks: no benchmark program in $built/bin"; exit 1; }
[ "$failed" = 0 ] || { echo "== benchmarks: $failed of $count programs failed"; exit 1; }
echo "== benchmarks: all $count programs ran"
