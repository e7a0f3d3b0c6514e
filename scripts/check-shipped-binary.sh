#!/usr/bin/env bash
# Fails when a program binary carries any part of the test-control channel, so a test build never
# reaches the package by mistake. Usage: scripts/check-shipped-binary.sh BINARY
# Looked for (case-sensitive):
#   symbols (nm -C; the dynamic table only when the binary is stripped) matching "TestControl"
#     (the channel's classes) or "testcontrol::" (its namespace);
#   the bytes "MIRELO_TEST_CONTROL", "MIRELO_TEST_PAINTS", "MIRELO_TEST_ANSWER_LIMIT_MS" and
#     "MIRELO_REPORT_SHOWN", the variables a test build reads, which stay in a stripped binary too.
# Exit status: 0 clean, 1 test control found, 2 usage or tool error.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BINARY" >&2
  exit 2
fi
bin=$1
[ -f "$bin" ] || { echo "$bin: no such file" >&2; exit 2; }
command -v nm >/dev/null || { echo "nm is missing (binutils)" >&2; exit 2; }

if ! symbols=$(nm -C "$bin" 2>&1); then
  if [[ $symbols == *"no symbols"* ]]; then
    symbols=$(nm -C -D "$bin") || { echo "$bin: nm cannot read it" >&2; exit 2; }
  else
    echo "$symbols" >&2
    exit 2
  fi
fi
texts=""
for name in MIRELO_TEST_CONTROL MIRELO_TEST_PAINTS MIRELO_TEST_ANSWER_LIMIT_MS MIRELO_REPORT_SHOWN; do
  if grep -qaF "$name" "$bin"; then texts+="the text $name"$'\n'; fi
done
matches=$(grep -E 'TestControl|testcontrol::' <<<"$symbols" || true)
if [ -n "$texts" ] || [ -n "$matches" ]; then
  echo "$bin carries test-control symbols:" >&2
  printf '%s' "$texts" >&2
  if [ -n "$matches" ]; then
    echo "$(wc -l <<<"$matches") symbols, the first:" >&2
    head -n 20 <<<"$matches" >&2
  fi
  exit 1
fi
echo "$bin: no test control"
