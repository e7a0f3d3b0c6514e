#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the client need; does nothing when they
# are all present. Usage: scripts/install-deps.sh [run|test|valgrind|bench]
set -euo pipefail

what=${1:-test}
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk
          fonts-dejavu-core iproute2
          libx11-dev libxcb1-dev libxcb-xkb-dev)
if [ "$what" = test ]; then
  packages+=(qt6-base-private-dev clang clang-format clang-tidy libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev python3
             iproute2 util-linux procps vde-switch vde-wirefilter nftables xvfb xauth x11-utils xdotool dbus-daemon dpkg-dev lintian appstream desktop-file-utils)
fi
[ "$what" = valgrind ] && packages=(valgrind)
# The start-up benchmark's peer program and what runs it as an unprivileged user.
[ "$what" = bench ] && packages=(hexchat xvfb x11-utils util-linux passwd)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
