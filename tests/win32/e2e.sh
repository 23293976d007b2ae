#!/bin/bash
# Drives the Windows program under Wine as a user would, on a display with a window manager (run it
# through with-display.sh): types and clicks with xdotool, reads the value field back through the
# clipboard, and reads what the window shows (status bar, byte fields, error report, tooltip)
# with zrv_window_text.exe under the same wineserver. Checks the frame, the topmost place, the
# conversions of all seven types under a German locale, the error report, the hints, the tooltip
# timing, the tab order, a changed decimal separator and the exit code.
# Usage: e2e.sh WINEPREFIX PROGRAM HELPER_DIR SCREENSHOT_DIR
set -euo pipefail
prefix="$1"
program="$2"
helpers="$3"
shots="$4"
mkdir -p "$shots"
source "$(dirname "$0")/../../tools/wine.sh"
wine_prefix "$prefix"
# Wine takes the user's locale from these: the decimal separator is ",". The prefix keeps a
# separator set by SetLocaleInfoW, so an earlier run that stopped half-way is undone first.
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
wine "$helpers/zrv_set_decimal.exe" "," >/dev/null

source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/../x11.sh"

probe() { wine "$helpers/zrv_window_text.exe" "$@"; }
windows_of_pid() {  # the managed windows of a process, bottom of the stacking order first
    local w
    for w in $(clients); do
        xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -q " = $1\$" && echo "$w"
    done
    return 0
}
main_window() {
    local w
    for w in $(windows_of_pid "$pid"); do
        [[ "$(name_of "$w")" == '"数据转换工具（ZRV）"' ]] && echo "$w"
    done
    return 0
}

wine "$program" &
pid=$!
restore_decimal=no
cleanup() {
    [[ "$restore_decimal" == yes ]] && wine "$helpers/zrv_set_decimal.exe" "," >/dev/null
    kill "$pid" ${other_pid:+"$other_pid"} 2>/dev/null || true
}
trap cleanup EXIT
main="$(wait_for main_window | head -n1)"
wait_for probe edits >/dev/null
wait_until "the window is shown and active" ready "$main"
aim_at "$main"

byte_xy=("36 34" "68 34" "100 34" "132 34")
result=(76 114) combine=(72 148) split=(168 148)
bytes_shown() { probe edits | awk '$1 ~ /,24$/ {printf "%s%s", sep, ($2 == "shown" ? $3 : "-"); sep=" "}'; }

echo "== start state"
check "byte fields 00, the two right-hand ones hidden; value empty" \
    "$(printf '%s\n' "24,24 shown 00" "56,24 shown 00" "88,24 hidden 00" "120,24 hidden 00" "24,104 shown ")" \
    "$(probe edits)"
click "${combine[@]}"
check "Combine gives 0" "0" "$(read_field "${result[@]}")"

echo "== frame"
check "caption" '"数据转换工具（ZRV）"' "$(name_of "$main")"
check "application title" "zrv" "$(probe title)"
# The application window carries the taskbar entry; the main window stays out of the taskbar.
taskbar=""
for w in $(windows_of_pid "$pid"); do
    has_state "$w" _NET_WM_STATE_SKIP_TASKBAR || taskbar="$w"
done
check "taskbar entry shows the title" '"zrv"' "$([[ -n "$taskbar" ]] && name_of "$taskbar")"
check "main window not in the taskbar" "yes" "$(yes_no has_state "$main" _NET_WM_STATE_SKIP_TASKBAR)"
check "position and client size" "365,161 258x190" "$(probe place)"
check "client size on the display" "258x190" "$(client_size "$main")"
check "topmost" "yes" "$(yes_no has_state "$main" _NET_WM_STATE_ABOVE)"
actions="$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)"
check "can close" "yes" "$(yes_no grep -q _NET_WM_ACTION_CLOSE <<<"$actions")"
check "can minimise" "yes" "$(yes_no grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions")"
check "cannot maximise" "no" "$(yes_no grep -q _NET_WM_ACTION_MAXIMIZE <<<"$actions")"
check "cannot resize" "no" "$(yes_no grep -q _NET_WM_ACTION_RESIZE <<<"$actions")"
xdotool windowsize "$main" 400 300
rest
check "size request refused" "258x190" "$(client_size "$main")"

