#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system's programs.
#   ./run.sh                     the label design application, or the list below while it is not built
#   ./run.sh --list              the programs a user runs, which of them are built, and an example
#   ./run.sh PROGRAM [ARGS...]   one of them, for example: ./run.sh kbxreg query 'HKCU\Software'
#   ./run.sh --cups [COMMAND...] the emulator's printer as the CUPS queue "Kabrix_Emulator" of a private cupsd
#                                (loopback, the build's filter and back-end, the device fonts through fontconfig),
#                                for COMMAND (default: a shell), for example: ./run.sh --cups lp label.pdf
# KBX_BUILD_DIR picks the build folder (default build/); KBX_NO_BUILD=1 uses it as it stands (no install,
# no build); KBX_ROOT keeps everything the programs write under one folder (by default a folder of the user's
# own, ~/.local/share/kabrix/run-root). Programs that print get the emulator printer and a private SDK service.
set -Eeuo pipefail
# A step that fails where no message of its own is written says which step it was, so that run.sh never ends
# silently.
trap 'rc=$?; echo "run.sh: line $LINENO failed (exit $rc): $BASH_COMMAND" >&2; echo "run.sh: bash -x $0 shows every step; KBX_NO_BUILD=1 skips the install and the build" >&2' ERR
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
  "KbxCap      the copy-text capture tool (tray icon; X11)"
  "KbxVqSrv    the SDK service (a daemon; in the foreground under KBX_ROOT)"
  "SetupStep2  the driver setup program"
  "kbxprinter  printers, drivers and ports; a printer's printing preferences and properties"
  "kbxreg      the registry tool, shaped like the Windows reg tool"
  "kbxsdk      the SDK tool: a printer's status, print data and direct I/O through the SDK service"
  "kbxdb       the database tool: prints a database, CSV or TXT file and converts between them"
  "kbxlabel    example program: prints a label file (.kx) through the printer API"
  "kbxreceipt  example program: prints a receipt through the printer API"
)
# Programs that print: run.sh readies the emulator printer and the SDK service for them.
printing_programs="KbxApp KbxVqUtl kbxsdk kbxlabel kbxreceipt kbxprinter"

is_printing() {
  case " $printing_programs " in *" $1 "*) return 0 ;; esac
  return 1
}

