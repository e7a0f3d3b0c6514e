#!/usr/bin/env bash
# Runs one session inside the network namespace chosen by run.sh: server in the background, client
# in the foreground. Usage: scripts/run-session.sh BUILD_DIR
set -euo pipefail
build=$1; shift
"$build/peer/mirelo-peer" --bot 2>"$build/mirelo-peer.log" &
peer=$!
trap 'kill "$peer" 2>/dev/null; wait "$peer" 2>/dev/null || true' EXIT
# The client connects at once; wait until the server is listening.
for _ in $(seq 50); do
  if (exec 3<>/dev/tcp/127.0.0.1/700) 2>/dev/null; then break; fi
  sleep 0.1
done
status=0
"$build/app/mirelo" "$@" || status=$?
exit $status
