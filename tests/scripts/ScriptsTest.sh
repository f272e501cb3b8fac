#!/usr/bin/env bash
# ScriptsTest.sh CASE SOURCE_DIR BUILD_DIR: one case of the top-level scripts' behaviour; exit 0 when it holds.
set -uo pipefail
case_name=$1
src=$2
built=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# Runs a command with a time limit (a hang fails the case with what is known, and the case's own clean-up
# still runs); its output is printed.
bounded() {
  local rc=0
  timeout -k 5 120 "$@" 2>&1 || rc=$?
  if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    echo "(no end within 120 s: $*; processes of the root:"
    pgrep -a -f "$tmp" 2>/dev/null
    [ -n "${KBX_ROOT:-}" ] && tail -n 20 "$KBX_ROOT/KbxVqSrv.log" 2>/dev/null
    echo ")"
  fi
  return "$rc"
}

# A label of the current series: a 16 x 16 dot raster, then the form feed to the next label.
write_label() {
  printf '\x1d\x76\x30\x00\x02\x00\x10\x00' >"$1"
  head -c 32 /dev/zero | tr '\0' '\377' >>"$1"
  printf '\x1d\x0c' >>"$1"
}

# until_true TRIES COMMAND...: runs COMMAND every 0.05 s until it succeeds (0) or TRIES tries have failed (1).
until_true() {
  local i
  for i in $(seq "$1"); do
    "${@:2}" && return 0
    sleep 0.05
  done
  return 1
}

