#!/bin/sh
# A player's first run under a real X display: starts the game from a build
# folder on a virtual X server (Xvfb, on a display number it picks itself),
# waits for the match, has the game write one shown frame (as its render
# device's back buffer, as it went into the window and as the X server holds
# the window) and checks that the window was there and shows the frame, and that the
# game ends by itself with exit code 0. Exits with 77 (skipped) where Xvfb is
# not installed.
# Usage: tests/first_run_check.sh BUILD_DIR
set -u

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "first-run check: Xvfb is not installed; skipped"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb_pid=""
game_pid=""
finish() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "first-run check: $*"
  echo "--- the game's output (last lines):"
  tail -n 40 "$work/game.log" 2>/dev/null
  exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  limit=$1
  shift
  waited=0
  until "$@"; do
    [ "$waited" -ge "$limit" ] && return 1
    sleep 1
    waited=$((waited + 1))
  done
}

# Xvfb writes the display number it took to the descriptor it is given. Its
# screen has the size of the game's full-screen mode, so the window shows the
# back buffer unscaled.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY

# The game's user folders and instance lock stay inside the check's own folder.
# A player's environment may ask SDL for its own window renderer: the game's
# window keeps the OpenGL surface its device draws into all the same. A window
# shows the match in real time: short periods end it in well under a minute.
HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  SDL_FRAMEBUFFER_ACCELERATION=1 GELVARO_PERIOD_SECONDS="${GELVARO_PERIOD_SECONDS-10}" \
  GELVARO_WINDOW_CHECK="$work/frame" "$here/../tools/run-game" "$build" >"$work/game.log" 2>&1 &
game_pid=$!
game_running() { kill -0 "$game_pid" 2>/dev/null; }

# The match is under way once its director has run 30 frames.
match_begun() { grep -q "DIR_GameFrame - frame 30$" "$work/game.log" || ! game_running; }
wait_for 300 match_begun || fail "no match within 300 s"
game_running || fail "the game ended before its match"
sleep 2
kill -USR1 "$game_pid"
wait_for 30 test -s "$work/frame-window.ppm" || fail "no frame was written: $(grep WindowCheck "$work/game.log")"
sleep 1

game_ended() { ! game_running; }
wait_for 300 game_ended || fail "the game did not end within 300 s of its match"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game exited with $status"
grep -qi "X error" "$work/game.log" && fail "X errors were reported"
# The window shows what the device put into it, and that is the back buffer
# itself where the window has the back buffer's size (a full-screen window
# larger than the mode shows it scaled).
size() { head -n 2 "$1" | tail -n 1; }
cmp -s "$work/frame-presented.ppm" "$work/frame-window.ppm" ||
  fail "the window ($(size "$work/frame-window.ppm")) does not show the frame presented ($(size "$work/frame-presented.ppm"))"
if [ "$(size "$work/frame-back.ppm")" = "$(size "$work/frame-window.ppm")" ]; then
  cmp -s "$work/frame-back.ppm" "$work/frame-window.ppm" || fail "the window does not show the back buffer"
fi
echo "first-run check: the match was shown in its window, and the game ended with 0"
