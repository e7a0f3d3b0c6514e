#!/usr/bin/env bash
# Format and lint gate: fails on any difference from .clang-format in a tracked C++ file, and on
# any clang-tidy warning (.clang-tidy) in the program's and the local server's sources.
# Usage: scripts/lint.sh BUILD_DIR   (a configured tree; its compile_commands.json is used)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/lint.sh BUILD_DIR}
cd "$root"

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
echo "clang-format: ${#cxx[@]} files"
clang-format --dry-run -Werror "${cxx[@]}"

mapfile -t sources < <(git ls-files '*.cpp' | grep -E '^(app|ui|search|chat|net|framework|res|peer|testcontrol)/')
echo "clang-tidy: ${#sources[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One process per file, all cores; --warnings-as-errors makes any finding fail that file.
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' >"$log" 2>&1; then
  grep -E 'warning:|error:' "$log" | sort -u >&2 || cat "$log" >&2
  echo "clang-tidy found problems" >&2
  exit 1
fi
echo "format and lint clean"
