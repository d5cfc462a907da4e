#!/usr/bin/env bash
# Starts the standalone application on the current display, checks that it is still running after a
# few seconds, then ends it. Its settings go to a throw-away home folder.
set -u
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home "$app" &
pid=$!
sleep 3

if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the application exited early with status $?"
    exit 1
fi

kill -TERM "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.1
done
kill -KILL "$pid"
echo "the application did not end on SIGTERM"
exit 1
