#!/usr/bin/env bash
# Start-up time (exec to the first window on screen) and peak memory of mirelo, side by side with
# a minimal Qt Widgets program (the baseline; baseline-ja is the same with Japanese texts in the
# program's Japanese font) and HexChat (a desktop chat client), N runs each,
# interleaved. Every program runs as an unprivileged user, as a user starts it: as root, the script
# creates one (mirelo-bench) for this and removes it at the end. Runs under Xvfb; starts one when
# DISPLAY is unset or when the unprivileged user cannot reach it. Exits 1 when mirelo misses its
# goal against baseline-ja (medians of time and peak memory at most 1.0x, 5% noise margin).
#   bench/startup/run.sh [BUILD_DIR] [RUNS]      (defaults: build, 10)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-10}

cmake --build "$build" --target mirelo bench_startup bench_startup_baseline >/dev/null

# Root's programs behave otherwise (HexChat's first window is a warning about running as root).
as_user=()
created_user=
if [ "$(id -u)" -eq 0 ]; then
    bench_user=mirelo-bench
    # Made for this run and removed at its end; one that was there before stays.
    if ! id "$bench_user" >/dev/null 2>&1; then
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$bench_user"
        created_user=$bench_user
    fi
    as_user=(setpriv --reuid="$(id -u "$bench_user")" --regid="$(id -g "$bench_user")" --clear-groups --)
    export USER=$bench_user LOGNAME=$bench_user
fi

work=$(mktemp -d /tmp/mirelo-startup-XXXXXX)
chmod 0755 "$work"
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
    if [ -n "${created_user:-}" ]; then userdel "$created_user" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ] && ! "${as_user[@]}" xdpyinfo >/dev/null 2>&1; then
    echo "display $DISPLAY is not open to the unprivileged user: starting Xvfb" >&2
    unset DISPLAY
fi
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
fi

# The same environment for every program: a home of its own (kept across runs, so caches are
# warm after the warm-up run), a private runtime folder, no session bus (an address that leads
# nowhere: unset, a program would start one of its own on the display, outliving the run).
mkdir -p "$work/home" "$work/cwd" "$work/hexchat"
mkdir -m 0700 "$work/run"
[ -n "${bench_user:-}" ] && chown -R "$bench_user:$bench_user" "$work/home" "$work/cwd" "$work/hexchat" "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export QT_QPA_PLATFORM=xcb MIRELO_REPORT_SHOWN=1
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
unset SESSION_MANAGER
cd "$work/cwd"

# The main windows: mirelo's is its first (the search dialog); HexChat's is its chat window, which
# it opens first once its networks are set up (the network list skipped, as a regular user has it).
programs=(mirelo "$build/app/mirelo" baseline "$build/bench/startup/bench_startup_baseline"
          baseline-ja "$build/bench/startup/bench_startup_baseline --japanese")
if command -v hexchat >/dev/null; then
    printf 'gui_slist_skip = 1\n' >"$work/hexchat/hexchat.conf"
    [ -n "${bench_user:-}" ] && chown "$bench_user:$bench_user" "$work/hexchat/hexchat.conf"
    programs+=("hexchat=HexChat" "hexchat --cfgdir=$work/hexchat --no-auto")
else
    echo "hexchat is not installed: the peer comparison is skipped" >&2
fi

echo "start-up of ${programs[0]} against the others, $runs runs each, display $DISPLAY, as $(${as_user[@]} id -un)"
"${as_user[@]}" "$build/bench/startup/bench_startup" "$runs" 1000 "${programs[@]}"
