#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks it as a user of the installed suite meets it: every
# installed program and library in place and loading its libraries from the prefix (nothing missing, nothing
# from the build tree), the data, the file type, the desktop entry, the service unit and the pkg-config files
# where they are built, and one installed program run from there; then, as root, the road of
# .ci/check-install-road.sh (installed into a machine of its own, with cupsd, the service and a user).
#   .ci/check-install.sh [BUILD_DIR=build]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
root=$(mktemp -d)
# Installed into a staging folder (DESTDIR) at the configured prefix, as packages are built: CUPS's folders are
# the machine's own (/usr/lib/cups, /usr/share/cups), not the prefix's, and the back-end and filter there reach
# the suite's libraries by their path from CUPS's folder to the configured prefix; this check must not write
# into the machine.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
stage=$(mktemp -d)
tree=$stage$prefix
trap 'rm -rf "$root" "$stage"' EXIT
status=0
fail() {
  echo "install check: $*" >&2
  status=1
}

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")

# A file of the manifest as installed: an absolute folder in the staging folder, a relative one under the prefix.
staged() {
  case "$1" in /*) echo "$stage$1" ;; *) echo "$tree/$1" ;; esac
}

while IFS=$'\t' read -r folder installed built; do
  file=$(staged "$installed")
  if [ ! -f "$file" ]; then
    fail "$installed (of $folder) is not installed"
    continue
  fi
  if ! deps=$(ldd "$file" 2>&1); then
    fail "ldd $installed: $deps"
    continue
  fi
  if grep -q 'not found' <<<"$deps"; then
    fail "$installed: $(grep 'not found' <<<"$deps" | tr -s ' \t' ' ')"
  fi
  if grep -qF "$build" <<<"$deps$(readelf -d "$file")"; then
    fail "$installed still reaches into the build tree"
  fi
done <"$build/kbx-installed.txt"

[ -d "$tree/share/kabrix/Kabrix Didovav/PaperType" ] || fail "the delivered data is not in share/kabrix"
if xmllint --noout "$tree/share/mime/packages/kabrix.xml" &&
  XDG_DATA_DIRS="$tree/share" update-mime-database "$tree/share/mime"; then
  grep -q '^application/x-kabrix-label:.*\*\.kx$' "$tree/share/mime/globs" || fail "*.kx has no file type"
else
  fail "share/mime/packages/kabrix.xml is refused"
fi
for entry in "$tree"/share/applications/*.desktop; do
  [ -e "$entry" ] || continue
  desktop-file-validate "$entry" || fail "$entry is refused"
  grep -q "^Exec=$prefix/bin/" "$entry" || fail "$entry does not start the installed program"
done
for unit in "$tree"/lib/systemd/system/*.service; do
  [ -e "$unit" ] || continue
  grep -q "^ExecStart=\"\\?$prefix/bin/" "$unit" || fail "$unit does not start the installed program"
  if command -v systemd-analyze >/dev/null; then
    # Verified as it will stand, its programs where the staging folder holds them.
    mkdir -p "$root/units"
    sed "s|$prefix/|$tree/|g" "$unit" >"$root/units/$(basename "$unit")"
    systemd-analyze verify "$root/units/$(basename "$unit")" || fail "$unit is refused"
  fi
done
# The service's unit is the one the program writes (-Service writes the same text, as its test checks),
# sandboxed to an exposure of 3.0 or below.
unit="$tree/lib/systemd/system/KbxVqSrv.service"
if [ -e "$unit" ]; then
  "$tree/bin/KbxVqSrv" --unit "$prefix/bin/KbxVqSrv" | cmp -s "$unit" - ||
    fail "the installed unit differs from the one the program writes"
  if command -v systemd-analyze >/dev/null && systemd-analyze security --help 2>/dev/null | grep -q -- --offline; then
    exposure=$(systemd-analyze security --offline=true "$unit" 2>/dev/null | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 3.0) }' || fail "$unit is exposed: ${exposure:-not rated}"
  fi
fi
for pc in "$tree/$libdir"/pkgconfig/*.pc; do
  [ -e "$pc" ] || continue
  name=$(basename "$pc" .pc)
  PKG_CONFIG_PATH="$tree/$libdir/pkgconfig" pkg-config --exists "$name" || fail "pkg-config refuses $name"
  [ -f "$tree/include/kabrix/$name.h" ] || fail "the header of $name is not installed"
done

# The CUPS back-end and filter in CUPS's server folder, where cupsd looks for them.
serverbin=$(sed -n 's/^KBX_CUPS_SERVERBIN:[A-Z]*=//p' "$build/CMakeCache.txt")
serverbin=$(staged "$serverbin")
while IFS=$'\t' read -r folder installed built; do
  case "$folder" in
  driver/backend) want="$serverbin/backend/$(basename "$built")" ;;
  driver/filter) want="$serverbin/filter/$(basename "$built")" ;;
  *) continue ;;
  esac
  [ -x "$want" ] || fail "$(basename "$built") is not in CUPS's folder ($want)"
  "$want" --version >/dev/null || fail "installed $(basename "$built") --version"
done <"$build/kbx-installed.txt"

# The device fonts, each under its face's family, offered monospaced by fontconfig through the installed
# fontconfig file alone.
fontconf=$(staged "$(sed -n 's/^KBX_FONTCONFIG_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")")/60-kbxvq-device-fonts.conf
if [ -f "$fontconf" ]; then
  mkdir -p "$root/fontcache"
  # The file names the fonts' folder under the prefix; staged, they are under the staging folder.
  sed "s|<dir>$prefix/|<dir>$tree/|" "$fontconf" >"$root/device-fonts.conf"
  printf '<?xml version="1.0"?>\n<fontconfig><include>%s</include><cachedir>%s</cachedir></fontconfig>\n' \
    "$root/device-fonts.conf" "$root/fontcache" >"$root/fonts.conf"
  offered=$(FONTCONFIG_FILE="$root/fonts.conf" fc-list : family spacing)
  while IFS=$'\t' read -r face family postscript _; do
    case "$face" in '' | '#'*) continue ;; esac
    [ -n "$(find "$tree" -name "$postscript.ttf")" ] || fail "the device font $postscript.ttf is not installed"
    grep -qxF "$family:spacing=100" <<<"$offered" || fail "fontconfig does not offer the device font \"$family\""
  done <"$top/driver/fonts/DeviceFaces.txt"
else
  fail "the device fonts' fontconfig file is not installed"
fi

# The driver setup program beside its package, reached from bin/ through its link, finding the package there.
if grep -q $'\tlib[^\t]*/Setup/SetupStep2\t' "$build/kbx-installed.txt"; then
  setup_dir=$(dirname "$(grep $'\t[^\t]*/Setup/SetupStep2\t' "$build/kbx-installed.txt" | cut -f2)")
  [ -f "$tree/$setup_dir/Driver/KbxVq.inf" ] || fail "the driver package is not beside SetupStep2"
  [ -f "$tree/$setup_dir/Driver/amd64/libKbxVqLm.so" ] || fail "the package has no language monitor"
  [ "$("$tree/bin/SetupStep2" --version)" = "SetupStep2 $version" ] || fail "bin/SetupStep2 --version"
  mkdir -p "$root/setup"
  KBX_ROOT="$root/setup" "$tree/bin/SetupStep2" /r >/dev/null 2>&1 || fail "installed SetupStep2 /r finds no package"
fi

# One installed program, run from the prefix in a private root.
kbxreg="$tree/bin/kbxreg"
[ "$("$kbxreg" --version)" = "kbxreg $version" ] || fail "installed kbxreg --version"
"$kbxreg" --help >/dev/null || fail "installed kbxreg --help"
KBX_ROOT="$root" "$kbxreg" add 'HKCU\Software\DNL\InstallCheck' /v Value /t REG_DWORD /d 7 /f >/dev/null ||
  fail "installed kbxreg add"
KBX_ROOT="$root" "$kbxreg" query 'HKCU\Software\DNL\InstallCheck' /v Value | grep -q 'REG_DWORD *0x7' ||
  fail "installed kbxreg query"

# The SDK libraries as a loader and a linker meet them: a versioned file, its SONAME, the link for -l.
for lib in KbxVqSdk KbxVqApi; do
  grep -q $'\t'"[^\t]*/lib$lib\.so" "$build/kbx-installed.txt" || continue
  so="$tree/$libdir/lib$lib.so"
  [ -L "$so" ] || fail "lib$lib.so is not the linker's link to the library"
  soname=$(readelf -d "$so" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.1" ] || fail "lib$lib.so's SONAME is \"$soname\", not lib$lib.so.1"
  [ -e "$tree/$libdir/lib$lib.so.1" ] || fail "lib$lib.so.1 is not installed"
done

# The whole road as a system and its users meet it (root only: it makes a machine of its own).
"$top/.ci/check-install-road.sh" "$build" || [ $? -eq 77 ] || fail "the installed suite's road failed"

[ $status -eq 0 ] && echo "install check: $(find "$tree" -type f | wc -l) files installed and checked"
exit $status
