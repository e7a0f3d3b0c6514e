#!/bin/sh
# Round trip of a chat line through two real clients and mirelo-peer, beside bare loopback figures.
#   bench/e2e/run.sh [build-dir]      (default: build; ROUNDS=N to change the count)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
build=${1:-$root/build}
# The clients are driven through the test-control channel, which only such builds link.
grep -q '^MIRELO_TEST_CONTROL:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null || {
  echo "$build is not a test build: configure it with -DMIRELO_TEST_CONTROL=ON" >&2; exit 2; }
export MIRELO_BIN="$build/app/mirelo" MIRELO_PEER_BIN="$build/peer/mirelo-peer" \
  MIRELO_ECHO_BIN="$build/bench/e2e/bench_e2e_echo"
# The bare Qt client beside the program, where Qt Network was there to build it.
[ -x "$build/bench/e2e/bench_e2e_bare_client" ] && export MIRELO_BARE_BIN="$build/bench/e2e/bench_e2e_bare_client"
exec "$root/scripts/with-netns.sh" python3 "$here/roundtrip.py"