# The SDK service of $KBX_ROOT runs (a process that ended and is not yet reaped does not).
service_runs() {
  local pid stat
  pid=$(tr -dc '0-9' 2>/dev/null <"$KBX_ROOT/Run/KbxVqSrv/KbxVqSrv.pid")
  [ -n "$pid" ] && stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# An executable file that prints its name and arguments.
fake_program() {
  printf '#!/bin/sh\necho "%s $*"\n' "$(basename "$1")" >"$1"
  chmod +x "$1"
}

case $case_name in
RunListsUserPrograms)
  mkdir -p "$tmp/build/bin"
  for f in kbxreg commlib_tests kernel_test_helper render_bench; do
    fake_program "$tmp/build/bin/$f"
  done
  fake_program "$tmp/build/bin/libKbx6log.so"
  out=$(KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/run.sh" --list) || fail "--list failed"
  grep -q "^  kbxreg .*registry tool" <<<"$out" || fail "kbxreg is not listed: $out"
  grep -q "^  kbxdb .*database tool" <<<"$out" || fail "kbxdb is not listed: $out"
  grep "^  kbxreg " <<<"$out" | grep -q "not built" && fail "kbxreg is built but listed as not built"
  grep -q "KbxApp .*not built yet" <<<"$out" || fail "KbxApp is not listed as not built"
  for f in commlib_tests kernel_test_helper render_bench libKbx6log.so; do
    grep -q "$f" <<<"$out" && fail "$f is listed: $out"
  done
  grep -q "^Example" <<<"$out" || fail "no example"
  grep -q "$tmp/build/bin" <<<"$out" || fail "the folder of the built programs is not named"
  # Without KbxApp the plain call lists too; a named program runs with its arguments; others are refused.
  out=$(KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/run.sh") || fail "the plain call failed"
  grep -q "^  kbxreg " <<<"$out" || fail "the plain call does not list"
  out=$(KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/run.sh" kbxreg query x) || fail "kbxreg did not run"
  [ "$out" = "kbxreg query x" ] || fail "kbxreg got: $out"
  KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/run.sh" commlib_tests >/dev/null 2>&1 &&
    fail "a test program is started"
  KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/run.sh" KbxVqUtl >/dev/null 2>&1 &&
    fail "a program that is not built is started"
  ;;
RunExampleWorks)
  # The listed example, run as it is printed, against the real build.
  out=$(KBX_NO_BUILD=1 KBX_BUILD_DIR="$built" "$src/run.sh" --list) || fail "--list failed"
  mapfile -t example < <(sed -n '/^Example/,$p' <<<"$out" | tail -n +2 | sed 's/^  //')
  [ ${#example[@]} -ge 1 ] || fail "no example lines"
  last=""
  for line in "${example[@]}"; do
    line=${line//\/tmp\/kbx-try/$tmp\/root}
    last=$(KBX_NO_BUILD=1 KBX_BUILD_DIR="$built" bash -c "$line") || fail "the example failed: $line"
  done
  grep -q "Greeting *REG_SZ *Hello" <<<"$last" || fail "the example printed: $last"
  ;;
RunGivesAWorkingPrinter)
  # A fresh root whose printer ports are held by other programs (this one, or one that holds them already) on
  # three loopback addresses: run.sh moves the emulator to another print port and a free status port, and the
  # printer, its port record and the service agree on them, so that a status read and a label sent through the
  # SDK service both arrive. The print port expected is the first of run.sh's further places (in its order)
  # that nothing held when the ports were taken: in the test's own network that is 127.0.0.1:9101.
  command -v python3 >/dev/null || fail "python3 is needed to hold the ports"
  python3 - "$tmp/held" <<'PY' &
import errno, socket, sys, time
held = []
for host in ("127.0.0.1", "127.0.0.2", "127.0.0.3"):
    for port in (9100, 26100):
        s = socket.socket()
        try:
            s.bind((host, port))
        except OSError as e:  # held by another program already, which is what the test needs
            if e.errno != errno.EADDRINUSE:
                raise
            continue
        s.listen()
        held.append(s)

def free(host, port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the emulator binds
    try:
        s.bind((host, port))
        return True
    except OSError:
        return False
    finally:
        s.close()

further = [("127.0.0.1", 9101), ("127.0.0.1", 9102), ("127.0.0.1", 9103), ("127.0.0.2", 9101),
           ("127.0.0.3", 9102)]
expected = next(("%s:%d" % p for p in further if free(*p)), "none")
open(sys.argv[1], "w").write(expected)
time.sleep(120)
PY
  holder=$!
  for i in $(seq 600); do [ -s "$tmp/held" ] && break; kill -0 $holder 2>/dev/null || break; sleep 0.1; done
  [ -s "$tmp/held" ] || { kill $holder; fail "the ports could not be held"; }
  expected=$(cat "$tmp/held")
  [ "$expected" != none ] || { kill $holder; fail "every place run.sh tries is held by another program"; }
  export KBX_ROOT=$tmp/root KBX_NO_BUILD=1 KBX_BUILD_DIR="$built"
  stop_emulator() {
    [ -f "$KBX_ROOT/Emulator/emulator.pid" ] && kill "$(cat "$KBX_ROOT/Emulator/emulator.pid")" 2>/dev/null
    kill $holder 2>/dev/null
  }
  trap 'stop_emulator; rm -rf "$tmp"' EXIT
  out=$(bounded "$src/run.sh" kbxsdk --printer "Kabrix Emulator" status) || fail "the status read failed: $out"
  grep -q "^status 0x" <<<"$out" || fail "no status: $out"
  # The utility (KbxVqUtl, a printing program too) finds its resource library where a driver install puts it.
  [ -f "$KBX_ROOT/C/Windows/System32/spool/drivers/x64/3/libKbxVqRes2.so" ] ||
    fail "the utility's resource library is not in the root's driver folder"
  grep -qF "on $expected " <<<"$out" || fail "the emulator is not on the next free print port ($expected): $out"
  status_port=$(sed -n 's/^status=//p' "$KBX_ROOT/Emulator/ready")
  [ "$status_port" != 26100 ] || fail "the status port was taken"
  grep -qx "StatusPortNumber=$status_port" "$KBX_ROOT/Spooler/Ports.ini" || fail "the port record names no status port"
  write_label "$tmp/label.prn"
  out=$(bounded "$src/run.sh" kbxsdk --printer "Kabrix Emulator" send "$tmp/label.prn") || fail "the send failed: $out"
  # The picture is written when the emulator has the whole label; the count only guards against a hang.
  for i in $(seq 600); do ls "$KBX_ROOT/Emulator/Labels/"*.png >/dev/null 2>&1 && break; sleep 0.1; done
  ls "$KBX_ROOT/Emulator/Labels/"*.png >/dev/null 2>&1 || fail "no label picture: $(ls "$KBX_ROOT/Emulator/Labels")"
  # The private service ended with the program; the emulator, the printer, runs on.
  pid=$(tr -dc '0-9' 2>/dev/null <"$KBX_ROOT/Run/KbxVqSrv/KbxVqSrv.pid")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && fail "the service still runs"
  kill -0 "$(cat "$KBX_ROOT/Emulator/emulator.pid")" 2>/dev/null || fail "the emulator stopped"
  # With the printer switched off, a status read through the service fails instead of reporting a status.
  kill "$(cat "$KBX_ROOT/Emulator/emulator.pid")"
  "$built/bin/KbxVqSrv" >/dev/null 2>&1 &
  service=$!
  for i in $(seq 1200); do
    [ -S "$KBX_ROOT/Run/kbxvq/dnl2s_sdk_root" ] && break
    kill -0 $service 2>/dev/null || fail "the service ended at its start"
    sleep 0.05
  done
  out=$("$built/bin/kbxsdk" --printer "Kabrix Emulator" --timeout 3000 status 2>&1) &&
    { kill $service; fail "a status was reported without a printer: $out"; }
  kill $service
  grep -q "error 1167" <<<"$out" || fail "not reported as an unreachable printer: $out"
  ;;
RunBesideOtherRoots)
  # A build folder whose programs are the real ones but for the label rendering service, which another root
  # runs (a long-lived stand-in of the same build, the last one listed, so that a failing look at it would
  # decide): run.sh prints for its own root all the same, ends every program with a message, leaves nothing
  # of its own running and the other root's service as it was.
  mkdir -p "$tmp/fake/bin" "$tmp/other"
  for f in kbxemulator KbxVqSrv kbxprinter kbxsdk; do ln -s "$built/bin/$f" "$tmp/fake/bin/$f"; done
  cp "$(command -v sleep)" "$tmp/fake/bin/KbxVqKxm"
  printf '#!/bin/sh\necho $$ >"%s/started"\nexec sleep 60\n' "$tmp" >"$tmp/fake/bin/kbxreceipt"
  chmod +x "$tmp/fake/bin/kbxreceipt"
  export KBX_ROOT=$tmp/root KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/fake"
  KBX_ROOT=$tmp/other "$tmp/fake/bin/KbxVqKxm" 120 &
  other=$!
  stop_all() {
    kill $other 2>/dev/null
    [ -f "$KBX_ROOT/Emulator/emulator.pid" ] && kill "$(cat "$KBX_ROOT/Emulator/emulator.pid")" 2>/dev/null
  }
  trap 'stop_all; rm -rf "$tmp"' EXIT
  for i in $(seq 100); do [ "$(cat /proc/$other/comm 2>/dev/null)" = KbxVqKxm ] && break; sleep 0.05; done
  [ "$(cat /proc/$other/comm 2>/dev/null)" = KbxVqKxm ] || fail "the other root's label service did not start"
  # Nothing the run of a root started is left: its service, its label watch (tail) or the watch's grep.
  left_of_root() {
    local pid
    for pid in $(pgrep -f "$KBX_ROOT" 2>/dev/null); do
      [ "$pid" = "$(cat "$KBX_ROOT/Emulator/emulator.pid" 2>/dev/null)" ] || echo "$pid $(tr '\0' ' ' </proc/$pid/cmdline 2>/dev/null)"
    done
    local service
    service=$(tr -dc '0-9' 2>/dev/null <"$KBX_ROOT/Run/KbxVqSrv/KbxVqSrv.pid")
    [ -n "$service" ] && kill -0 "$service" 2>/dev/null && echo "$service (the SDK service)"
    return 0
  }
  # run.sh's output goes to a file: a process it leaves behind with its output must not hold the test.
  runsh() {
    local rc=0
    bounded "$src/run.sh" "$@" >"$tmp/out.txt" 2>&1 || rc=$?
    out=$(cat "$tmp/out.txt")
    return $rc
  }
  # The help of a printing program sets up no printer.
  runsh kbxsdk --help || fail "kbxsdk --help failed: $out"
  [ -e "$KBX_ROOT/Spooler/Printers.ini" ] && fail "--help set up the emulator printer"
  runsh kbxsdk --printer "Kabrix Emulator" status || fail "the status read failed: $out"
  grep -q "^status 0x" <<<"$out" || fail "no status: $out"
  left=$(left_of_root)
  [ -z "$left" ] || fail "left running after the program ended: $left"
  kill -0 $other 2>/dev/null || fail "the other root's label service was stopped"
  # A program that fails: its own message, nothing left behind.
  runsh kbxsdk --printer "No such printer" status && fail "a missing printer gave success"
  [ -n "$out" ] || fail "a failing program ended without a message"
  left=$(left_of_root)
  [ -z "$left" ] || fail "left running after the program failed: $left"
  # run.sh itself killed (no trap of its own runs): its service and its watch end with it.
  "$src/run.sh" kbxreceipt >/dev/null 2>&1 &
  runner=$!
  for i in $(seq 1200); do [ -s "$tmp/started" ] && break; kill -0 $runner 2>/dev/null || break; sleep 0.05; done
  [ -s "$tmp/started" ] || fail "the program did not start through run.sh"
  service=$(tr -dc '0-9' 2>/dev/null <"$KBX_ROOT/Run/KbxVqSrv/KbxVqSrv.pid")
  [ -n "$service" ] || fail "no SDK service was started"
  kill -KILL $runner
  wait $runner 2>/dev/null
  kill "$(cat "$tmp/started")" 2>/dev/null
  watch_running() { pgrep -f "$KBX_ROOT/Emulator/emulator.log" >/dev/null; }
  # The guards notice the end within a second; the count only guards against a hang.
  for i in $(seq 200); do
    kill -0 "$service" 2>/dev/null || watch_running || break
    sleep 0.05
  done
  kill -0 "$service" 2>/dev/null && fail "the SDK service outlived a killed run.sh"
  watch_running && fail "the label watch outlived a killed run.sh"
  kill -0 $other 2>/dev/null || fail "the other root's label service was stopped"
  ;;
RunsAtOnceShareOneEmulator)
  # Several runs started at once on a fresh root: one emulator runs for the root, every run's printer is on it,
  # every run reads the status through the one SDK service they share, and the last one out stops it.
  export KBX_ROOT=$tmp/root KBX_NO_BUILD=1 KBX_BUILD_DIR="$built"
  emulators() { pgrep -f -- "--out $KBX_ROOT/Emulator/Labels" 2>/dev/null || true; }
  trap 'for p in $(emulators); do kill "$p"; done; rm -rf "$tmp"' EXIT
  runs=()
  for i in 1 2 3 4; do
    bounded "$src/run.sh" kbxsdk --printer "Kabrix Emulator" status >"$tmp/run$i.txt" 2>&1 &
    runs+=($!)
  done
  for i in 1 2 3 4; do wait "${runs[$((i - 1))]}"; done
  running=$(emulators | wc -l)
  [ "$running" = 1 ] || fail "$running emulators run for one root: $(emulators | tr '\n' ' ')"
  [ "$(emulators)" = "$(cat "$KBX_ROOT/Emulator/emulator.pid")" ] || fail "the running emulator is not the recorded one"
  place="on $(cat "$KBX_ROOT/Emulator/address"):$(sed -n 's/^print=//p' "$KBX_ROOT/Emulator/ready") "
  for i in 1 2 3 4; do
    grep -qF "prints to the emulator $place" "$tmp/run$i.txt" || fail "run $i's printer is elsewhere: $(cat "$tmp/run$i.txt")"
    grep -q "^status 0x" "$tmp/run$i.txt" || fail "run $i read no status: $(cat "$tmp/run$i.txt")"
  done
  service_runs && fail "the service outlived the last run"
  ;;
RunsOnOneRootShareTheService)
  # Runs of one root share its SDK service: a run that ends while another still uses the service leaves it
  # running, the last one out stops it, and a run killed outright (SIGKILL) is not counted any more.
  mkdir -p "$tmp/fake/bin"
  for f in kbxemulator KbxVqSrv kbxprinter kbxsdk; do ln -s "$built/bin/$f" "$tmp/fake/bin/$f"; done
  write_label "$tmp/label.prn"
  # kbxreceipt here waits for its go (a file), then reads the status and sends a label through the service.
  cat >"$tmp/fake/bin/kbxreceipt" <<EOF
#!/bin/sh
echo \$\$ >"$tmp/started-\$RUN_TAG"
i=0
while [ ! -e "$tmp/go-\$RUN_TAG" ]; do
  i=\$((i + 1))
  [ \$i -le 2400 ] || exit 3
  sleep 0.05
done
"$tmp/fake/bin/kbxsdk" --printer "Kabrix Emulator" status &&
  "$tmp/fake/bin/kbxsdk" --printer "Kabrix Emulator" send "$tmp/label.prn"
EOF
  chmod +x "$tmp/fake/bin/kbxreceipt"
  export KBX_ROOT=$tmp/root KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/fake"
  stop_all() {
    local f
    for f in "$tmp"/started-*; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
    [ -f "$KBX_ROOT/Emulator/emulator.pid" ] && kill "$(cat "$KBX_ROOT/Emulator/emulator.pid")" 2>/dev/null
  }
  trap 'stop_all; rm -rf "$tmp"' EXIT
  # start_run TAG: run.sh kbxreceipt in the background (its pid in run_pid) until its program is started; the
  # program ends on its own within 120 s.
  start_run() {
    RUN_TAG=$1 "$src/run.sh" kbxreceipt >"$tmp/run-$1.txt" 2>&1 &
    run_pid=$!
    until_true 2400 test -s "$tmp/started-$1" || fail "run $1's program did not start: $(cat "$tmp/run-$1.txt")"
  }
  # b starts the service; a run that found it running ends, then b itself, while e still has to use it.
  start_run b
  b=$run_pid
  out=$(bounded "$src/run.sh" kbxsdk --printer "Kabrix Emulator" status) || fail "the status read failed: $out"
  grep -q "^status 0x" <<<"$out" || fail "no status: $out"
  service_runs || fail "a run's end stopped the service other runs still use"
  start_run e
  e=$run_pid
  touch "$tmp/go-b"
  wait $b || fail "the first run failed: $(cat "$tmp/run-b.txt")"
  service_runs || fail "the end of the run that started the service stopped it while another run still uses it"
  touch "$tmp/go-e"
  wait $e || fail "the other run failed after the first ended: $(cat "$tmp/run-e.txt")"
  grep -q "^status 0x" "$tmp/run-e.txt" || fail "the other run read no status: $(cat "$tmp/run-e.txt")"
  until_true 600 eval '[ "$(ls "$KBX_ROOT/Emulator/Labels/"*.png 2>/dev/null | wc -l)" = 2 ]' ||
    fail "the two runs' labels did not arrive: $(ls "$KBX_ROOT/Emulator/Labels")"
  service_runs && fail "the last run's end left the service running"
  # Two runs killed outright: the first one's end leaves the service to the other, the second's stops it.
  start_run c
  c=$run_pid
  start_run d
  d=$run_pid
  service_runs || fail "no service runs for the two runs"
  # The killed run's guard: the shell below it that waits on the run with tail.
  guard_of() {
    local p
    for p in $(pgrep -P "$1" -x bash); do pgrep -P "$p" -x tail >/dev/null && echo "$p"; done
    return 0
  }
  until_true 200 test -n "$(guard_of $c)" || fail "the run has no guard"
  guard=$(guard_of $c)
  kill -KILL $c
  wait $c 2>/dev/null
  until_true 400 eval '! kill -0 $guard 2>/dev/null || grep -qs "^State:.*Z" /proc/$guard/status' ||
    fail "the killed run's guard did not end"
  service_runs || fail "a killed run's end stopped the service another run uses"
  kill -KILL $d
  wait $d 2>/dev/null
  until_true 400 eval '! service_runs' || fail "the service outlived the last run, killed"
  until_true 400 eval '! pgrep -f "$KBX_ROOT/Emulator/emulator.log" >/dev/null' || fail "a killed run's label watch is left"
  # The killed runs are not counted: a run after them stops the service at its end.
  out=$(bounded "$src/run.sh" kbxsdk --printer "Kabrix Emulator" status) || fail "the status read failed: $out"
  service_runs && fail "a run after killed ones left the service running"
  ;;
RunCupsSharedOnOneRoot)
  # Two --cups runs of one root share its cupsd: the one that ends first leaves it to the other, whose queue
  # still answers on the same server, and ends at once though a job is still queued (held here); the last one
  # out waits for the queue, says what it waits for, and stops cupsd.
  chmod 755 "$tmp" # cupsd started by root runs its filters as lp, who must enter the root
  export KBX_ROOT=$tmp/root KBX_NO_BUILD=1 KBX_BUILD_DIR="$built"
  cupsd_pid() { cat "$KBX_ROOT/Run/run.sh/cupsd" 2>/dev/null; }
  stop_all() {
    [ -n "$(cupsd_pid)" ] && kill "$(cupsd_pid)" 2>/dev/null
    [ -f "$KBX_ROOT/Emulator/emulator.pid" ] && kill "$(cat "$KBX_ROOT/Emulator/emulator.pid")" 2>/dev/null
  }
  trap 'stop_all; rm -rf "$tmp"' EXIT
  timeout -k 5 120 "$src/run.sh" --cups sh -c "touch '$tmp/started'; i=0
    until [ -e '$tmp/go' ]; do i=\$((i + 1)); [ \$i -le 1200 ] || exit 3; sleep 0.05; done
    echo \"server \$CUPS_SERVER\"; lpstat -r" >"$tmp/first.txt" 2>&1 &
  first=$!
  until_true 2400 test -e "$tmp/started" || fail "the first run did not start its command: $(cat "$tmp/first.txt")"
  printf '%%PDF-1.4\n%%%%EOF\n' >"$tmp/held.pdf"
  timeout -k 5 120 "$src/run.sh" --cups sh -c "lp -H hold '$tmp/held.pdf' && lpstat -r" >"$tmp/second.txt" 2>&1 &
  second=$!
  until_true 600 eval '! kill -0 $second 2>/dev/null' ||
    fail "the second run did not end within 30 s of its command, its job held: $(cat "$tmp/second.txt")"
  wait $second || fail "the second run failed: $(cat "$tmp/second.txt")"
  out=$(cat "$tmp/second.txt")
  grep -q "^scheduler is running" <<<"$out" || fail "the second run's cupsd does not answer: $out"
  grep -q "waiting for" <<<"$out" && fail "the second run waited for the queue: $out"
  server=$(sed -n 's/.*CUPS_SERVER=\([^,]*\),.*/\1/p' <<<"$out")
  grep -qF "CUPS_SERVER=$server," "$tmp/first.txt" || fail "the runs have two cupsd: $out / $(cat "$tmp/first.txt")"
  pid=$(cupsd_pid)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || fail "the second run's end stopped the cupsd the first still uses"
  [ -n "$(CUPS_SERVER=$server lpstat -o)" ] || fail "the second run's held job is gone"
  touch "$tmp/go"
  until_true 600 grep -q "^run.sh: waiting for 1 queued job before stopping the private CUPS server" "$tmp/first.txt" ||
    fail "the last run did not say what it waits for: $(cat "$tmp/first.txt")"
  kill -0 "$pid" 2>/dev/null || fail "the last run stopped cupsd with a job queued"
  CUPS_SERVER=$server cancel -a || fail "the held job could not be cancelled"
  wait $first || fail "the first run failed after the second ended: $(cat "$tmp/first.txt")"
  grep -q "^scheduler is running" "$tmp/first.txt" || fail "the first run's cupsd stopped: $(cat "$tmp/first.txt")"
  [ "$(grep -c "waiting for" "$tmp/first.txt")" = 1 ] || fail "the wait was not told once: $(cat "$tmp/first.txt")"
  until_true 200 eval '! kill -0 $pid 2>/dev/null || grep -qs "^State:.*Z" /proc/$pid/status' ||
    fail "cupsd outlived the last run"
  ;;
RunCupsSaysWhenCupsCannotEnterTheRoot)
  # As root, cupsd runs the filter and the back-end as lp: a root lp cannot enter (here under the case's own
  # folder, which only its owner may enter) is refused at the start with a word why, where every job failed.
  [ "$(id -u)" = 0 ] && getent passwd lp >/dev/null || { echo "ok ($case_name: not root)"; exit 0; }
  chmod 700 "$tmp"
  export KBX_ROOT=$tmp/root KBX_NO_BUILD=1 KBX_BUILD_DIR="$built"
  trap '[ -f "$KBX_ROOT/Run/run.sh/cupsd" ] && kill "$(cat "$KBX_ROOT/Run/run.sh/cupsd")" 2>/dev/null
    [ -f "$KBX_ROOT/Emulator/emulator.pid" ] && kill "$(cat "$KBX_ROOT/Emulator/emulator.pid")" 2>/dev/null
    rm -rf "$tmp"' EXIT
  out=$(bounded "$src/run.sh" --cups true) && fail "it started with a root lp cannot enter: $out"
  grep -q "the user lp, which cannot enter $KBX_ROOT" <<<"$out" || fail "no word why: $out"
  [ -f "$KBX_ROOT/Run/run.sh/cupsd" ] && fail "a cupsd was started: $out"
  # A root lp can enter prints as before.
  chmod 755 "$tmp"
  out=$(bounded "$src/run.sh" --cups true) || fail "it failed with a root lp can enter: $out"
  ;;
