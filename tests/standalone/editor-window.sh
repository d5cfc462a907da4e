# Sourced by the standalone tests that use the application's window on the current display.
# start_editor_window APP HOME [LOG]: starts the application with that home folder (its output into
# LOG, or the test's own), waits for its window and sets pid, wid, and border and top: where the
# editor's top left corner lies in the window.
start_editor_window() {
    HOME=$2 "$1" >"${3:-/dev/stdout}" 2>&1 &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^KESTOVAN$' | head -1)
    if [ -z "$wid" ]; then
        echo "the application's window did not appear"
        exit 1
    fi
    sleep 1.5
    # The editor (900 x 520) fills the window below its title bar, inside an even border.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    border=$(((WIDTH - 900) / 2))
    top=$((HEIGHT - 520 - border))
}
