#!/usr/bin/env bash
# Runs one session inside the network namespace chosen by run.sh: server in the background, client
# in the foreground. Usage: scripts/run-session.sh BUILD_DIR [client arguments...]
set -euo pipefail
build=$1; shift
ports=$(mktemp)
"$build/peer/mirelo-peer" --bot --print-ports >"$ports" 2>"$build/mirelo-peer.log" &
peer=$!
trap 'kill "$peer" 2>/dev/null; wait "$peer" 2>/dev/null || true; rm -f "$ports"' EXIT
# The client connects at once: wait until the server says it is listening.
for _ in $(seq 100); do
  [ -s "$ports" ] && break
  kill -0 "$peer" 2>/dev/null || { echo "mirelo-peer did not start:" >&2; cat "$build/mirelo-peer.log" >&2; exit 1; }
  sleep 0.05
done
status=0
"$build/app/mirelo" "$@" || status=$?
exit $status
