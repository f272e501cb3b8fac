#!/usr/bin/env bash
# Fails when a C++ file changed by the last commit is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse -q --verify HEAD~1 >/dev/null || exit 0
mapfile -t files < <(git diff --name-only --diff-filter=AM HEAD~1 HEAD -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
