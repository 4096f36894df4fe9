#!/usr/bin/env bash
# Builds the Debian package from this build tree, unpacks it into a fresh
# root and uses the programs from there as a user would: the converter on
# the example list, the relay serving a client, the viewer showing the
# relay's position; the menu entries must validate.
#   package_test.sh BUILD_DIR EXAMPLES_DIR
# Exits 77 (skipped) with a message when the packaging tools are missing.
set -u
build=$1
examples=$2
. "$(dirname "$0")/../relay/tests/e2e/relay_ports.sh"
. "$(dirname "$0")/../relay/tests/e2e/script_helpers.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate socat systemd-analyze lintian; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.out" 2>&1) || fail "cpack"
deb=$(ls "$work"/package/karvex_*.deb) || fail "no package"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in *libqt6core6*) ;; *) fail "Qt runtime not among the dependencies" ;; esac
case "$depends" in *-dev*) fail "a -dev package among the dependencies" ;; esac
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q conffiles || fail "no conffiles"
# Debian's own checker: an error is a package a distribution would refuse.
lintian --no-cfg --fail-on error "$deb" >"$work/lintian.out" 2>&1 ||
  fail "lintian: $(grep -c '^E:' "$work/lintian.out") errors"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"
for file in usr/bin/daviderez usr/bin/fixrelay usr/lib/karvex/fixrelay_window.so \
            usr/bin/fixview usr/bin/gps_probe \
            etc/karvex/monitor.ini usr/share/doc/karvex/monitor.ini usr/share/doc/karvex/copyright \
            usr/lib/systemd/system/fixrelay.service usr/share/man/man1/fixrelay.1.gz \
            usr/share/icons/hicolor/scalable/apps/fixview.svg \
            usr/share/icons/hicolor/48x48/apps/karvex.png; do
  [ -e "$root/$file" ] || fail "$file missing from the package"
done
for page in "$root"/usr/share/man/man1/*; do
  case $page in *.1.gz) gzip -t "$page" || fail "$page: not gzip" ;; *) fail "$page: not compressed" ;; esac
done
[ "$(ls "$root"/usr/share/man/man1 | wc -l)" -eq 4 ] || fail "not four manual pages"

# The copyright file in Debian's machine-readable form, with the bundled
# captures' licence word for word as their COPYING gives it.
copyright=$root/usr/share/doc/karvex/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable form"
grep -qx 'Files: relay/tests/data/\*' "$copyright" || fail "copyright names no captures"
captures_licence=$(sed -n '/^Redistribution/,$p' "$(dirname "$0")/../relay/tests/data/COPYING")
licence_paragraph=$(awk 'BEGIN { RS = "" } /^License: BSD-2-Clause\n/' "$copyright")
[ "$(printf '%s\n' "$licence_paragraph" | sed '1d; s/^ //; s/^\.$//')" = "$captures_licence" ] || fail "copyright's BSD-2-Clause text differs from relay/tests/data/COPYING"

version=$(dpkg-deb -f "$deb" Version)
[ "$(zcat "$root/usr/share/doc/karvex/changelog.Debian.gz" | sed -n '1s/^karvex (\([^)]*\)).*/\1/p')" = "$version" ] ||
  fail "packaging/debian/changelog's first entry is not version $version"

# The service unit: hardened (systemd's exposure rating at most 4.0), and
# still able to open a serial device through dialout and to listen on TCP.
unit=$root/usr/lib/systemd/system/fixrelay.service
systemd-analyze security --offline=true --threshold=40 "$unit" >"$work/security.out" 2>&1 ||
  fail "the unit's exposure is above 4.0: $(grep Overall "$work/security.out")"
for setting in SupplementaryGroups=dialout DevicePolicy=closed 'DeviceAllow=char-ttyUSB rw' \
               'DeviceAllow=char-ttyACM rw' 'DeviceAllow=char-ttyS rw' CapabilityBoundingSet= \
               'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' SystemCallFilter=@system-service; do
  grep -qx -- "$setting" "$unit" || fail "the unit lacks $setting"
done
! grep -qE '^(PrivateNetwork|PrivateDevices)=yes' "$unit" || fail "the unit cuts off the network or the receiver"

desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entries"
[ "$(ls "$root"/usr/share/applications/*.desktop | wc -l)" -eq 3 ] || fail "not three desktop entries"

# The converter on the example list.
mkdir "$work/convert" && cp "$examples"/* "$work/convert/"
(cd "$work/convert" && "$root/usr/bin/daviderez" sites >"$work/sites.out" 2>&1) || fail "daviderez sites"
grep -q "objects converted" "$work/sites.out" || fail "daviderez sites printed no count"
[ -s "$work/convert/viagovl.ovl" ] || fail "no overlay written"

# The relay in simulation mode with the packaged settings on a free port,
# and the viewer's print mode against it.
sed 's/^ipport=.*/ipport=0/; s/^jsonport=.*/jsonport=0/' "$root/etc/karvex/monitor.ini" >"$work/monitor.ini"
"$root/usr/bin/fixrelay" --headless -s --config "$work/monitor.ini" 2>"$work/relay.err" &
pids+=($!)
port=
for _ in $(seq 100); do
  port=$(relay_port "$work/relay.err")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "relay did not start"
timeout 5 socat -u TCP:127.0.0.1:"$port" - >"$work/client.out"
grep -q $'^290 [0-9]\\{6\\} E9,99363 N53,55034 0 8\r$' "$work/client.out" || fail "relay sent no position"
printf '[monitor]\nusegps_addr=127.0.0.1\nusegps_port=%s\n' "$port" >"$work/viewer.ini"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 \
  timeout 6 "$root/usr/bin/fixview" --print --config "$work/viewer.ini" >"$work/viewer.out" 2>"$work/viewer.err"
grep -q 'connected' "$work/viewer.out" && grep -q '53' "$work/viewer.out" || fail "viewer showed no position"
echo "ok: $(du -k "$deb" | cut -f1) KiB"
