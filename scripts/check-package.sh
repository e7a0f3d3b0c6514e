#!/usr/bin/env bash
# Builds the Debian package from an already built tree and checks it as Debian's tools do: lintian
# (any error or warning fails; informational tags may stay), desktop-file-validate and
# appstreamcli validate. Usage: scripts/check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

desktop-file-validate "$root/dist/mirelo.desktop"
appstreamcli validate --no-net "$root/dist/org.mirelo.Mirelo.metainfo.xml"

rm -f "$build"/mirelo_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/mirelo_*.deb)
# Packed again a little later, it must come out byte for byte the same (no time of the build in it).
again=$(mktemp -d)
sleep 1
(cd "$build" && cpack -G DEB -B "$again" >"$build/cpack-again.log" 2>&1) || { cat "$build/cpack-again.log"; exit 1; }
cmp "$deb" "$again"/mirelo_*.deb || { echo "the package differs when packed again" >&2; exit 1; }
rm -rf "$again"
# The binary the package ships carries no test machinery, whatever build it came from.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
"$root/scripts/check-shipped-binary.sh" "$unpacked/usr/bin/mirelo"
rm -rf "$unpacked"
echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning --info "$deb"
