#!/usr/bin/env bash
# Fails when a folder links or includes a Qt module that its layer may not use.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
# folder prefix : Qt modules allowed ("" = none)
rules=(
  "platform:"
  "applog:"
  "CommLib:"
  "sdk/service:"
  "sdk/client:"
  "sdk/api:"
  "driver/langmon:"
  "driver/oemuni:"
  "Models:Core Gui"
  "app/render:Core Gui"
  "sdk/labelservice:Core Gui"
)
for rule in "${rules[@]}"; do
  dir=${rule%%:*}
  allowed=${rule#*:}
  [ -d "$dir" ] || continue
  while IFS= read -r hit; do
    mod=$(sed -E 's/.*Qt6?::([A-Za-z]+).*/\1/' <<<"$hit")
    if [[ " $allowed " != *" $mod "* ]]; then
      echo "not allowed in $dir: $hit"
      status=1
    fi
  done < <(grep -rnoE 'Qt6?::[A-Za-z]+' --include=CMakeLists.txt "$dir" || true)
  while IFS= read -r hit; do
    mod=$(sed -E 's/.*<Qt([A-Za-z]+)\/.*/\1/' <<<"$hit")
    if [[ " $allowed " != *" $mod "* ]]; then
      echo "not allowed in $dir: $hit"
      status=1
    fi
  done < <(grep -rnoE '#include <Qt[A-Za-z]+/' --include='*.cpp' --include='*.h' "$dir" || true)
done
exit $status