asks_for_help() {
  local a
  for a in "$@"; do
    case $a in -h | --help | --version) return 0 ;; esac
  done
  return 1
}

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
  echo "Printing: the programs that print get the printer \"Kabrix Emulator\" (the printer emulator) and the SDK"
  echo "service; each label arrives as a PNG file under \$KBX_ROOT/Emulator/Labels. A label file from the command line:"
  echo "  $0 kbxlabel --printer 'Kabrix Emulator' my-label.kx [--text ID TEXT] [--barcode ID DATA]"
  echo "  (ID: the number KbxApp's object pane shows after an object's kind, as in \"Text 2\" or \"Barcode 1\")"
  echo "  $0 kbxreceipt --printer 'Kabrix Emulator' --qr 'https://example.invalid/r/1'"
  echo "Everything they write is kept under KBX_ROOT (default: ${XDG_DATA_HOME:-$HOME/.local/share}/kabrix/run-root)."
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
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [ $# -gt 0 ] && [ "$1" != "--list" ] && [ "$1" != "--cups" ] && ! is_program "$1"; then
  echo "run.sh: '$1' is not one of the programs" >&2
  list >&2
  exit 2
fi

# Each failing step says what failed and how to go on; the ERR trap stays for the unforeseen ones.
failed_step() {
  trap - ERR
  echo "run.sh: $1" >&2
  exit 1
}
if [ "${KBX_NO_BUILD:-0}" != 1 ]; then
  "$top/cmake/packages.sh" ||
    failed_step "the Debian packages could not be installed (cmake/packages.sh names them); install them as root, or run with KBX_NO_BUILD=1 to use the build as it stands"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
    failed_step "the build could not be configured (the lines above say why); remove $build/CMakeCache.txt to start afresh, or run with KBX_NO_BUILD=1"
  cmake --build "$build" ||
    failed_step "the build failed (the compiler's lines above say where); KBX_NO_BUILD=1 runs what is built already"
fi

# Programs run from here keep everything they write under one root: KBX_ROOT when it is set, else a folder of
# the user's own, so that a new user needs no administrator to print.
if [ -z "${KBX_ROOT:-}" ]; then
  KBX_ROOT=${XDG_DATA_HOME:-$HOME/.local/share}/kabrix/run-root
fi
export KBX_ROOT

# With no printer configured, a built-in printer "Kabrix Emulator" is set up under the root, pointing at the
# printer emulator (started here when it is not running), so that a new user can print and look at the
# labels as PNG files. The emulator stays running between runs, as a printer would.
emulator_address="" emulator_print="" emulator_status=""
# wait_for PID TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds (0) or the process PID has ended
# (1); the count of tries only guards against a program that hangs.
wait_for() {
  local pid=$1 tries=$2 i
  shift 2
  for i in $(seq "$tries"); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

setup_emulator_printer() {
  local emulator=$bin/kbxemulator
  [ -x "$emulator" ] || return 0
  local spool=$KBX_ROOT/Spooler emu=$KBX_ROOT/Emulator name="Kabrix Emulator"
  local printers=$spool/Printers.ini ports=$spool/Ports.ini
  if [ -f "$printers" ] && grep -q '^\[' "$printers" && ! grep -qx "\[$name\]" "$printers"; then
    return 0 # the user has printers of their own
  fi
  if ! mkdir -p "$spool" "$emu/Labels" "$emu/State" 2>/dev/null || [ ! -w "$spool" ]; then
    echo "No printer is configured and $spool cannot be written: set KBX_ROOT to a folder of yours to get the emulator printer."
    return 0
  fi
  # Runs started at once on one root start one emulator: the first starts it, the others wait for it here and
  # find it running. The emulator itself does not keep the lock open.
  local lock_fd
  exec {lock_fd}>"$emu/emulator.lock"
  if ! flock -w 60 "$lock_fd"; then
    exec {lock_fd}>&-
    echo "The printer emulator is being started by another run for this root and did not come up within 60 s; see $emu/emulator.log"
    return 0
  fi
  local pid=""
  [ -f "$emu/emulator.pid" ] && pid=$(cat "$emu/emulator.pid")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q kbxemulator &&
    [ -s "$emu/address" ]; then
    emulator_address=$(cat "$emu/address")
    emulator_print=$(sed -n 's/^print=//p' "$emu/ready" 2>/dev/null || true)
    emulator_status=$(sed -n 's/^status=//p' "$emu/ready" 2>/dev/null || true)
  else
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; }
    # A printer of the series takes print data on 9100 to 9103 and answers status on 26100. When another
    # program holds those, another loopback address, then another print port and any free status port.
    local try
    for try in "127.0.0.1 9100 26100" "127.0.0.2 9100 26100" "127.0.0.3 9100 26100" \
      "127.0.0.1 9101 0" "127.0.0.1 9102 0" "127.0.0.1 9103 0" "127.0.0.2 9101 0" "127.0.0.3 9102 0"; do
      rm -f "$emu/ready"
      set -- $try
      setsid "$emulator" --out "$emu/Labels" --state "$emu/State" --bind "$1" --port "$2" --status-port "$3" \
        --ready-file "$emu/ready" >"$emu/emulator.log" 2>&1 </dev/null {lock_fd}>&- &
      pid=$!
      # Until the emulator says where it listens, or ends (a port it could not take).
      wait_for "$pid" 600 test -s "$emu/ready" || true
      emulator_print=$(sed -n 's/^print=//p' "$emu/ready" 2>/dev/null || true)
      emulator_status=$(sed -n 's/^status=//p' "$emu/ready" 2>/dev/null || true)
      if [ -n "$emulator_print" ]; then
        emulator_address=$1
        break
      fi
    done
    if [ -z "$emulator_print" ]; then
      exec {lock_fd}>&-
      echo "The printer emulator did not start; see $emu/emulator.log"
      return 0
    fi
    echo "$pid" >"$emu/emulator.pid"
    echo "$emulator_address" >"$emu/address"
  fi
  exec {lock_fd}>&-
  # Both files are replaced whole under the lock files the spooler itself takes; other records stay.
  local port_name="IP_${emulator_address}_$emulator_print"
  local status_line=""
  [ "$emulator_status" != 26100 ] && status_line="StatusPortNumber=$emulator_status"
  (
    flock 9
    {
      [ -f "$ports" ] && awk -v skip="[$port_name]" '/^\[/ { drop = ($0 == skip) } !drop' "$ports"
      printf '[%s]\nMonitor=Standard TCP/IP Port\nDescription=Printer emulator\nProtocol=1\nHost=%s\nPortNumber=%s\n%s\n\n' \
        "$port_name" "$emulator_address" "$emulator_print" "$status_line"
    } >"$ports.new" && mv "$ports.new" "$ports"
  ) 9>"$ports.lock"
  (
    flock 9
    {
      [ -f "$printers" ] && awk -v skip="[$name]" '/^\[/ { drop = ($0 == skip) } !drop' "$printers"
      printf '[%s]\nDriver=DNL KBX576VQ\nPort=%s\nComment=Labels go to %s\nAttributes=64\nStatus=0\nResolution=203\n\n' \
        "$name" "$port_name" "$emu/Labels"
    } >"$printers.new" && mv "$printers.new" "$printers"
  ) 9>"$printers.lock"
  echo "Printer \"$name\" prints to the emulator on $emulator_address:$emulator_print (status on port $emulator_status); labels appear as PNG files in $emu/Labels"
}

# The SDK service the printer API reaches the printer through: a private one under the root, started here when
# none runs there and stopped when the program ends.
#
# Runs of one root share it, and the label rendering services: each run is counted by a shared lock on
# Run/run.sh/users, held by a guard process of the run's own for as long as the run lives (so that the count
# drops however the run ends, SIGKILL too), and the last run out stops what runs started. Registering, starting
# and stopping are done one run at a time under Run/run.sh/lock, so that runs started at once start one service
# and the later ones wait for it to be ready.
runs_dir=$KBX_ROOT/Run/run.sh
guard_pid=""
service_socket_up() {
  [ -n "$(find "$1" -maxdepth 1 -type s 2>/dev/null | head -1)" ]
}

# process_runs PID NAME: PID is a running process (not one that ended and is not yet reaped) named NAME.
process_runs() {
  local stat="" cmd=""
  { read -r stat <"/proc/$1/stat" && read -r -d '' cmd <"/proc/$1/cmdline"; } 2>/dev/null
  stat=${stat##*) }
  [ -n "$stat" ] && [ "${stat%% *}" != Z ] && [[ $cmd == *"$2"* ]]
}

process_ended() {
  ! process_runs "$@"
}

# take_shared_lock: opens the lock of the runs of this root on lock_fd and waits for it; every holder is
# bounded (the service's start by its own wait), so the wait is too.
lock_fd=""
take_shared_lock() {
  [ -d "$runs_dir" ] || mkdir -p "$runs_dir" 2>/dev/null || return 1
  exec {lock_fd}>"$runs_dir/lock" || return 1
  flock -w 150 "$lock_fd" && return 0
  exec {lock_fd}>&-
  echo "run.sh: another run of this root kept $runs_dir/lock for 150 s" >&2
  return 1
}
release_shared_lock() {
  [ -n "$lock_fd" ] && exec {lock_fd}>&-
  lock_fd=""
}

# register_run USERS LAST [FIRST [DRAIN]]: counts this run among the runs of the root that use what the file
# USERS of the runs' folder stands for, under the shared lock; the first one in runs FIRST, the last one out
# LAST, after DRAIN when the run ended as it should (not killed).
register_run() {
  local users_fd
  exec {users_fd}>"$runs_dir/$1"
  if [ -n "${3:-}" ] && flock -x -n "$users_fd"; then
    "$3"
  fi
  flock -s "$users_fd"
  run_guard "$users_fd" "$1" "$2" "${4:-}" </dev/null >/dev/null {lock_fd}>&- &
  guard_pid=$!
  exec {users_fd}>&-
}

# last_run USERS: no other run holds a count on USERS (called under the shared lock, this run's count dropped).
last_run() {
  local probe rc=0
  exec {probe}>"$runs_dir/$1"
  flock -x -n "$probe" || rc=1
  exec {probe}>&-
  return $rc
}

# The guard holds the run's count (users_fd) until the run ends: run.sh's end stops its tail, a killed run.sh
# is noticed by tail within a second. Signals sent to the run's whole group leave it to finish. It runs in the
# background, in a process of its own; it writes on run.sh's stderr only while run.sh waits for it.
run_guard() {
  users_fd=$1
  set +e
  trap - ERR
  trap '' INT TERM HUP
  { env --default-signal=INT,TERM,HUP tail --pid=$$ -f /dev/null; } 2>/dev/null
  process_runs $$ "" || set -- "$1" "$2" "$3" ""
  [ -n "$4" ] || exec 2>/dev/null
  take_shared_lock || exit 0
  exec {users_fd}>&-
  # The drain runs without the lock, so that a run starting meanwhile joins what still runs; the last one out
  # is asked again after it.
  if [ -n "$4" ] && last_run "$2"; then
    release_shared_lock
    # A Ctrl-C cuts the wait short (run.sh itself, in its end, only waits for the guard).
    trap 'drain_cut=1' INT TERM HUP
    "$4"
    trap '' INT TERM HUP
    exec 2>/dev/null
    take_shared_lock || exit 0
  fi
  last_run "$2" && "$3"
  release_shared_lock
}

# The first run in: the label services running before it are not the runs' to stop.
note_label_services() {
  label_services | tr '\n' ' ' >"$runs_dir/label-services-before"
}

# stop_recorded FILE NAME: the process FILE of the runs' folder names is stopped if it still runs as NAME.
stop_recorded() {
  local pid=""
  read -r pid 2>/dev/null <"$runs_dir/$1"
  if [ -n "$pid" ] && process_runs "$pid" "$2"; then
    kill -TERM "$pid" 2>/dev/null
    wait_for "$pid" 300 process_ended "$pid" "$2"
  fi
  rm -f "$runs_dir/$1"
}

# The last run out: the service the runs started and the label services that were not running before the
# first run in are stopped.
stop_shared() {
  local pid before=""
  stop_recorded service KbxVqSrv
  read -r before 2>/dev/null <"$runs_dir/label-services-before"
  for pid in $(label_services); do
    case " $before " in *" $pid "*) continue ;; esac
    kill -TERM "$pid" 2>/dev/null
  done
  rm -f "$runs_dir/label-services-before"
}

start_service() {
  local service=$bin/KbxVqSrv
  [ -x "$service" ] || return 0
  local run=$KBX_ROOT/Run pidfile=$KBX_ROOT/Run/KbxVqSrv/KbxVqSrv.pid pid
  take_shared_lock || return 0
  if [ -f "$pidfile" ]; then
    pid=$(tr -dc '0-9' <"$pidfile")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q KbxVqSrv; then
      release_shared_lock
      return 0 # one runs already, for another program of this root
    fi
  fi
  mkdir -p "$run"
  if ! "$service" -Service >"$KBX_ROOT/KbxVqSrv.log" 2>&1 {lock_fd}>&-; then
    release_shared_lock
    echo "The SDK service could not be set up; see $KBX_ROOT/KbxVqSrv.log"
    return 0
  fi
  setsid "$service" >>"$KBX_ROOT/KbxVqSrv.log" 2>&1 </dev/null {lock_fd}>&- &
  pid=$!
  echo "$pid" >"$runs_dir/service"
  # Until its first socket is there, or it ends.
  if wait_for "$pid" 600 service_socket_up "$run/kbxvq"; then
    release_shared_lock
    return 0
  fi
  release_shared_lock
  echo "The SDK service did not start; see $KBX_ROOT/KbxVqSrv.log"
}

# What the emulator prints while the program runs, one line per label with its PNG file.
watch_pid=""
watch_labels() {
  local log=$KBX_ROOT/Emulator/emulator.log
  [ -f "$log" ] || return 0
  # tail ends with this shell even when no trap runs (killed), and its grep with it.
  tail -n 0 -F --pid=$$ "$log" 2>/dev/null > >(grep --line-buffered -E '^(label|receipt|job) ') &
  watch_pid=$!
}

# The label rendering service is started by the printer API library on a program's first label print and
# outlives it (it serves the next print): the ones of this root that were not running before are stopped.
label_services() {
  local pid
  # Other roots' and other users' services are passed over; none of them makes this fail.
  for pid in $(pgrep -x KbxVqKxm 2>/dev/null || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin/KbxVqKxm" ] || continue
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "KBX_ROOT=$KBX_ROOT"; then
      echo "$pid"
    fi
  done
  return 0
}

# The run's end: its guard drops its count (stopping the shared programs when it was the last run of the
# root, the labels of the jobs it waits for still shown), then its watch stops, before run.sh ends.
stop_started() {
  release_shared_lock
  # The guard's tail is stopped (waited for while the guard is still starting it), then the guard finishes.
  if [ -n "$guard_pid" ]; then
    local kids kid comm starting=1
    while [ "$starting" = 1 ] && kill -0 "$guard_pid" 2>/dev/null; do
      starting=0 kids=""
      if ! read -r kids 2>/dev/null <"/proc/$guard_pid/task/$guard_pid/children" &&
        [ ! -e "/proc/$guard_pid/task/$guard_pid/children" ]; then
        # A kernel that does not list children: pkill finds the tail.
        pkill -TERM -x -P "$guard_pid" tail 2>/dev/null || true
        starting=1
      fi
      for kid in $kids; do
        comm=""
        read -r comm 2>/dev/null <"/proc/$kid/comm" || true
        case $comm in
          tail) kill -TERM "$kid" 2>/dev/null || true ;;
          bash | env) starting=1 ;;
        esac
      done
      [ "$starting" = 0 ] || sleep 0.01
    done
    wait "$guard_pid" 2>/dev/null || true
  fi
  if [ -n "$watch_pid" ]; then
    kill "$watch_pid" 2>/dev/null || true
    wait "$watch_pid" 2>/dev/null || true
  fi
  return 0
}

