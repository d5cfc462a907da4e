#!/usr/bin/env bash
# Starts the standalone application without any display and expects one clear line on standard
# error and exit status 1, not a crash.
set -u
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

stderr=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" timeout 20 "$app" 2>&1 >/dev/null)
status=$?

if [ "$status" -ne 1 ]; then
    echo "expected exit status 1, got $status; it said: $stderr"
    exit 1
fi
if [ "$(printf '%s\n' "$stderr" | wc -l)" -ne 1 ] || ! grep -q "needs a graphical display" <<<"$stderr"; then
    echo "expected one line about the missing display, got: $stderr"
    exit 1
fi
