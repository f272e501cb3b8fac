#!/usr/bin/env bash
# The installed suite as an administrator and a programmer meet it, on a machine of its own: a mount and
# network namespace where /etc, /usr and /var are overlays over the machine's (their changes kept in a
# temporary folder and gone at the end) and /run and /dev/shm are fresh, so that nothing of the machine
# changes and the suite's fixed ports are free. In it:
#   - `cmake --install` into the system (no DESTDIR), which refreshes the loader's cache;
#   - the system's cupsd as installed, running the suite's back-end as root with umask 077;
#   - a printer (the emulator) in a network namespace of its own behind a veth pair, found by `lpinfo -v`
#     through the discovery broadcast, each device listed once and nothing written by the listing;
#   - a queue made by lpadmin from the installed PPD, a job of an ordinary user through it, the machine's
#     folders every user's to read afterwards;
#   - the service started as its unit starts it (root within the unit's capability bound, umask 0022, no
#     -Service before), then the user's status read by port and by the queue's name, and the C example built
#     with pkg-config and run without LD_LIBRARY_PATH, printing by the queue's name;
#   - `kbxprinter --cups add-printer` finding the driver the install delivered; the device fonts offered.
#   .ci/check-install-road.sh [BUILD_DIR=build]     (exit 77: skipped, with the reason)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)

skip() {
  echo "install road: skipped: $*"
  exit 77
}
if [ -z "${KBX_ROAD_INSIDE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "it needs root (namespaces, cupsd, an ordinary user)"
  for tool in unshare setpriv ip cupsd lpadmin lpinfo lpstat lp useradd cc pkg-config fc-list; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  [ -x "$build/bin/kbxemulator" ] && [ -x "$build/bin/KbxVqSrv" ] || skip "the emulator or the service is not built"
  exec env KBX_ROAD_INSIDE=1 unshare --mount --net --propagation private "$0" "$build"
fi

work=$(mktemp -d)
chmod 0755 "$work" # the user reaches the job's file, the home and the example through it
status=0
fail() {
  echo "install road: $*" >&2
  status=1
}
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Waits (at most 30 s, a guard against hanging) until the command succeeds.
await() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "$what did not come"
  return 1
}

for d in /etc /usr /var; do
  mkdir -p "$work/overlay$d/upper" "$work/overlay$d/work"
  mount -t overlay overlay -o "lowerdir=$d,upperdir=$work/overlay$d/upper,workdir=$work/overlay$d/work" "$d"
done
mount -t tmpfs -o mode=0755 tmpfs /run
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
# A machine the suite was never installed on.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
rm -rf /var/lib/kabrix "$prefix/lib/kabrix" /etc/fonts/conf.d/60-kbxvq-device-fonts.conf
ip link set lo up
ip netns add printer
ip link add kbx0 type veth peer name kbx1
ip link set kbx1 netns printer
ip addr add 10.77.0.1/24 brd + dev kbx0
ip link set kbx0 up
ip -n printer addr add 10.77.0.2/24 brd + dev kbx1
ip -n printer link set kbx1 up
ip -n printer link set lo up

touch "$work/before-install"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "cmake --install into the system failed"
  exit 1
}
# (A build running beside the check writes its own files: those are not the install's.)
written=$(find "$build" -newer "$work/before-install" ! -name install_manifest.txt ! -name '.ninja_*' \
  ! -path '*/CMakeFiles/*' ! -type d -print | head -5)
[ -z "$written" ] || fail "the install wrote into the build folder: $written"
grep -q 'ldconfig' "$work/install.log" || fail "the install did not refresh the loader's cache"
cache=$(ldconfig -p)
grep -q "libKbxVqSdk.so.1 " <<<"$cache" || fail "the loader's cache does not know libKbxVqSdk.so.1"
[ -f /etc/fonts/conf.d/60-kbxvq-device-fonts.conf ] || fail "the fontconfig file is not where fontconfig reads it"

useradd -M -U -d "$work/home" -s /bin/sh kbxuser
mkdir -p "$work/home" "$work/labels"
chown kbxuser: "$work/home"
as_user() {
  HOME="$work/home" setpriv --reuid kbxuser --regid kbxuser --init-groups env -u KBX_ROOT -u LD_LIBRARY_PATH "$@"
}
offered=$(as_user fc-list : family spacing)
if ! grep -qxF 'KbxVq Font A:spacing=100' <<<"$offered"; then
  fail "fontconfig does not offer the device font \"KbxVq Font A\" monospaced"
fi

ip netns exec printer "$build/bin/kbxemulator" --out "$work/labels" --bind 10.77.0.2 --quiet \
  --ready-file "$work/emulator.ready" >"$work/emulator.log" 2>&1 &
