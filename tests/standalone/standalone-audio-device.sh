#!/usr/bin/env bash
# The standalone application's status line about its audio output, as a user sees it on the current
# display (CTest runs it alone, so that no other window covers it):
#   - with no audio device at all, it says in amber that none is open, at start and again when PLAY
#     is pressed after another message took its place;
#   - with a JACK server (jackd2 on its dummy driver, under a name of this test's own), the
#     application plays into it and says nothing of the kind.
# Needs jackd2, xdotool and ImageMagick (./scripts/setup installs them). Leaves its screenshots in
# the folder given as second argument, if any.
set -u
app=$1
shots=${2:-}
home=$(mktemp -d)
work=$(mktemp -d)
server=kestovan-device-test-$$
pid=
jackd=
stop_app() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    pid=
}
stop_jackd() {
    [ -n "$jackd" ] || return
    kill "$jackd" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$jackd" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$jackd" 2>/dev/null
    wait "$jackd" 2>/dev/null
    jackd=
}
trap 'stop_app; stop_jackd; rm -rf "$home" "$work"' EXIT

if grep -qs '^ *[0-9]' /proc/asound/cards; then
    echo "skipped: this machine has a sound card, so the application always finds an audio device here"
    exit 77
fi

failed=0
# The application finds JACK servers by this name only.
export JACK_DEFAULT_SERVER=$server

source "$(dirname "$0")/editor-window.sh"
start_app() {
    rm -rf "$home/.config"
    start_editor_window "$app" "$home" "$work/app.log"
    xdotool mousemove --window "$wid" $((border + 40)) $((top + 40)) # the logo: nothing there reacts
}
click() {
    xdotool mousemove --window "$wid" $((border + $1)) $((top + $2)) click 1
    xdotool mousemove --window "$wid" $((border + 40)) $((top + 40))
    sleep 0.5
}
shot() {
    timeout 10 import -window "$wid" "$work/$1.png"
    convert "$work/$1.png" -crop "852x15+$((border + 24))+$((top + 501))" +repage "$work/$1-status.png"
    [ -n "$shots" ] && cp "$work/$1.png" "$shots/"
}
# Pixels of the status line in the warm hue of amber text; the information colour is a cool grey-blue.
amber_pixels() {
    convert "$work/$1-status.png" -fx '(r > 0.45 && r - b > 0.25) ? 1 : 0' -format '%[fx:round(mean * w * h)]' info:
}
same() { [ "$(compare -metric AE "$work/$1-status.png" "$work/$2-status.png" null: 2>&1)" = 0 ]; }
expect_amber() { # shot yes|no
    local count
    count=$(amber_pixels "$1")
    if { [ "$2" = yes ] && [ "$count" -lt 40 ]; } || { [ "$2" = no ] && [ "$count" -ne 0 ]; }; then
        echo "$1: $count amber pixels in the status line, expected amber: $2"
        failed=1
    fi
}

# No audio device: none on the machine, and no JACK server under the name.
start_app
shot no-device-start
expect_amber no-device-start yes
click 270 48 # ROLL: its message replaces the warning
shot no-device-rolled
expect_amber no-device-rolled no
click 811 65 # PLAY
shot no-device-play
expect_amber no-device-play yes
same no-device-start no-device-play || { echo "PLAY shows another message than the start"; failed=1; }
stop_app

# A JACK server on its dummy driver.
jackd --name "$server" --no-realtime -d dummy --rate 48000 --period 1024 --capture 0 --playback 2 \
    >"$work/jackd.log" 2>&1 &
jackd=$!
if ! jack_wait --server "$server" --wait --timeout 30 >/dev/null 2>&1; then
    echo "the test's JACK server did not start (is jackd2 installed? ./scripts/setup installs it); it said:"
    cat "$work/jackd.log"
    exit 1
fi
start_app
shot jack-start
expect_amber jack-start no
same jack-start no-device-start && { echo "the status line with JACK is the one without a device"; failed=1; }
if ! jack_lsp --server "$server" --connections 2>/dev/null | grep -A1 '^KESTOVAN:out_1$' | grep -q 'system:playback_1'; then
    echo "the application's output is not connected in the JACK server:"
    jack_lsp --server "$server" --connections
    failed=1
fi
click 811 65 # PLAY
shot jack-play
expect_amber jack-play no
same jack-start jack-play || { echo "PLAY changed the status line while an output device is open"; failed=1; }
stop_app

exit $failed