# The driver folder of the root holds what a driver install puts there beside the modules the build delivers:
# the printer utility's resource library (the build's own driver folder holds it too; the root keeps the copy a
# driver install would leave).
install_driver_resources() {
  local drivers=$KBX_ROOT/C/Windows/System32/spool/drivers/x64/3 library=$bin/libKbxVqRes2.so
  [ -f "$library" ] || return 0
  mkdir -p "$drivers" 2>/dev/null && cp -u "$library" "$drivers/" 2>/dev/null || true
}

# The emulator printer's driver record names the driver's UI plug-in and printer description, as a driver
# install records them, so that its printing preferences and properties open (kbxprinter preferences NAME).
record_emulator_driver() {
  local drivers=$KBX_ROOT/Spooler/Drivers.ini
  [ -x "$bin/kbxprinter" ] || return 0
  [ -f "$drivers" ] && grep -qx '\[DNL KBX576VQ\]' "$drivers" && return 0
  "$bin/kbxprinter" --builtin add-driver "DNL KBX576VQ" --ui KbxVqUi --data KbxVq.gpd >/dev/null 2>&1 || true
}

# Runs a program of the build with the printer and the service ready, and stops the service it started.
# The clean-up is in place before anything starts, so that a step that fails leaves nothing behind.
run_printing() {
  trap stop_started EXIT
  trap 'exit 130' INT TERM HUP
  if take_shared_lock; then
    register_run users stop_shared note_label_services
    release_shared_lock
  fi
  install_driver_resources
  setup_emulator_printer
  record_emulator_driver
  start_service
  watch_labels
  local rc=0
  "$@" || rc=$?
  ended_by_signal "$1" "$rc"
  exit $rc
}

