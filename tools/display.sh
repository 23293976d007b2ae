# Sourced by the commands that need a desktop of their own. start_display starts a private Xvfb on
# a free display number with openbox as the window manager, exports DISPLAY for Qt's xcb platform,
# and returns once the window manager manages windows; stop_display ends both.

display_dir=""
display_pids=()

stop_display() {
    local pid
    for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${display_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    display_pids=()
    [[ -n "$display_dir" ]] && rm -rf "$display_dir"
    display_dir=""
    return 0
}

# start_display [WIDTHxHEIGHT]
start_display() {
    display_dir="$(mktemp -d)"
    # -displayfd makes Xvfb pick a free display and write its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp -noreset \
        3>"$display_dir/display" >"$display_dir/xvfb.log" 2>&1 &
    display_pids+=($!)
    local _
    for _ in $(seq 200); do
        [[ -s "$display_dir/display" ]] && break
        sleep 0.05
    done
    [[ -s "$display_dir/display" ]] || { echo "Xvfb did not start" >&2; cat "$display_dir/xvfb.log" >&2; return 1; }
    export DISPLAY=":$(head -n 1 "$display_dir/display")"

    openbox --sm-disable >"$display_dir/openbox.log" 2>&1 &
    display_pids+=($!)
    # Ready once the window manager has announced itself on the root window.
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    export QT_QPA_PLATFORM=xcb
    export XDG_RUNTIME_DIR="$display_dir/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}