echo "== combine"
# type index, the four byte texts (the 16-bit types use two), value shown; a German locale
combine_rows=(
    "0|ff fF|65535|unsigned 16-bit, lower case read"
    "1|FF FE|-2|signed 16-bit"
    "2|01 02 03 04|16909060|unsigned 32-bit"
    "3|FF FF FF FE|-2|signed 32-bit"
    "4|3f 00 00 00|0,5|single, decimal comma"
    "4|80 00 00 01|-1,40129846432482E-45|negative subnormal single keeps its sign"
    "5|04 D2 16 2E|12345678|MODBUS unsigned"
    "6|FB 2E E9 D2|-12345678|MODBUS signed"
)
for row in "${combine_rows[@]}"; do
    IFS='|' read -r type bytes value note <<<"$row"
    select_type "$type"
    i=0
    for b in $bytes; do
        # shellcheck disable=SC2086
        type_into ${byte_xy[$i]} "$b"
        i=$((i + 1))
    done
    click "${combine[@]}"
    check "Combine $note" "$value" "$(read_field "${result[@]}")"
done

echo "== split"
# type index, value typed, the byte fields afterwards ("-" for a hidden one)
split_rows=(
    "0|65535|FF FF - -|unsigned 16-bit"
    "1|-1|FF FF - -|signed 16-bit"
    "2|-1,9|FF FF FF FF|unsigned 32-bit truncates, decimal comma"
    "3|-2|FF FF FF FE|signed 32-bit"
    "4|-1,5|BF C0 00 00|single"
    "4|0,1|3D CC CC CD|single rounds to nearest"
    "5|12345678|04 D2 16 2E|MODBUS unsigned"
    "6|-12345678|FB 2E E9 D2|MODBUS signed"
    "2||00 00 00 00|empty value is 0"
    "1|abc|00 00 - -|no number is 0"
)
for row in "${split_rows[@]}"; do
    IFS='|' read -r type value bytes note <<<"$row"
    select_type "$type"
    type_into "${result[@]}" "$value"
    click "${split[@]}"
    check_soon "Split $note" "$bytes" bytes_shown
done
select_type 2
check_soon "a 16-bit Split wrote 00 into the hidden fields" "00 00 00 00" bytes_shown
at 240 120
screenshot "$shots/zrv-e2e-window.png"

echo "== error report"
select_type 4
type_into "${byte_xy[0]% *}" "${byte_xy[0]#* }" 3f
type_into "${result[@]}" 1e300
click "${split[@]}"
report="$(wait_for probe report)"
check "report caption and text" "$(printf '%s\n' zrv 'Floating point overflow.')" "$report"
report_box() {
    local w
    for w in $(windows_of_pid "$pid"); do
        [[ "$(name_of "$w")" == '"zrv"' && "$w" != "$taskbar" ]] && echo "$w"
    done
    return 0
}
box="$(wait_for report_box || true)"
check "report on the display" "yes" "$([[ -n "$box" ]] && echo yes || echo no)"
check "report above the main window" "yes" \
    "$([[ -n "$box" && "$(stack_index "$box")" -gt "$(stack_index "$main")" ]] && echo yes || echo no)"
wait_until "the report is active" ready "$box"
screenshot "$shots/zrv-e2e-report.png"
xdotool key Return
check_soon "report closed" "" 'probe report' 
check "byte fields unchanged" "3f 00 00 00" "$(bytes_shown)"
check "value field unchanged" "1e300" "$(read_field "${result[@]}")"
check "topmost after the report" "yes" "$(yes_no has_state "$main" _NET_WM_STATE_ABOVE)"
click "${combine[@]}"
check "usable after the report: Combine" "0,5" "$(read_field "${result[@]}")"

