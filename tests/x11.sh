# Sourced by the end-to-end scripts, after checks.sh: what they ask the X server and the window
# manager, and how they drive the program's window as a user would, with xdotool and the clipboard.
# The input helpers act on the program whose process is $pid, at coordinates in the client area
# that aim_at names. A helper waits by polling what shows the answer, for a bounded time.

# The managed windows, bottom of the stacking order first.
clients() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
# stack_index WINDOW: its place in the stacking order, 1 at the bottom.
stack_index() { clients | tr ' ' '\n' | grep -n -x "$1" | cut -d: -f1; }
# windows_of CLASS: the managed windows that WM_CLASS names CLASS, bottom of the stacking order first.
windows_of() {
    local w
    for w in $(clients); do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q "\"$1\"" && echo "$w"
    done
    return 0
}
# name_of WINDOW: its _NET_WM_NAME as xprop quotes it, e.g. "zrv" with the quotes.
name_of() { xprop -id "$1" _NET_WM_NAME | sed 's/.* = //'; }
# has_state WINDOW STATE: succeeds when _NET_WM_STATE holds STATE, e.g. _NET_WM_STATE_ABOVE.
has_state() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }
# client_size WINDOW: the client area's size, e.g. 258x190.
client_size() { xwininfo -id "$1" | awk '/Width/ {w=$NF} /Height/ {h=$NF} END {print w "x" h}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
# active_window: the window the window manager names active, in the form clients gives.
active_window() { printf '0x%x' "$(xdotool getactivewindow)"; }
is_active() { [[ "$(active_window)" == "$1" ]]; }
# ready WINDOW: shown and active, so that keys reach it.
ready() { viewable "$1" && is_active "$1"; }
# shown_windows PID: the process's windows on the display, its popups among them.
shown_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | sort; }

# wait_for COMMAND...: retries for up to 30 s until the command prints something, and prints it
# (a busy machine can be slow to show the first window).
wait_for() {
    local out
    for _ in $(seq 600); do
        out="$("$@" || true)"
        [[ -n "$out" ]] && { echo "$out"; return 0; }
        sleep 0.05
    done
    return 1
}

# rest: for a check that something does NOT happen in answer to what was just done (a refused size
# request, a raise that must leave the other window below): nothing shows that the answer has come,
# so the window manager and the program get this long to give a wrong one.
rest() { sleep 0.3; }

# screenshot FILE: saves the screen once it holds still (two captures 0.1 s apart alike, up to 5 s),
# so that the last paint of what was just done is in the picture.
screenshot() {
    local dir
    dir="$(mktemp -d)"
    import -window root ppm:"$dir/before"
    for _ in $(seq 50); do
        sleep 0.1
        import -window root ppm:"$dir/now"
        cmp -s "$dir/before" "$dir/now" && break
        mv "$dir/now" "$dir/before"
    done
    convert ppm:"$dir/before" "$1"
    rm -rf "$dir"
}

# spy_on WINDOW PROPERTY: from now on records each change of the property, for spied_changes and
# spied_value; spy_off ends the recording.
spy_log=""
spy_pid=""
spy_on() {
    spy_log="$(mktemp)"
    xprop -spy -id "$1" "$2" >"$spy_log" 2>/dev/null &
    spy_pid=$!
    # The first line is the value at the start: the changes are the lines after it.
    wait_until "xprop watches $2 of $1" test -s "$spy_log"
}
spied_changes() { echo $(($(wc -l <"$spy_log") - 1)); }
spied_value() { tail -n 1 "$spy_log"; }
spy_off() {
    kill "$spy_pid" 2>/dev/null || true
    wait "$spy_pid" 2>/dev/null || true
    rm -f "$spy_log"
}

# The clipboard, read back after a copy: mark_clipboard puts a mark there, copied waits (up to
# 10 s) until something else arrived and prints it, or prints the mark when nothing came.
clipboard_mark="(nothing copied)"
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
marked() { [[ "$(clipboard)" == "$clipboard_mark" ]]; }
mark_clipboard() {
    printf '%s' "$clipboard_mark" | xclip -selection clipboard
    # xclip may take the selection only after it has returned.
    wait_until "the clipboard holds the mark" marked
}
copied() {
    local out=""
    for _ in $(seq 200); do
        out="$(clipboard || true)"
        [[ -n "$out" && "$out" != "$clipboard_mark" ]] && break
        sleep 0.05
    done
    echo "$out"
}

# Popups of the program (a list, a menu): open_popup COMMAND... runs the command and returns once
# a window of the program's shows that did not before; close_popup COMMAND... runs the command and
# returns once that window has gone. Others may come and go meanwhile (a tooltip hides as the pointer
# leaves its button).
popup_before=""
popup=""
new_windows() { comm -13 <(echo "$popup_before") <(shown_windows "$pid"); }
popup_shown() { [[ -n "$(new_windows)" ]]; }
popup_gone() { [[ -z "$(comm -12 <(echo "$popup") <(shown_windows "$pid"))" ]]; }
open_popup() {
    popup_before="$(shown_windows "$pid")"
    "$@"
    wait_until "a popup of the program shows" popup_shown
    popup="$(new_windows)"
}
close_popup() {
    "$@"
    wait_until "the popup has gone" popup_gone
}

# aim_at WINDOW: the client area that at, click and the field helpers take coordinates in.
aim_at() {
    read -r x0 y0 < <(xwininfo -id "$1" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
}
at() { xdotool mousemove "$((x0 + $1))" "$((y0 + $2))"; }
# click X Y: nothing to wait for, as the X server hands the program the inputs in order; the
# answer a later step needs is waited for there.
# A second click at the place of the last within the double-click time (500 ms, Wine's and
# Windows' default, and more than Qt's) is a double-click, which a combo box takes otherwise than
# a click: a click at the same place first waits until that time has passed since the last one.
double_click_ms=600
last_click=""
last_click_ms=0
click() {
    local now
    now="$(date +%s%3N)"
    if [[ "$last_click" == "$1 $2" ]] && ((now - last_click_ms < double_click_ms)); then
        sleep "$(printf '0.%03d' "$((double_click_ms - (now - last_click_ms)))")"
    fi
    at "$1" "$2"
    xdotool click 1
    last_click="$1 $2"
    last_click_ms="$(date +%s%3N)"
}
type_into() {  # type_into X Y TEXT: click the field, select all, delete, type
    click "$1" "$2"
    xdotool key ctrl+a BackSpace
    [[ -z "$3" ]] || xdotool type --delay 20 -- "$3"
}
read_field() {  # read_field X Y: click, select all, copy, read the clipboard
    mark_clipboard
    click "$1" "$2"
    xdotool key ctrl+a ctrl+c
    copied
}
# select_type INDEX: open the data-type list at its place in both windows, pick with the keys.
select_type() {
    open_popup click 128 75
    xdotool key Home
    for _ in $(seq "$1"); do xdotool key Down; done
    close_popup xdotool key Return
}

# above_other NOTE MAIN OTHER: activates and raises the window OTHER, and checks that the topmost
# window MAIN stays above it.
above_other() {
    xdotool windowactivate "$3" 2>/dev/null || true
    xdotool windowraise "$3"
    check_soon "$1: other program active" "$3" active_window
    rest  # what the raise may still do to the stacking order
    check "$1: window above it" "yes" \
        "$([[ "$(stack_index "$2")" -gt "$(stack_index "$3")" ]] && echo yes || echo no)"
}
