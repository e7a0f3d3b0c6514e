#!/usr/bin/env bash
# Idle cost of the client sitting in its chat window, side by side with a bare Qt window of the
# same widgets: wake-ups per second and CPU over the same SECONDS, for ROUNDS rounds (the two
# programs run at the same time; their start order alternates). Runs its own Xvfb, the local
# server with its partner bot, and everything in a private network namespace. Each ratio prints
# min / median / max over pairs of rounds (each program has the keyboard in one of the pair); the
# median passes with a 5% noise margin (exit status 1 if not).
#   bench/idle/run.sh [BUILD_DIR] [SECONDS] [ROUNDS]      (defaults: build, 30, 2; ROUNDS even)
# MIRELO_IDLE_CLIENT: another client binary to measure (an older build, say).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-30}
rounds=${3:-2}
# Rounds come in pairs: in each the keyboard goes to the one program, then to the other.
[ $((rounds % 2)) -eq 0 ] || { echo "ROUNDS must be even" >&2; exit 2; }

if [ "${MIRELO_IDLE_INSIDE:-}" != 1 ]; then
    cmake --build "$build" --target mirelo mirelo-peer bench_idle_baseline >/dev/null
    command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
    MIRELO_IDLE_INSIDE=1 exec "$root/scripts/with-netns.sh" "$0" "$build" "$seconds" "$rounds"
fi

work=$(mktemp -d /tmp/mirelo-idle-XXXXXX)
pids=()
cleanup() {
    # Newest first: the programs end before their display does.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: in this namespace no other one is reachable anyway.
display=":${MIRELO_IDLE_DISPLAY:-11}"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

mkdir -p "$work/home" "$work/cwd"
mkdir -m 0700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
cd "$work/cwd"
printf 'idle\r\n' >mirelo.ini

"$build/peer/mirelo-peer" --bot --print-ports >"$work/ports" 2>"$work/peer.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.05; done

# The client's search dialog: the handle is filled in from mirelo.ini, Enter searches; the bot
# pairs at once and the chat window opens.
"${MIRELO_IDLE_CLIENT:-$build/app/mirelo}" 2>"$work/mirelo.log" &
client=$!
pids+=($client)
dialog=$(xdotool search --sync --onlyvisible --pid "$client" --name . | head -1)
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key --window "$dialog" Return
xdotool search --sync --onlyvisible --name "Untitled - mirelo" >/dev/null

"$build/bench/idle/bench_idle_baseline" &
baseline=$!
pids+=($baseline)
xdotool search --sync --onlyvisible --name "idle baseline" >/dev/null

echo "idle for ${seconds}s, $rounds rounds (the keyboard goes to each program in turn)"
results=$work/results
for r in $(seq 1 "$rounds"); do
    # The window with the keyboard blinks its caret: each round gives it to the other program.
    if [ $((r % 2)) -eq 1 ]; then name="Untitled - mirelo"; else name="idle baseline"; fi
    target=$(xdotool search --onlyvisible --name "$name" | head -1)
    xdotool windowactivate --sync "$target" 2>/dev/null || xdotool windowfocus --sync "$target" || true
    sleep 2
    "$here/measure.py" "$seconds" client="$client" baseline="$baseline" >>"$results"
done
python3 - "$results" "$seconds" "$root/bench/support" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from passmark import report
rows = [line.split() for line in open(sys.argv[1])]
def column(name, i):
    return [float(r[i]) for r in rows if r[0] == name]
cw, cc = column("client", 1), column("client", 2)
bw, bc = column("baseline", 1), column("baseline", 2)
print(f"{'round':<6} {'client wake/s':>14} {'bare wake/s':>12} {'client CPU ms':>14} {'bare CPU ms':>12}")
for i in range(len(cw)):
    print(f"{i + 1:<6} {cw[i]:>14.2f} {bw[i]:>12.2f} {cc[i]:>14.1f} {bc[i]:>12.1f}")
print(f"(CPU per {sys.argv[2]} s)")
# The window with the keyboard blinks its caret, and the keyboard alternates: a program is held
# to the bare window in the same place, over a pair of rounds in which each had the keyboard once.
# Two programs that both sit still are alike: 0 / 0 counts as 1.
ratio = lambda a, b: a / b if b > 0 else (1.0 if a == 0 else float("inf"))
pairs = range(0, len(cw) - 1, 2)
print("with the keyboard: client %s, bare %s wake/s; without: client %s, bare %s wake/s" % (
    [cw[i] for i in pairs], [bw[i + 1] for i in pairs], [cw[i + 1] for i in pairs], [bw[i] for i in pairs]))
met = report("client / bare window, wake-ups, a pair of rounds",
             [ratio(cw[i] + cw[i + 1], bw[i] + bw[i + 1]) for i in pairs], "", 1.0)
met &= report("client / bare window, CPU, a pair of rounds",
              [ratio(cc[i] + cc[i + 1], bc[i] + bc[i + 1]) for i in pairs], "", 1.5)
print("goals", "met" if met else "missed")
sys.exit(0 if met else 1)
PY
