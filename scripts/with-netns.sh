#!/bin/sh
# Runs a command where it may bind the protocol's ports (700, 701) and 127.0.0.2:
# in a private network namespace with lo up (as root directly, otherwise inside a user namespace
# too), so that nothing else on the machine holds those ports; as root without namespaces, directly.
#   scripts/with-netns.sh build/peer/mirelo-peer --bot
# With --as-me a normal user's command runs with that user's own id (not as the user namespace's
# root): the namespace lets any user bind from port 700 up, so the server needs no privilege and a
# client started there has the user's lock folder and files. Tests that set up the namespace's
# network themselves (addresses, filters) need its root and do not pass it.
set -eu
as_me=0
if [ "${1:-}" = --as-me ]; then
    as_me=1
    shift
fi
if [ "$#" -eq 0 ]; then
    echo "usage: $0 [--as-me] command [args...]" >&2
    exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
    if unshare -n true 2>/dev/null; then
        exec unshare -n sh -c 'ip link set lo up && exec "$@"' with-netns "$@"
    fi
    exec "$@"
fi
if [ $as_me -eq 0 ]; then
    exec unshare -rn sh -c 'ip link set lo up && exec "$@"' with-netns "$@"
fi
# A second user namespace inside the first maps the user's id back to itself; the network
# namespace, and the port floor set in it, stay the same.
exec unshare -rn sh -c 'ip link set lo up &&
    echo 700 >/proc/sys/net/ipv4/ip_unprivileged_port_start &&
    gid=$1 && shift &&
    exec unshare -U --map-user="$0" --map-group="$gid" -- "$@"' "$(id -u)" "$(id -g)" "$@"
