#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system's main program.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/cmake/packages.sh"
build=${KBX_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
if [ -x "$build/bin/KbxApp" ]; then
  exec "$build/bin/KbxApp" "$@"
fi
echo "The label design application (KbxApp) is not built yet. Built programs and libraries:"
for f in "$build"/bin/* "$build"/lib/*.so; do
  [ -e "$f" ] && echo "  $f"
done
echo
echo "Start a program with KBX_ROOT set to keep everything it writes under one folder, for example:"
echo "  KBX_ROOT=/tmp/kbx $build/bin/kbxreg query 'HKLM\\SOFTWARE\\DNL\\KXC'"
