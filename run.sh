#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system's main program.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/cmake/packages.sh"
build=${KBX_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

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
setup_emulator_printer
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
