#!/bin/sh
# Starts mirelo-peer on the protocol's addresses (127.0.0.1:700/701, relay 127.0.0.2:701) with the
# partner bot, as a user would try the client alone. Extra arguments go to mirelo-peer.
#   scripts/peer.sh [build-dir] [mirelo-peer options...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
if [ "$#" -gt 0 ] && [ -d "$1" ]; then
    build=$1
    shift
fi
peer=$build/peer/mirelo-peer
[ -x "$peer" ] || peer=$(command -v mirelo-peer || true)
if [ -z "$peer" ] || [ ! -x "$peer" ]; then
    echo "mirelo-peer not found (build it or pass the build directory)" >&2
    exit 1
fi
exec "$here/with-netns.sh" "$peer" --bot "$@"
