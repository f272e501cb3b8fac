#!/usr/bin/env bash
# IsolatedTestTest.sh LAUNCHER: the launcher every test runs under gives the test a network of its own, ends
# what the test left running (also a program in a session of its own, and also when the launcher itself is
# killed, as ctest kills a test at its time limit) and ends as the test ended.
set -uo pipefail
launcher=$1
tmp=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -f "$tmp/left.pid" ] && kill -9 "$(cat "$tmp/left.pid")" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Until FILE has content or the process PID ends; the bound only guards against a hang.
wait_for_file() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null && break
    sleep 0.1
  done
  [ -s "$1" ]
}

# Whether process PID has ended (it is not a child of this shell, so it cannot linger as a zombie here).
ended_within() {
  for _ in $(seq "$(($2 * 10))"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# The exit code, and a signal, are the test's own.
"$launcher" sh -c 'exit 3'
[ $? = 3 ] || fail "the exit code 3 was not passed on"
"$launcher" sh -c 'kill -TERM $$'
[ $? = $((128 + 15)) ] || fail "a test ended by SIGTERM did not end the launcher by it"
"$launcher" /nonexistent/program 2>/dev/null
[ $? = 127 ] || fail "a program that cannot run did not give 127"

# A program left running in a session of its own (as run.sh starts its emulator) ends with the test.
"$launcher" sh -c "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo \$! >'$tmp/left.pid'" 2>"$tmp/report"
left=$(cat "$tmp/left.pid")
ended_within "$left" 10 || fail "the process the test left runs on"
grep -q "left 1 process" "$tmp/report" || fail "what was left is not named: $(cat "$tmp/report")"

# The launcher killed (SIGKILL, no clean-up of its own): the test and what it started end too.
rm -f "$tmp/left.pid"
"$launcher" sh -c "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo \$! >'$tmp/left.pid'; exec sleep 300" &
launched=$!
wait_for_file "$tmp/left.pid" "$launched" || fail "the test did not start"
kill -9 "$launched"
wait "$launched" 2>/dev/null
ended_within "$(cat "$tmp/left.pid")" 10 || fail "a program of a killed test runs on"

# The launcher's whole process group killed (as timeout(1) ends a command): the same.
rm -f "$tmp/left.pid"
timeout -s KILL 5 "$launcher" sh -c "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo \$! >'$tmp/left.pid'; exec sleep 300"
wait_for_file "$tmp/left.pid" || fail "the test did not start"
ended_within "$(cat "$tmp/left.pid")" 10 || fail "a program of a test whose process group was killed runs on"

# A network of its own: the printer ports are free inside while another program holds them outside. Where
# the machine allows no namespace (no root, no user namespaces) the launcher shares the network; that is said
# and the rest still holds.
if ! "$launcher" python3 -c 'import os, sys; sys.exit(0 if os.readlink("/proc/self/ns/net") != sys.argv[1] else 1)' \
  "$(readlink /proc/self/ns/net)"; then
  echo "the machine gives no private network: not checked"
  exit 0
fi
python3 - "$tmp/held" <<'PY' &
import socket, sys, time
held = []
for port in (9100, 26100):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        s.listen()
        held.append(s)
    except OSError:
        pass  # held by another program already: as good
open(sys.argv[1], "w").write("ok")
time.sleep(60)
PY
holder=$!
wait_for_file "$tmp/held" "$holder" || fail "the ports could not be held"
"$launcher" python3 -c '
import socket
for host in ("127.0.0.1", "127.0.0.2"):
    for port in (9100, 26100):
        s = socket.socket()
        s.bind((host, port))
        s.listen()
' || fail "the printer ports are not free inside"
echo ok