TestFailsWithoutTests)
  mkdir -p "$tmp/build"
  echo 'add_test(only_test "/bin/true")' >"$tmp/build/CTestTestfile.cmake"
  KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/test.sh" -R only_test >/dev/null 2>&1 ||
    fail "a matching test did not pass"
  KBX_NO_BUILD=1 KBX_BUILD_DIR="$tmp/build" "$src/test.sh" -R no_such_test >/dev/null 2>&1 &&
    fail "a filter that matches no test passed"
  ;;
PackagesReachAptThroughSudo)
  # Fake system tools: every package is missing; id, sudo and apt-get record what they were asked.
  mkdir -p "$tmp/bin"
  for t in grep dirname env; do
    ln -s "$(command -v "$t")" "$tmp/bin/$t"
  done
  printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/dpkg-query"
  printf '#!/bin/sh\necho "${FAKE_UID}"\n' >"$tmp/bin/id"
  printf '#!/bin/sh\necho "$*" >>"%s/sudo.log"\n' "$tmp" >"$tmp/bin/sudo"
  printf '#!/bin/sh\necho "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"%s/apt.log"\n' "$tmp" >"$tmp/bin/apt-get"
  chmod +x "$tmp/bin/"*
  bash=$(command -v bash)

  # A user without sudo: the packages are named, nothing is run, the exit is non-zero.
  mkdir -p "$tmp/nosudo"
  for t in grep dirname env dpkg-query id apt-get; do
    ln -s "$tmp/bin/$t" "$tmp/nosudo/$t"
  done
  err=$(FAKE_UID=1000 PATH="$tmp/nosudo" "$bash" "$src/cmake/packages.sh" 2>&1 >/dev/null) &&
    fail "it passed without root or sudo"
  grep -q "missing: .*zlib1g-dev" <<<"$err" || fail "the missing packages are not named: $err"
  grep -q "apt-get update && apt-get install" <<<"$err" || fail "no install command: $err"
  [ -e "$tmp/apt.log" ] && fail "apt-get ran without root"

  # A user with sudo: apt-get runs through sudo with the non-interactive setting on its command line.
  FAKE_UID=1000 PATH="$tmp/bin" "$bash" "$src/cmake/packages.sh" >/dev/null || fail "it failed with sudo"
  grep -q "^env DEBIAN_FRONTEND=noninteractive apt-get install -y .*zlib1g-dev" "$tmp/sudo.log" ||
    fail "sudo got: $(cat "$tmp/sudo.log")"

  # Root: apt-get itself, with the setting in its environment.
  FAKE_UID=0 PATH="$tmp/bin" "$bash" "$src/cmake/packages.sh" >/dev/null || fail "it failed as root"
  grep -q "^DEBIAN_FRONTEND=noninteractive install -y" "$tmp/apt.log" || fail "apt-get got: $(cat "$tmp/apt.log")"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "ok ($case_name)"
