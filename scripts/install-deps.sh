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
# Another package manager may hold apt's locks (at a fresh machine's first boot, the automatic
# upgrades): wait for it, up to ten minutes. apt-get waits for dpkg's lock when told to, but
# update gives up at once on the lock of the package lists, so that one is retried here.
wait_s=600
deadline=$((SECONDS + wait_s))
until out=$($sudo apt-get -o DPkg::Lock::Timeout=$wait_s update -q 2>&1); do
  if grep -q 'Could not get lock' <<<"$out" && [ $SECONDS -lt $deadline ]; then
    echo "Another package manager holds apt's lock; waiting (until $wait_s s have passed)"
    sleep 5
    continue
  fi
  echo "$out" >&2
  exit 1
done
echo "$out"
left=$((deadline - SECONDS)); [ $left -gt 0 ] || left=1
$sudo apt-get -o DPkg::Lock::Timeout=$left install -y -q --no-install-recommends "${missing[@]}"
