#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain g++ build, a clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
# Also checks format and lint (scripts/lint.sh) and the Debian package (scripts/check-package.sh).
# Options: --valgrind  also run the record and link tests, and one end-to-end session of the
#                      client, under valgrind memcheck
#          --no-fuzz   skip the fuzzing step
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

valgrind=0; fuzz=1
for a in "$@"; do
  case $a in
    --valgrind) valgrind=1 ;;
    --no-fuzz) fuzz=0 ;;
    *) echo "unknown option $a" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh test
[ $valgrind -eq 1 ] && { dpkg -s valgrind >/dev/null 2>&1 || scripts/install-deps.sh valgrind; }

jobs=$(nproc)
# CI has no login session; the client keeps its single-instance lock there.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d); export XDG_RUNTIME_DIR
  own_runtime=1
fi
# Ports 700/701 of the end-to-end tests need root or a private network namespace.
run_ctest() {
  rm -f "$1/figures.txt"
  scripts/with-netns.sh ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"
  # What the fault rows measured (reported, never asserted as timings).
  if [ -s "$1/figures.txt" ]; then echo "== figures of $1"; sort "$1/figures.txt"; fi
}

# Steps that time nothing (lint, the package, the builds) run side by side; the two suites each
# have the machine to themselves. Each step's time is printed at the end.
times=()
timed() {  # timed NAME COMMAND...: runs COMMAND in the foreground
  local name=$1 t0=$SECONDS; shift
  "$@"
  times+=("$(printf '%-34s %4d s' "$name" $((SECONDS - t0)))")
}
logs=$(mktemp -d)
trap 'rm -rf "$logs"; [ -n "${own_runtime:-}" ] && rm -rf "$XDG_RUNTIME_DIR"' EXIT
pids=(); names=()
beside() {  # beside NAME COMMAND...: starts COMMAND in the background, its output in a log
  local name=$1; shift
  ( t0=$SECONDS; rc=0; "$@" >"$logs/$name.log" 2>&1 || rc=$?; echo $((SECONDS - t0)) >"$logs/$name.time"; exit $rc ) &
  pids+=($!); names+=("$name")
}
joined() {  # joined [NAME...]: waits for those steps started beside (all without a name), prints
            # their output, fails if one failed
  local failed=0 i
  for i in "${!pids[@]}"; do
    if [ $# -gt 0 ] && [[ " $* " != *" ${names[$i]} "* ]]; then continue; fi
    if wait "${pids[$i]}"; then echo "== ${names[$i]}: passed"; else echo "== ${names[$i]}: FAILED"; failed=1; fi
    cat "$logs/${names[$i]}.log"
    times+=("$(printf '%-34s %4d s' "${names[$i]} (beside)" "$(cat "$logs/${names[$i]}.time" 2>/dev/null || echo 0)")")
    unset "pids[$i]" "names[$i]"
  done
  [ $failed -eq 0 ] || { echo "a step failed" >&2; exit 1; }
}

echo "== plain build (g++)"
timed "plain build" scripts/build.sh build -DCMAKE_CXX_COMPILER=g++ -DMIRELO_WERROR=ON -DMIRELO_TEST_CONTROL=ON

echo "== plain suite"
timed "plain suite" run_ctest build

echo "== format and lint, the Debian package, fuzzing: beside the ASan + UBSan build"
# The sanitizers' options of the ASan + UBSan suite and of the fuzz targets.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
beside lint scripts/lint.sh build
beside package scripts/check-package.sh build
# Its build, then a minute on one core: it goes on beside the ASan + UBSan suite.
[ $fuzz -eq 1 ] && beside fuzzing scripts/fuzz.sh 60
timed "ASan + UBSan build (clang++)" scripts/build.sh build-asan -DCMAKE_CXX_COMPILER=clang++ -DMIRELO_SANITIZE=ON \
  -DMIRELO_WERROR=ON -DMIRELO_BENCH=OFF -DMIRELO_TEST_CONTROL=ON
joined lint package

echo "== ASan + UBSan suite"
timed "ASan + UBSan suite" run_ctest build-asan
joined

if [ $valgrind -eq 1 ]; then
  echo "== valgrind memcheck (record and link tests)"
  # Left out, as they cannot hold under valgrind: three bound their own run time, and under
  # valgrind's slowdown a read of several records takes longer than one turn of the loop (the
  # one-notification test); the allocation counter's operator new is replaced by valgrind's own.
  slow='DrainGivesUpOnAServerThatNeverCloses|DrainOfARelayThatNeverCloses|LargeTextsAndLongListsAreHandled'
  slow+='|EveryRecordOfASegmentIsShownOnOneNotification'
  counted='AListAllocatesOnceAndAnEmptyOneNever'
  run_ctest build -L valgrind -E "$slow|$counted" -T memcheck \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite "MemoryCheckCommandOptions=--leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite --num-callers=40 --error-exitcode=1" \
    --overwrite MemoryCheckSuppressionFile="$root/tests/support/valgrind.supp"

  echo "== valgrind memcheck (one end-to-end session of the client)"
  # The road tests' search, chat, change of partner, quit by the close box and quit from the
  # search dialog (the standard exit), every client under memcheck. Each client writes its own
  # log; every one must end with no error and no definite leak.
  vglogs=$(mktemp -d)
  (cd tests/e2e && MIRELO_BIN=$root/build/app/mirelo MIRELO_PEER_BIN=$root/build/peer/mirelo-peer \
    PYTHONPATH=$root/tests/support PYTHONDONTWRITEBYTECODE=1 MIRELO_TEST_TIME_SCALE=20 \
    MIRELO_TEST_WRAP="$(command -v valgrind) --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite --num-callers=40 --suppressions=$root/tests/support/valgrind.supp --log-file=$vglogs/client.%p.log" \
    "$root/scripts/with-netns.sh" python3 -m unittest -v test_road)
  logs=("$vglogs"/client.*.log)
  [ -e "${logs[0]}" ] || { echo "valgrind wrote no log" >&2; exit 1; }
  for log in "${logs[@]}"; do
    grep -q 'ERROR SUMMARY: 0 errors' "$log" || { echo "memcheck found errors: $log" >&2; cat "$log" >&2; exit 1; }
  done
  echo "   ${#logs[@]} client(s) clean under memcheck"
  rm -rf "$vglogs"
fi

echo "== all tests passed"
printf '   %s\n' "${times[@]}"
