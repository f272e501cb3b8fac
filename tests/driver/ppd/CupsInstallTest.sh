#!/usr/bin/env bash
# Installed with the README's command into a staging folder (DESTDIR) at the prefix /usr/local: the filter, the
# back-end and the PPDs land in CUPS's own folders, which do not follow the prefix, the back-end with the mode
# that makes cupsd run it as root; the installed PPD passes cupstestppd; and a private cupsd whose server and
# data folders are the staged tree's lists the model (lpinfo -m) and makes a queue of it (lpadmin -m).
#   CupsInstallTest.sh BUILD_DIR      (exit 77: skipped, CUPS is not installed)
set -euo pipefail
build=$1
for tool in cups-config cupstestppd lpinfo lpadmin lpstat /usr/sbin/cupsd; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
serverbin=$(cups-config --serverbin)
datadir=$(cups-config --datadir)
stage=$(mktemp -d /tmp/kbx-install-XXXXXX)
chmod 755 "$stage"
cupsd_pid=""
cleanup() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  rm -rf "$stage"
}
trap cleanup EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

DESTDIR=$stage cmake --install "$build" --prefix /usr/local >/dev/null
filter=$stage$serverbin/filter/kbxvq-filter
backend=$stage$serverbin/backend/kbxvq
ppd=$stage$datadir/model/kabrix/KBX576VQ.ppd
[ -x "$filter" ] || fail "the filter is not in CUPS's server folder ($serverbin/filter)"
[ -f "$backend" ] || fail "the back-end is not in CUPS's server folder ($serverbin/backend)"
[ "$(stat -c %a "$backend" 2>/dev/null)" = 744 ] || fail "the back-end's mode is not 0744 (cupsd runs it as root)"
[ -f "$ppd" ] || fail "the PPD is not in CUPS's model folder ($datadir/model/kabrix)"
[ ! -e "$stage/usr/local/lib/cups" ] && [ ! -e "$stage/usr/local/share/cups" ] ||
  fail "CUPS's files went under the prefix, where cupsd does not look"
"$filter" --version >/dev/null || fail "the installed filter does not run"
[ $status -eq 0 ] || exit $status
# cupstestppd looks for the PPD's filter under the root it is given.
out=$(cupstestppd -W all -R "$stage" "$ppd" 2>&1) || fail "cupstestppd refuses the installed PPD: $out"

# A private cupsd on the staged folders: the system's own programs and data linked in beside the suite's.
for kind in "$serverbin"/*/; do
  name=$(basename "$kind")
  mkdir -p "$stage$serverbin/$name"
  for program in "$kind"*; do
    [ -e "$stage$serverbin/$name/$(basename "$program")" ] || ln -s "$program" "$stage$serverbin/$name/"
  done
done
for entry in "$datadir"/*; do
  [ -e "$stage$datadir/$(basename "$entry")" ] || ln -s "$entry" "$stage$datadir/"
done
conf=$stage/cupsd
mkdir -p "$conf"/{root,spool,cache,state,tmp,log}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'Listen 127.0.0.1:%s\nLogLevel warn\nDefaultAuthType None\nBrowsing No\nWebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n' \
  "$port" >"$conf/cupsd.conf"
printf 'ServerRoot %s/root\nRequestRoot %s/spool\nCacheDir %s/cache\nStateDir %s/state\nTempDir %s/tmp\nErrorLog %s/log/error_log\nAccessLog %s/log/access_log\nPageLog %s/log/page_log\nServerBin %s\nDataDir %s\n' \
  "$conf" "$conf" "$conf" "$conf" "$conf" "$conf" "$conf" "$conf" "$stage$serverbin" "$stage$datadir" >"$conf/cups-files.conf"
/usr/sbin/cupsd -f -c "$conf/cupsd.conf" -s "$conf/cups-files.conf" >"$conf/log/cupsd.out" 2>&1 &
cupsd_pid=$!
server=127.0.0.1:$port
for _ in $(seq 100); do
  lpstat -h "$server" -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || { cat "$conf/log/cupsd.out" >&2; fail "cupsd did not start"; exit 1; }
  sleep 0.1
done
models=$(lpinfo -h "$server" -m 2>&1) || fail "lpinfo -m: $models"
grep -q '^kabrix/KBX576VQ.ppd ' <<<"$models" || fail "lpinfo -m does not list kabrix/KBX576VQ.ppd"
out=$(lpadmin -h "$server" -p Installed -E -v kbxvq://127.0.0.1:9100 -m kabrix/KBX576VQ.ppd 2>&1) ||
  fail "lpadmin -m kabrix/KBX576VQ.ppd: $out"
lpstat -h "$server" -v Installed 2>&1 | grep -q 'kbxvq://127.0.0.1:9100' || fail "the queue was not made"
[ $status -eq 0 ] && echo "installed where CUPS looks: $serverbin, $datadir/model/kabrix; cupsd lists and uses the PPD"
exit $status
