#!/usr/bin/env bash
# How much processor time a windowed game takes while its script waits and nothing on screen
# changes: nothing should be composed or presented then, so the goal is under 2 % of one core.
# Runs the game in a real SDL window on a virtual X server (Xvfb) with SDL's silent audio driver,
# and reads the process's user + system time from /proc over a quiet stretch.
#   bench/idle_cpu.sh [BIN_DIR]      (default: build/bench/bin, as `make bench` builds it)
set -euo pipefail
bin=${1:-build/bench/bin}
seconds=10
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/src"
cat > "$work/src/project.qvp" <<'QVP'
title = Idle
width = 1280
height = 720
show_window = 1
sound = 1
QVP
# A picture on screen, then a long wait: the frame step keeps running, the picture does not change.
cat > "$work/src/main.qvs" <<QVS
*SYSTEM_START
CG NAME="bg" IMAGE="" WIDTH=1280 HEIGHT=720 ORDER=1
WAIT TIME=$(( (seconds + 4) * 1000 ))
EXIT
QVS
"$bin/corvane-asm" "$work/src" -o "$work/game" >/dev/null

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
for scaler in hardware bilinear; do
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$bin/corvane" --scaler "$scaler" "$work/game" \
    >/dev/null 2>&1 &
  pid=$!
  sleep 3  # start-up and the first frames are not idle
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v t=$(( after - before )) -v hz="$ticks_per_second" -v s="$seconds" -v n="$scaler" \
    'BEGIN { p = 100 * t / hz / s; printf "idle_cpu  scaler=%-8s  %.2f %% of one core  (goal < 2 %%: %s)\n", n, p, p < 2 ? "met" : "NOT met" }'
done