pids+=($!)
await "the emulator" test -s "$work/emulator.ready"

mkdir -p /run/cups
cupsd -f >"$work/cupsd.log" 2>&1 &
pids+=($!)
await "cupsd" lpstat -r

# Listing the devices: the emulator through the broadcast, every device once, and no machine state made.
devices=$(lpinfo --include-schemes kbxvq -v 2>&1) || fail "lpinfo -v: $devices"
grep -q '^network kbxvq://10.77.0.2:9100$' <<<"$devices" || fail "lpinfo -v does not find the printer: $devices"
dups=$(awk '{ print $2 }' <<<"$devices" | sed 's/:$//' | sort | uniq -d)
[ -z "$dups" ] || fail "lpinfo -v lists devices twice: $dups"
[ ! -e /var/lib/kabrix ] || fail "listing the devices wrote the machine's state: $(find /var/lib/kabrix | head -5)"

lpadmin -p Kbx -E -v kbxvq://10.77.0.2:9100 -m kabrix/KBX576VQ.ppd || fail "lpadmin with the installed PPD"
labels() { find "$work/labels" -type f | wc -l; }
printf '\033@THROUGH CUPS\n\035VB' >"$work/job.prn"
chmod 0644 "$work/job.prn"
as_user lp -d Kbx -o raw "$work/job.prn" >/dev/null || fail "the user's job"
await "the user's job" sh -c "[ -z \"\$(lpstat -o Kbx)\" ] && [ \"\$(find '$work/labels' -type f | wc -l)\" -gt 0 ]"
# The back-end (root, umask 077) made the machine's records: every user reads them.
for f in /var/lib/kabrix /var/lib/kabrix/Spooler /var/lib/kabrix/Spooler/Ports.ini; do
  [ -e "$f" ] || continue
  mode=$(stat -c %a "$f")
  case "$f" in *.ini) want=644 ;; *) want=755 ;; esac
  [ "$mode" = "$want" ] || fail "$f has mode $mode, not $want"
done
grep -q 'IP_10.77.0.2' /var/lib/kabrix/Spooler/Ports.ini 2>/dev/null || fail "the job recorded no port"

# The service as its unit starts it: its runtime folders made by systemd, root within the unit's bound.
unit=$prefix/lib/systemd/system/KbxVqSrv.service
[ -f "$unit" ] || unit=$(find "$prefix" -name KbxVqSrv.service | head -1)
bound=$(sed -n 's/^CapabilityBoundingSet=//p' "$unit" | tr 'A-Z' 'a-z' | sed 's/cap_/+/g; s/ /,/g')
mkdir -m 0755 -p /run/kbxvq /run/KbxVqSrv
setpriv --bounding-set=-all,"$bound" --inh-caps=-all --no-new-privs \
  sh -c "umask 0022; exec env -u KBX_ROOT '$prefix/bin/KbxVqSrv'" >"$work/service.log" 2>&1 &
pids+=($!)
await "the service" grep -q 'KbxVqSrv: running' "$work/service.log" || cat "$work/service.log" >&2

sdk=$prefix/bin/kbxsdk
out=$(as_user "$sdk" --port IP_10.77.0.2 status 2>&1) || fail "the user's status read by port: $out"
out=$(as_user "$sdk" --printer Kbx status 2>&1) || fail "the user's status read by the queue's name: $out"

# A program of the user's, built against the installed SDK with pkg-config alone, run as installed.
before=$(labels)
if cc -o "$work/kbxreceipt" "$top/examples/kbxreceipt.c" $(pkg-config --cflags --libs KbxVqApi) 2>"$work/cc.log"; then
  chmod 0755 "$work/kbxreceipt"
  out=$(as_user "$work/kbxreceipt" --printer Kbx --qr road 2>&1) || fail "the C program by the queue's name: $out"
  await "the receipt" sh -c "[ \"\$(find '$work/labels' -type f | wc -l)\" -gt $before ]"
else
  fail "the C program does not build with pkg-config: $(cat "$work/cc.log")"
fi

out=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/kbxprinter" --cups add-printer Labels --driver "DNL KBX576VQ" \
  --port IP_10.77.0.2 2>&1) || fail "kbxprinter --cups add-printer with the installed driver: $out"

if [ $status -ne 0 ]; then
  for log in service cupsd emulator; do
    echo "--- $log" >&2
    tail -20 "$work/$log.log" >&2 || true
  done
  tail -30 /var/log/cups/error_log >&2 2>/dev/null || true
else
  echo "install road: installed, printed, read and listed as a system and its user"
fi
exit $status
