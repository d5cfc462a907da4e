#!/usr/bin/env bash
# Starts the standalone application without a display and expects one clear line on standard error
# and exit status 1, not a crash: once with no DISPLAY at all (skipped when an X server listens on
# :0, which JUCE then falls back to) and once with a DISPLAY that names no server.
set -u
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

failed=0
check() { # description, then the env arguments
    local description=$1
    shift
    local stderr status
    stderr=$(env -u WAYLAND_DISPLAY "$@" HOME="$home" timeout 20 "$app" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 1 ]; then
        echo "$description: expected exit status 1, got $status; it said: $stderr"
        failed=1
    elif [ "$(printf '%s\n' "$stderr" | wc -l)" -ne 1 ] || ! grep -q "needs a graphical display" <<<"$stderr"; then
        echo "$description: expected one line about the missing display, got: $stderr"
        failed=1
    fi
}

[ -e /tmp/.X11-unix/X0 ] || check "no DISPLAY" -u DISPLAY
check "DISPLAY without a server" DISPLAY=:64999
exit $failed
