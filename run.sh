#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system's programs.
#   ./run.sh                     the label design application, or the list below while it is not built
#   ./run.sh --list              the programs a user runs, which of them are built, and an example
#   ./run.sh PROGRAM [ARGS...]   one of them, for example: ./run.sh kbxreg query 'HKCU\Software'
# KBX_BUILD_DIR picks the build folder (default build/); KBX_NO_BUILD=1 uses it as it stands (no install,
# no build); KBX_ROOT keeps everything the programs write under one folder.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${KBX_BUILD_DIR:-$top/build}")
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

# With no printer configured, a built-in printer "Kabrix Emulator" is set up under the root, pointing at the
# printer emulator (started here when it is not running), so that a new user can print and look at the
# labels as PNG files.
setup_emulator_printer() {
  local emulator=$build/bin/kbxemulator
  [ -x "$emulator" ] || return 0
  local root=${KBX_ROOT:-/var/lib/kabrix}
  local spool=$root/Spooler emu=$root/Emulator name="Kabrix Emulator"
  local printers=$spool/Printers.ini ports=$spool/Ports.ini
  if [ -f "$printers" ] && grep -q '^\[' "$printers" && ! grep -qx "\[$name\]" "$printers"; then
    return 0 # the user has printers of their own
  fi
  if ! mkdir -p "$spool" "$emu/Labels" "$emu/State" 2>/dev/null || [ ! -w "$spool" ]; then
    echo "No printer is configured and $spool cannot be written: set KBX_ROOT to a folder of yours to get the emulator printer."
    return 0
  fi
  local pid="" port=""
  [ -f "$emu/emulator.pid" ] && pid=$(cat "$emu/emulator.pid")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q kbxemulator; then
    port=$(sed -n 's/^print=//p' "$emu/ready" 2>/dev/null)
  else
    local try
    for try in "9100 26100" "0 0"; do
      rm -f "$emu/ready"
      set -- $try
      setsid "$emulator" --out "$emu/Labels" --state "$emu/State" --port "$1" --status-port "$2" \
        --ready-file "$emu/ready" >"$emu/emulator.log" 2>&1 </dev/null &
      pid=$!
      local i
      for i in $(seq 50); do
        [ -s "$emu/ready" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      port=$(sed -n 's/^print=//p' "$emu/ready" 2>/dev/null)
      [ -n "$port" ] && break
    done
    if [ -z "$port" ]; then
      echo "The printer emulator did not start; see $emu/emulator.log"
      return 0
    fi
    echo "$pid" >"$emu/emulator.pid"
  fi
  # Both files are replaced whole under the lock files the spooler itself takes.
  local port_name="IP_127.0.0.1_$port"
  (
    flock 9
    {
      [ -f "$ports" ] && awk -v skip="[$port_name]" '/^\[/ { drop = ($0 == skip) } !drop' "$ports"
      printf '[%s]\nMonitor=Standard TCP/IP Port\nDescription=Printer emulator\nProtocol=1\nHost=127.0.0.1\nPortNumber=%s\n\n' \
        "$port_name" "$port"
    } >"$ports.new" && mv "$ports.new" "$ports"
  ) 9>"$ports.lock"
  (
    flock 9
    printf '[%s]\nDriver=DNL KBX576VQ\nPort=%s\nComment=Labels go to %s\nAttributes=64\nStatus=0\nResolution=203\n\n' \
      "$name" "$port_name" "$emu/Labels" >"$printers.new" && mv "$printers.new" "$printers"
  ) 9>"$printers.lock"
  echo "Printer \"$name\" prints to the emulator on 127.0.0.1:$port; labels appear as PNG files in $emu/Labels"
}
if [ $# -eq 0 ]; then
  setup_emulator_printer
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