# A program killed by a signal writes nothing itself: the signal is named.
ended_by_signal() {
  if [ "$2" -gt 128 ] && [ "$2" -lt 160 ]; then
    echo "run.sh: $(basename "$1") was ended by signal SIG$(kill -l $(($2 - 128)) 2>/dev/null || echo $(($2 - 128)))" >&2
  fi
  return 0
}

# The emulator's printer as a CUPS queue, the way every Linux program prints: a private cupsd on a free
# loopback port, whose programs folder holds the system's filters and back-ends and the build's kbxvq-filter and
# kbxvq, and a queue made by CUPS's own lpadmin from the model's PPD. The filters find the device fonts through
# a fontconfig file naming the build's fonts folder. cupsd runs while COMMAND does and is stopped after it; runs
# of one root at once share it, and the last one out stops it.
#
# wait_for_queue: the last run out lets the jobs still queued print before cupsd stops (lp returns once a job
# is queued); a queue that does not move for a few seconds is named, once.
wait_for_queue() {
  local pid="" port="" jobs last="" since=$SECONDS said="" count tries=1200
  read -r pid 2>/dev/null <"$runs_dir/cupsd" || return 0
  read -r port 2>/dev/null <"$runs_dir/cupsd-port" || return 0
  while [ $((tries -= 1)) -ge 0 ]; do
    jobs=$(CUPS_SERVER=127.0.0.1:$port lpstat -o 2>/dev/null) || true
    [ -n "$jobs" ] || return 0
    process_runs "$pid" cupsd || return 0
    process_runs $$ "" || return 0 # run.sh was ended meanwhile (a zombie too: its caller may wait on stderr)
    [ -z "${drain_cut:-}" ] || return 0
    if [ "$jobs" != "$last" ]; then
      last=$jobs since=$SECONDS
    elif [ -z "$said" ] && [ $((SECONDS - since)) -ge 5 ]; then
      count=$(wc -l <<<"$jobs")
      if [ "$count" = 1 ]; then count="1 queued job"; else count="$count queued jobs"; fi
      echo "run.sh: waiting for $count before stopping the private CUPS server" >&2
      said=1
    fi
    sleep 0.1
  done
  return 0
}

