#!/usr/bin/env bash
# Starts the standalone application on the current display, checks that it is still running after a
# few seconds, then ends it: with SIGTERM, or with a quit command that must make it exit with status
# 0. Its settings go to a throw-away home folder.
#
# Usage: standalone-smoke.sh [--quit-with COMMAND... --] APP [ARG...]
set -u
quit=()
if [ "${1-}" = --quit-with ]; then
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        quit+=("$1")
        shift
    done
    shift
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home "$@" &
pid=$!
sleep 3

if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the application exited early with status $?"
    exit 1
fi

if [ ${#quit[@]} -eq 0 ]; then
    kill -TERM "$pid"
elif ! "${quit[@]}"; then
    kill -KILL "$pid"
    echo "could not ask the application to quit"
    exit 1
fi
for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        [ ${#quit[@]} -eq 0 ] && exit 0
        wait "$pid"
        status=$?
        [ $status -eq 0 ] && exit 0
        echo "the application quit with status $status"
        exit 1
    fi
    sleep 0.1
done
kill -KILL "$pid"
echo "the application did not end when asked to quit"
exit 1
