#!/bin/bash
# Starts the built program as in GNOME's Wayland session: a private headless mutter as the Wayland
# compositor with Xwayland, DISPLAY, WAYLAND_DISPLAY and XDG_SESSION_TYPE set as the session sets
# them, and no QT_QPA_PLATFORM. Checks that the program goes to Xwayland and keeps its place on top
# there, that a platform the user names is used, and the one line with no display at all.
# Usage: wayland.sh PROGRAM
set -euo pipefail
program="$1"

work="$(mktemp -d)"
session_pid=""
program_pid=""
stop_all() {
    [[ -n "$program_pid" ]] && { kill "$program_pid" 2>/dev/null || true; }
    if [[ -n "$session_pid" ]]; then
        kill -TERM -- "-$session_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 -- "-$session_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$session_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    return 0
}
trap stop_all EXIT

source "$(dirname "$0")/../checks.sh"
# wait_for SECONDS COMMAND...: retries until the command succeeds
wait_for() {
    local seconds="$1"
    shift
    for _ in $(seq $((seconds * 20))); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Nothing of the caller's desktop may leak in.
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XAUTHORITY QT_QPA_PLATFORM QT_LOGGING_RULES
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
name="zrv-wayland-$$"

echo "== starting mutter (headless, Wayland display $name)"
# timeout leads a process group of its own, which mutter, Xwayland and the bus join; it ends them
# all if this script is killed before its trap can.
timeout -k 5 170 dbus-run-session -- mutter --headless --wayland --wayland-display="$name" \
    --virtual-monitor 1024x768 >"$work/mutter.log" 2>&1 &
session_pid=$!
x_display() { sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/mutter.log"; }
x_auth() { compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n 1; }
started() { [[ -S "$XDG_RUNTIME_DIR/$name" && -n "$(x_display)" && -n "$(x_auth)" ]]; }
if ! wait_for 30 started; then
    echo "FAIL mutter did not open its sockets within 30 s"
    cat "$work/mutter.log"
    exit 1
fi
session_display="$(x_display)"
session_auth="$(x_auth)"
# The session's variables, as GNOME exports them to the programs it starts.
session=(DISPLAY="$session_display" XAUTHORITY="$session_auth" WAYLAND_DISPLAY="$name"
    XDG_SESSION_TYPE=wayland)
export "${session[@]}"
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_for 30 wm_ready; then
    echo "FAIL Xwayland on $session_display did not get its window manager within 30 s"
    cat "$work/mutter.log"
    exit 1
fi

stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
windows_of() {  # the managed X windows of a class, bottom of the stacking order first
    local w
    for w in $(stacking); do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q "\"$1\"" && echo "$w"
    done
    return 0
}
has_window_of() { [[ -n "$(windows_of "$1")" ]]; }
# The platform plugin Qt loaded, from its own log.
plugin_loaded() {
    sed -n 's/.*Successfully loaded Qt platform plugin "\([^"]*\)".*/\1/p' "$1" | head -n 1
}
start_program() {  # start_program LOG [ARG...]: the program in the background, Qt's plugin log on
    local log="$1"
    shift
    QT_LOGGING_RULES="qt.qpa.plugin=true" timeout 120 "$program" "$@" >"$log" 2>&1 &
    program_pid=$!
}
end_program() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}

echo "== no platform named: Xwayland, topmost"
start_program "$work/default.log"
if wait_for 30 has_window_of zrv; then
    main="$(windows_of zrv | head -n 1)"
    check "plugin" "xcb" "$(plugin_loaded "$work/default.log")"
    check "window class" 'WM_CLASS(STRING) = "zrv", "zrv"' "$(xprop -id "$main" WM_CLASS)"
    above="$(xprop -id "$main" _NET_WM_STATE | grep -o _NET_WM_STATE_ABOVE || true)"
    check "kept above by the window manager" "_NET_WM_STATE_ABOVE" "$above"

    timeout 60 xmessage -name other "another program's window" 2>/dev/null &
    other_pid=$!
    wait_for 30 has_window_of other || true
    other="$(windows_of other | head -n 1)"
    active() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //'; }
    is_active() { [[ "$(active)" == "$other" ]]; }
    xdotool windowactivate "$other" 2>/dev/null || true
    wait_for 10 is_active || true
    sleep 0.3
    check "the other window is active" "$other" "$(active)"
    check "still on top of the stacking order" "$main" "$(stacking | tr ' ' '\n' | tail -n 1)"
    kill "$other_pid" 2>/dev/null || true
    wait "$other_pid" 2>/dev/null || true
else
    check "window on Xwayland" "a window of class zrv" "none within 30 s"
    cat "$work/default.log"
fi
end_program

echo "== QT_QPA_PLATFORM=wayland: a Wayland client"
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client start_program "$work/wayland.log"
# The compositor's configure with the window's fixed size shows a toplevel of ours on Wayland.
configured() { grep -q 'xdg_toplevel@[0-9]*\.configure(258, 190' "$work/wayland.log"; }
if wait_for 30 configured; then
    check "plugin" "wayland" "$(plugin_loaded "$work/wayland.log")"
    title="$(grep -o 'xdg_toplevel@[0-9]*\.set_title("[^"]*")' "$work/wayland.log" | tail -n 1 |
        sed 's/.*set_title("\(.*\)")/\1/')"
    check "caption on the Wayland toplevel" "数据转换工具（ZRV）" "$title"
    check "not an X client" "" "$(windows_of zrv)"
