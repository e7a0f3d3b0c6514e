#!/bin/sh
# Runs a command where it may bind the protocol's ports (700, 701) and 127.0.0.2:
# in a private network namespace with lo up (as root directly, otherwise inside a user namespace
# too), so that nothing else on the machine holds those ports; as root without namespaces, directly.
#   scripts/with-netns.sh build/peer/mirelo-peer --bot
set -eu
if [ "$#" -eq 0 ]; then
    echo "usage: $0 command [args...]" >&2
    exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
    if unshare -n true 2>/dev/null; then
        exec unshare -n sh -c 'ip link set lo up && exec "$@"' with-netns "$@"
    fi
    exec "$@"
fi
exec unshare -rn sh -c 'ip link set lo up && exec "$@"' with-netns "$@"
