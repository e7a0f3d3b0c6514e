#!/usr/bin/env bash
# Installs what is missing, builds, starts the local server with its partner bot in the background,
# starts the client against it, and stops the server when the client exits. The client runs in a
# working folder of its own (MIRELO_WORKDIR, by default under the user's state folder), so its
# handle file mirelo.ini stays out of the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: DISPLAY and WAYLAND_DISPLAY are unset, so the window cannot be shown." >&2
  echo "Run it from a terminal of a desktop session (X11 or Wayland), or over ssh -X from one." >&2
  echo "A machine with no screen can still show it on a virtual one and take a picture of that:" >&2
  echo "  Xvfb :99 & DISPLAY=:99 scripts/run.sh &   then   xwd -root -display :99 -out mirelo.xwd" >&2
  echo "(apt-get install xvfb x11-apps; GIMP or ImageMagick open the picture.)" >&2
  exit 1
fi

scripts/install-deps.sh run
scripts/build.sh build-run -DCMAKE_CXX_COMPILER=g++ -DMIRELO_TESTS=OFF -DMIRELO_BENCH=OFF

work=${MIRELO_WORKDIR:-${XDG_STATE_HOME:-$HOME/.local/state}/mirelo}
mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$work/" in
  "$root"/*) echo "MIRELO_WORKDIR ($work) is inside the source tree; choose a folder outside $root" >&2; exit 1 ;;
esac
echo "mirelo runs in $work (its handle file: $work/mirelo.ini)"
cd "$work"

# The server listens on ports 700/701, which need root or a private network namespace; the
# client runs there with the user's own id, so that a second run.sh raises the first window.
exec "$root/scripts/with-netns.sh" --as-me "$root/scripts/run-session.sh" "$root/build-run"