else
    check "Wayland toplevel configured at 258x190" "configured" "not within 30 s"
    grep -v '^\[' "$work/wayland.log" | head -n 20
fi
end_program

echo "== offscreen named by the user"
alive_after() {  # alive_after LOG [ARG...]: the plugin loaded, once the program has run a moment
    start_program "$@"
    sleep 1.5
    if kill -0 "$program_pid" 2>/dev/null; then
        plugin_loaded "$1"
    else
        echo "ended: $(head -n 3 "$1" | tr '\n' ' ')"
    fi
    end_program
}
mkdir -m 700 "$work/empty"  # a runtime directory with no compositor in it
check "-platform offscreen in the session" "offscreen" \
    "$(alive_after "$work/offscreen-arg.log" -platform offscreen)"
check "QT_QPA_PLATFORM=offscreen in the session" "offscreen" \
    "$(QT_QPA_PLATFORM=offscreen alive_after "$work/offscreen-env.log")"
check "QT_QPA_PLATFORM=offscreen with no display" "offscreen" \
    "$(unset DISPLAY WAYLAND_DISPLAY
        XDG_RUNTIME_DIR="$work/empty" QT_QPA_PLATFORM=offscreen alive_after "$work/offscreen-bare.log")"

echo "== Xwayland gone: the compositor"
dead_x=":$((1000 + $$ % 1000))"  # no X server there
DISPLAY="$dead_x" start_program "$work/no-x.log"
loaded_or_ended() {
    grep -q 'Successfully loaded Qt platform plugin' "$work/no-x.log" ||
        ! kill -0 "$program_pid" 2>/dev/null
}
wait_for 30 loaded_or_ended || true
check "plugin with a dead DISPLAY" "wayland" "$(plugin_loaded "$work/no-x.log")"
end_program

echo "== no display at all"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/empty" "$program" >"$work/none.out" \
    2>"$work/none.err"
status=$?
set -e
check "exit code" "1" "$status"
check "the one line" \
    "zrv: no X11 or Wayland display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)" \
    "$(cat "$work/none.err")"
check "lines on stderr" "1" "$(wc -l <"$work/none.err")"
check "nothing on stdout" "" "$(cat "$work/none.out")"
set +e
env DISPLAY="$dead_x" WAYLAND_DISPLAY=gone XDG_RUNTIME_DIR="$work/empty" \
    "$program" >/dev/null 2>"$work/dead.err"
status=$?
set -e
check "dead servers: exit code" "1" "$status"
check "dead servers: the line" \
    "zrv: no X11 or Wayland display to open the window on (the X server of DISPLAY=$dead_x does not accept a connection; no Wayland compositor answers on $work/empty/gone)" \
    "$(cat "$work/dead.err")"

if ((failures)); then
    echo "$failures check(s) failed; mutter's log:"
    tail -n 20 "$work/mutter.log"
    exit 1
fi
echo "all checks passed"
