#!/usr/bin/env bash
# The CPU time that the stopped standalone application takes while nobody touches it, run on demand
# under a virtual display:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/standalone-idle-cpu.sh [APP] [SECONDS]
# It starts the application with a throw-away home folder (so no saved audio device), lets it settle,
# and prints the share of one core that the application and the X server used over SECONDS.
set -euo pipefail
app=${1:-build/wrappers/KESTOVAN_artefacts/Release/Standalone/KESTOVAN}
seconds=${2:-5}
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
xserver=$(pgrep -f "^Xvfb ${DISPLAY} " || true)

HOME=$home "$app" >/dev/null 2>&1 &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^KESTOVAN$' >/dev/null
sleep 3

start=$(ticks "$pid")
[ -n "$xserver" ] && xstart=$(ticks "$xserver")
sleep "$seconds"
used=$(($(ticks "$pid") - start))
hz=$(getconf CLK_TCK)
awk -v t="$used" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "application: %.1f %% of a core\n", 100 * t / hz / s }'
if [ -n "$xserver" ]; then
    xused=$(($(ticks "$xserver") - xstart))
    awk -v t="$xused" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "X server:    %.1f %% of a core\n", 100 * t / hz / s }'
fi
