#!/usr/bin/env bash
# Builds the record-reader fuzz target with clang++ (libFuzzer with ASan and UBSan) and runs it for a bounded
# time. A single allocation above 64 MiB counts as a failure: readers must refuse counts the data cannot hold.
#   tests/fuzz/serializer/run.sh [seconds=60] [work folder=build-fuzz/serializer]
# Exits non-zero when the build fails or the fuzzer finds a crash (its input is left in the work folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
work=${2:-$root/build-fuzz/serializer}
mkdir -p "$work/corpus"

sources=(
  "$here/SerializerFuzz.cpp"
  "$root/Models/Common/KbxSerializer.cpp"
  "$root/Models/Common/KbxString.cpp"
  "$root/Models/Common/ReplaceWideString.cpp"
  "$root/Models/core/Label/KbxProperty.cpp"
  "$root/platform/win32/Win32Error.cpp"
)
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$root" \
  "${sources[@]}" -o "$work/serializer_fuzz"

cd "$work"
./serializer_fuzz -max_total_time="$seconds" -max_len=4096 -malloc_limit_mb=64 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus "$here/seeds"
