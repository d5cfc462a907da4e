#!/usr/bin/env bash
# Uses the standalone application's editor with the mouse on the current display, as a user would
# (CTest runs it alone, so that no other window covers it). A click on ROLL must change the seed
# fields, the piano roll and the status line, and leave the knobs alone; dragging the Drag MIDI
# tile must write a MIDI file into the drag folder and change the status line again.
# Needs xdotool and ImageMagick (./scripts/setup tests installs them).
set -u
app=$1
home=$(mktemp -d)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home" "$work"' EXIT

source "$(dirname "$0")/editor-window.sh"
start_editor_window "$app" "$home"

at() { xdotool mousemove --window "$wid" $((border + $1)) $((top + $2)); }
shot() { timeout 10 import -window "$wid" "$work/$1.png"; }
# How many pixels of an editor region (x y width height) differ between two shots.
changed() {
    local region="$5x$6+$((border + $3))+$((top + $4))"
    convert "$work/$1.png" -crop "$region" +repage "$work/a.png"
    convert "$work/$2.png" -crop "$region" +repage "$work/b.png"
    compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1
}
expect() { # shot shot name x y width height yes|no
    local count
    count=$(changed "$1" "$2" "$4" "$5" "$6" "$7")
    if { [ "$8" = yes ] && [ "$count" = 0 ]; } || { [ "$8" = no ] && [ "$count" != 0 ]; }; then
        echo "$3: $count pixels changed, expected change: $8"
        failed=1
    fi
}
failed=0

at 40 40 # the logo: nothing there reacts to the mouse
sleep 0.3
shot before
at 270 48
xdotool click 1
at 40 40
sleep 1
shot rolled

expect before rolled "seed fields" 342 43 279 27 yes
expect before rolled "piano roll" 24 180 852 198 yes
expect before rolled "status line" 24 501 852 15 yes
expect before rolled "knobs" 24 438 852 59 no

at 89 405
xdotool mousedown 1
sleep 0.2
at 100 405
sleep 0.1
at 130 405
sleep 0.3
xdotool mouseup 1
at 40 40
sleep 1
shot dragged

files=("$home"/.config/Orvalund/Kestovan/MidiDrag/KESTOVAN-*.mid)
if [ ! -f "${files[0]}" ] || [ "$(head -c 4 "${files[0]}")" != MThd ]; then
    echo "no MIDI file in the drag folder"
    failed=1
fi
expect rolled dragged "status line after the drag" 24 501 852 15 yes
expect rolled dragged "piano roll after the drag" 24 180 852 198 no

if ! kill -0 "$pid" 2>/dev/null; then
    echo "the application ended"
    failed=1
fi
exit $failed