# start_cupsd DIR: a cupsd of its own for the root, in DIR; its pid and port are recorded in the runs' folder.
start_cupsd() {
  local cupsd=/usr/sbin/cupsd dir=$1 port pid
  rm -rf "$dir/bin" "$dir/spool" "$dir/tmp" "$dir/cache"
  mkdir -p "$dir"/{root,spool,cache,state,tmp,log,bin}
  chmod 1777 "$dir/tmp" # CUPS's pdftopdf, run as CUPS's user, keeps its copy of the job there
  local kind program
  for kind in /usr/lib/cups/*/; do
    mkdir -p "$dir/bin/$(basename "$kind")"
    for program in "$kind"*; do
      [ -e "$program" ] && ln -sf "$program" "$dir/bin/$(basename "$kind")/"
    done
  done
  ln -sf "$bin/kbxvq-filter" "$dir/bin/filter/kbxvq-filter"
  ln -sf "$bin/kbxvq" "$dir/bin/backend/kbxvq"
  cat >"$dir/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$build/fonts</dir>
  <cachedir>$dir/cache/fontconfig</cachedir>
</fontconfig>
EOF
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$dir/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
DefaultAuthType None
Browsing No
WebInterface Yes
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow 127.0.0.1
  </Limit>
</Policy>
EOF
  cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir/root
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin $dir/bin
SetEnv KBX_ROOT $KBX_ROOT
SetEnv FONTCONFIG_FILE $dir/fonts.conf
EOF
  setsid "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 </dev/null {lock_fd}>&- &
  pid=$!
  echo "$pid" >"$runs_dir/cupsd"
  echo "$port" >"$runs_dir/cupsd-port"
  wait_for "$pid" 100 env CUPS_SERVER=127.0.0.1:$port lpstat -r >/dev/null 2>&1 || kill -0 "$pid" 2>/dev/null ||
    { echo "cupsd did not start; see $dir/log" >&2; exit 1; }
}

stop_cupsd() {
  stop_recorded cupsd cupsd
  rm -f "$runs_dir/cupsd-port"
}

run_cups() {
  local cupsd=/usr/sbin/cupsd
  if [ ! -x "$cupsd" ] || ! command -v lpadmin >/dev/null; then
    echo "run.sh: --cups needs cupsd and lpadmin (Debian packages cups-daemon and cups-client)" >&2
    exit 2
  fi
  for p in kbxvq-filter kbxvq kbxemulator; do
    [ -x "$bin/$p" ] || { echo "run.sh: $p is not built yet" >&2; exit 2; }
  done
  # cupsd started by root runs the filter and the back-end as its user lp: a root or a build that lp cannot
  # enter (a home only its owner may enter) would fail every job, the queue stopped, with no word here.
  if [ "$(id -u)" = 0 ] && getent passwd lp >/dev/null; then
    mkdir -p "$KBX_ROOT"
    local reach
    for reach in "$KBX_ROOT" "$bin"; do
      setpriv --reuid=lp --regid=lp --clear-groups test -x "$reach" 2>/dev/null && continue
      echo "run.sh: CUPS runs its filters and back-ends as the user lp, which cannot enter $reach;" \
        "set KBX_ROOT to a folder lp can enter (for example KBX_ROOT=/var/tmp/kbx-cups), and keep the build" \
        "where lp can enter it" >&2
      exit 2
    done
  fi
  install_driver_resources
  setup_emulator_printer
  [ -n "$emulator_print" ] || { echo "run.sh: the emulator printer is not running" >&2; exit 1; }
  local dir=$KBX_ROOT/Cups pid="" port=""
  trap stop_started EXIT
  trap 'exit 130' INT TERM HUP
  take_shared_lock || exit 1
  # The count is taken first, so that a step below that fails leaves no cupsd behind.
  register_run cups-users stop_cupsd "" wait_for_queue
  read -r pid 2>/dev/null <"$runs_dir/cupsd" || true
  read -r port 2>/dev/null <"$runs_dir/cupsd-port" || true
  if [ -z "$pid" ] || [ -z "$port" ] || ! process_runs "$pid" cupsd; then
    start_cupsd "$dir"
    read -r port <"$runs_dir/cupsd-port"
  fi
  export FONTCONFIG_FILE=$dir/fonts.conf CUPS_SERVER=127.0.0.1:$port
  # Every run points the queue at the emulator as it found it.
  lpadmin -p Kabrix_Emulator -E -v "kbxvq://$emulator_address:$emulator_print" -P "$build/ppd/KBX576VQ.ppd" \
    -o PageSize=58x100mm -D "Kabrix emulator (labels in $KBX_ROOT/Emulator/Labels)"
  lpadmin -d Kabrix_Emulator
  release_shared_lock
  echo "CUPS (a private cupsd, stopped when this ends): CUPS_SERVER=$CUPS_SERVER, http://$CUPS_SERVER/"
  echo "Queue Kabrix_Emulator on kbxvq://$emulator_address:$emulator_print; for example: lp label.pdf; lpstat -o"
  echo "The job logs: $dir/log/error_log; the labels: $KBX_ROOT/Emulator/Labels"
  watch_labels
  local rc=0
  if [ $# -eq 0 ]; then
    "${SHELL:-/bin/sh}" || rc=$?
  else
    "$@" || rc=$?
  fi
  # A run that is not the last one out ends at once: cupsd stays up for the others and prints this run's jobs.
  exit $rc
}

if [ "${1:-}" = "--cups" ]; then
  shift
  run_cups "$@"
elif [ $# -eq 0 ]; then
  if [ -x "$bin/KbxApp" ]; then
    run_printing "$bin/KbxApp"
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
  # A program's help or version needs no printer.
  if is_printing "$name" && ! asks_for_help "$@"; then
    run_printing "$bin/$name" "$@"
  fi
  exec "$bin/$name" "$@"
fi