echo "== status bar hints"
select_type 0
# pointer position in the client area, the hint the status bar shows
hint_rows=(
    "36 34|输入一个字节的十六进制数|byte field 0"
    "68 34|输入一个字节的十六进制数|byte field 1"
    "100 34||where the hidden byte field 2 is"
    "128 75|选择数据类型|data-type list"
    "76 114|输入一数据|value field"
    "72 148|将2个或4个字节合成一个数据|Combine"
    "168 148|将一个数据拆成2个或4个字节|Split"
    "30 14||label over the byte fields"
    "160 14||byte-order label"
    "14 94||label over the value field"
    "240 120||bare window"
    "100 180||status bar"
)
for row in "${hint_rows[@]}"; do
    IFS='|' read -r xy hint note <<<"$row"
    # shellcheck disable=SC2086
    at $xy
    if [[ -n "$hint" ]]; then
        check_soon "hint: $note" "$hint" 'probe status'
    else  # no hint: nothing to wait for, the status bar must stay empty
        rest
        check "hint: $note" "$hint" "$(probe status)"
    fi
done
select_type 2
at 132 34
check_soon "hint: byte field 3 once shown" "输入一个字节的十六进制数" 'probe status' 

echo "== tooltip"
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
# tooltip_times X Y: moves the pointer onto the button at X,Y and prints when a new window of the
# program showed and when it went again, in ms after the move ("-" for never), and the tooltip's
# text while it showed.
tooltip_times() {
    local before now start shown_ms="-" hidden_ms="-" tip=""
    before="$(visible_windows)"
    at "$1" "$2"
    start=$(date +%s%N)
    for _ in $(seq 100); do
        now="$(visible_windows)"
        if [[ "$shown_ms" == - && "$now" != "$before" ]]; then
            shown_ms=$((($(date +%s%N) - start) / 1000000))
            tip="$(probe tooltip)"
        elif [[ "$shown_ms" != - && "$now" == "$before" ]]; then
            hidden_ms=$((($(date +%s%N) - start) / 1000000))
            break
        fi
        sleep 0.05
    done
    echo "$shown_ms $hidden_ms $tip"
}
click 240 120
# the way to the button (places to rest at and for how long, in turn), the button, the note
tooltip_rows=(
    "240 120 0.6|168 148|from the bare window"
    "240 120 0.6 72 148 0.25 120 148 0.1|168 148|from the other button, over the gap for 0.1 s"
)
for row in "${tooltip_rows[@]}"; do
    IFS='|' read -r way button note <<<"$row"
    read -ra way <<<"$way"
    for ((i = 0; i < ${#way[@]}; i += 3)); do
        at "${way[i]}" "${way[i + 1]}"
        sleep "${way[i + 2]}"
    done
    # shellcheck disable=SC2086
    read -r shown_ms hidden_ms tip < <(tooltip_times $button)
    echo "     $note: tooltip shown after $shown_ms ms, hidden after $hidden_ms ms"
    check "tooltip text, $note" "将一个数据拆成2个或4个字节" "$tip"
    check "tooltip shown after about 500 ms, $note" "yes" \
        "$([[ "$shown_ms" != - ]] && ((shown_ms >= 400 && shown_ms <= 1500)) && echo yes || echo no)"
    check "tooltip hidden about 2500 ms later, $note" "yes" \
        "$([[ "$hidden_ms" != - ]] && ((hidden_ms - shown_ms >= 2000 && hidden_ms - shown_ms <= 4000)) && echo yes || echo no)"
done
sleep 0.5  # as long as the tooltip's delay: time to show again, were it going to
check "tooltip not shown again on the same button" "" "$(probe tooltip)"
# A click hides the tooltip, and it stays away while the pointer stays on that button. The pointer
# rests away from the button first, so that it comes onto it anew; on it, it rests for less than the
# tooltip's delay before the click, then for more than it.
at 240 120
sleep 0.3
at "${combine[@]}"
sleep 0.2
xdotool click 1
sleep 1.2
check "no tooltip after a click, pointer still on the button" "" "$(probe tooltip)"
at 240 120
sleep 0.3
at "${combine[@]}"
check_soon "tooltip again once the pointer has come back" "将2个或4个字节合成一个数据" 'probe tooltip'

echo "== tab order"
# Four-byte layout; focus on Combine by a click, then Tab through the fields, typing into each:
# a field reached by Tab has its text selected, so typing replaces it.
select_type 2
click "${combine[@]}"
for b in a1 a2 a3 a4; do
    xdotool key Tab
    xdotool type --delay 20 -- "$b"
done
check "Tab: Combine, byte fields 0 to 3" "a1 a2 a3 a4" "$(bytes_shown)"
click "${combine[@]}"
for _ in 1 2 3 4 5; do xdotool key Tab; done
xdotool key End  # the data-type list: the last item, MODBUS signed
xdotool key Tab
xdotool type --delay 20 -- "-12345678"
xdotool key Tab space  # Split
check_soon "Tab: data-type list, value field, Split" "FB 2E E9 D2" bytes_shown

echo "== changed decimal separator"
select_type 4
i=0
for b in 3f 00 00 00; do
    # shellcheck disable=SC2086
    type_into ${byte_xy[$i]} "$b"
    i=$((i + 1))
done
# separator set by another program, the area its announcement names, the value a Combine shows;
# each row changes it, one naming another area follows one naming "intl", the last sets it back
separator_rows=(
    ".|intl|0.5"
    ",|NULL|0,5"
    ".|intl|0.5"
    ",|Windows|0,5"
)
restore_decimal=yes
for row in "${separator_rows[@]}"; do
    IFS='|' read -r point area value <<<"$row"
    check "separator $point set, announced with $area" "$point" \
        "$(wine "$helpers/zrv_set_decimal.exe" "$point" "$area")"
    click "${combine[@]}"
    check "Combine after $point announced with $area" "$value" "$(read_field "${result[@]}")"
done
restore_decimal=no

echo "== topmost"
xmessage -geometry 400x200+300+150 "another program" &
other_pid=$!
other="$(wait_for windows_of Xmessage | head -n1)"
above_other "at start" "$main" "$other"
screenshot "$shots/zrv-e2e-topmost.png"
# Minimised, the program keeps only its taskbar entry (the application window), iconified; it comes
# back whichever of its windows is activated: the taskbar entry, or the main window itself, as
# `wmctrl -i -a` does it (_NET_ACTIVE_WINDOW, then XMapRaised).
activate_taskbar_entry() { [[ -n "$taskbar" ]] && xdotool windowactivate "$taskbar"; }
activate_main_window() {
    xdotool windowactivate "$main" 2>/dev/null || true
    xdotool windowmap "$main" windowraise "$main"
}
for way in activate_taskbar_entry activate_main_window; do
    xdotool windowminimize "$main"
    check_soon "$way: minimised, main window not on the display" "no" 'yes_no viewable "$main"'
    check_soon "$way: minimised, taskbar entry iconified" "yes" \
        '[[ -n "$taskbar" ]] && yes_no has_state "$taskbar" _NET_WM_STATE_HIDDEN'
    "$way"
    check_soon "$way: restored" "yes" 'yes_no viewable "$main"'
    check_soon "$way: taskbar entry restored" "no" \
        '[[ -n "$taskbar" ]] && yes_no has_state "$taskbar" _NET_WM_STATE_HIDDEN'
    check_soon "$way: main window active" "$main" active_window
    check "$way: the window answers" "yes" "$([[ "$(probe place)" == "365,161 258x190" ]] && echo yes || echo no)"
    screenshot "$shots/zrv-e2e-restored-$way.png"
    above_other "$way" "$main" "$other"
    check "$way: topmost after restore" "yes" "$(yes_no has_state "$main" _NET_WM_STATE_ABOVE)"
done

echo "== close"
xdotool windowactivate "$main"
wait_until "the window is active" ready "$main"
xdotool key alt+F4
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
status="still running 10 s after Alt+F4"
if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
fi
check "exit code" "0" "$status"

checks_done
