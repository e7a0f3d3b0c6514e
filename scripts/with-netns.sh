#!/bin/sh
# Runs a command where it may bind the protocol's ports (700, 701) and 127.0.0.2:
# directly as root, otherwise inside a private user and network namespace with lo up.
#   scripts/with-netns.sh build/peer/mirelo-peer --bot
set -eu
if [ "$#" -eq 0 ]; then
    echo "usage: $0 command [args...]" >&2
    exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
    exec "$@"
fi
exec unshare -rn sh -c 'ip link set lo up && exec "$@"' with-netns "$@"
