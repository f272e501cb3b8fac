#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system's programs.
#   ./run.sh                     the label design application, or the list below while it is not built
#   ./run.sh --list              the programs a user runs, which of them are built, and an example
#   ./run.sh PROGRAM [ARGS...]   one of them, for example: ./run.sh kbxreg query 'HKCU\Software'
# KBX_BUILD_DIR picks the build folder (default build/); KBX_NO_BUILD=1 uses it as it stands (no install,
# no build); KBX_ROOT keeps everything the programs write under one folder.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=${KBX_BUILD_DIR:-$top/build}
bin=$build/bin

# The programs a user (or an administrator) starts; test programs, test helpers and benchmarks are built
# beside them in the same folder but are not listed.
programs=(
  "KbxApp      the label design application"
  "KbxVqUtl    the printer utility: settings, logos, code pages, test prints"
  "KbxVqLog    the log settings of the SDK, driver and utility"
  "KbxLog      the technical-support tool: log switch, system information, log archive"
  "KbxImDB     the Office add-in switch"
  "KbxCap      the copy-text capture tool"
  "KbxVqSrv    the SDK service (a daemon; in the foreground under KBX_ROOT)"
  "SetupStep2  the driver setup program"
  "kbxreg      the registry tool, shaped like the Windows reg tool"
)

list() {
  echo "Programs (built ones are in $bin):"
  for p in "${programs[@]}"; do
    local name=${p%% *}
    if [ -x "$bin/$name" ]; then
      echo "  $p"
    else
      echo "  $p  (not built yet)"
    fi
  done
  echo
  echo "Example: a registry value in a private root, written and read back:"
  echo "  KBX_ROOT=/tmp/kbx-try $0 kbxreg add 'HKCU\\Software\\Demo' /v Greeting /t REG_SZ /d Hello /f"
  echo "  KBX_ROOT=/tmp/kbx-try $0 kbxreg query 'HKCU\\Software\\Demo'"
}

is_program() {
  local p
  for p in "${programs[@]}"; do
    [ "${p%% *}" = "$1" ] && return 0
  done
  return 1
}

if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [ $# -gt 0 ] && [ "$1" != "--list" ] && ! is_program "$1"; then
  echo "run.sh: '$1' is not one of the programs" >&2
  list >&2
  exit 2
fi

if [ "${KBX_NO_BUILD:-0}" != 1 ]; then
  "$top/cmake/packages.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build"
fi

if [ $# -eq 0 ]; then
  if [ -x "$bin/KbxApp" ]; then
    exec "$bin/KbxApp"
  fi
  echo "The label design application (KbxApp) is not built yet."
  echo
  list
elif [ "$1" = "--list" ]; then
  list
else
  name=$1
  shift
  if [ ! -x "$bin/$name" ]; then
    echo "run.sh: $name is not built yet" >&2
    exit 2
  fi
  exec "$bin/$name" "$@"
fi
