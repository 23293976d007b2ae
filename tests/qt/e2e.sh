#!/bin/bash
# Drives the built program as a user would, on a display with a window manager (run it through
# with-display.sh): types and clicks with xdotool, reads fields back through the clipboard, and
# checks the frame, the topmost place and the error report. Usage: e2e.sh PROGRAM SCREENSHOT_DIR
set -euo pipefail
program="$1"
shots="$2"
mkdir -p "$shots"

source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/../x11.sh"

other_zrv() { windows_of zrv | grep -v -x "$main"; }
no_report() { [[ -z "$(other_zrv)" ]]; }
has() { grep -q "$1" <<<"$2" && echo yes || echo no; }
# mwm_bits WINDOW FIELD MASK: FIELD (1 functions, 2 decorations) of _MOTIF_WM_HINTS and MASK, or
# "unset" without the hint or its flag
mwm_bits() {
    local hints
    read -r -a hints < <(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ',')
    ((${#hints[@]} == 5 && (hints[0] & $2))) || { echo unset; return 0; }
    echo $((hints[$2] & $3))
}

# Started under a German locale: the decimal separator is read before the window exists.
LC_ALL=de_DE.UTF-8 "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main="$(wait_for windows_of zrv | head -n1)"
wait_until "the window is shown and active" ready "$main"
aim_at "$main"
byte0=(36 34) byte1=(68 34) byte2=(100 34) byte3=(132 34) result=(76 114)
combine=(72 148) split=(168 148)

echo "== frame"
check "caption" '"数据转换工具（ZRV）"' "$(name_of "$main")"
check "window class is the title" 'WM_CLASS(STRING) = "zrv", "zrv"' "$(xprop -id "$main" WM_CLASS)"
read -r left _ top _ < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.* = //; s/,//g')
check "frame position" "365 161" "$((x0 - left)) $((y0 - top))"
check "client size" "258x190" "$(client_size "$main")"
actions="$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)"
check "can close" "yes" "$(grep -q _NET_WM_ACTION_CLOSE <<<"$actions" && echo yes || echo no)"
check "can minimise" "yes" "$(grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" && echo yes || echo no)"
check "cannot maximise" "no" "$(grep -q _NET_WM_ACTION_MAXIMIZE <<<"$actions" && echo yes || echo no)"
check "cannot resize" "no" "$(grep -q _NET_WM_ACTION_RESIZE <<<"$actions" && echo yes || echo no)"
xdotool windowsize "$main" 400 300
rest
check "size request refused" "258x190" "$(client_size "$main")"

echo "== combine and split"
click "${combine[@]}"
check "start: Combine gives 0" "0" "$(read_field "${result[@]}")"
select_type 4
type_into "${byte0[@]}" 3f
type_into "${byte1[@]}" 00
click "${combine[@]}"
check "Combine single 3F000000" "0,5" "$(read_field "${result[@]}")"
type_into "${result[@]}" "-1,5"
click "${split[@]}"
check "Split -1,5: byte 0" "BF" "$(read_field "${byte0[@]}")"
check "Split -1,5: byte 1" "C0" "$(read_field "${byte1[@]}")"
check "Split -1,5: byte 2" "00" "$(read_field "${byte2[@]}")"
check "Split -1,5: byte 3" "00" "$(read_field "${byte3[@]}")"
select_type 6
type_into "${byte0[@]}" fb
type_into "${byte1[@]}" 2e
type_into "${byte2[@]}" e9
type_into "${byte3[@]}" d2
click "${combine[@]}"
check "Combine MODBUS signed" "-12345678" "$(read_field "${result[@]}")"
# A field that a middle or right click brings the focus to has its whole text selected.
click "${combine[@]}"
at "${byte1[@]}"
mark_clipboard
xdotool click 2 key ctrl+c
check "middle click selects all" "2e" "$(copied)"
click "${combine[@]}"
at "${byte2[@]}"
mark_clipboard
open_popup xdotool click 3  # the field's menu
close_popup xdotool key Escape
xdotool key ctrl+c
check "right click selects all" "e9" "$(copied)"
check "middle click pasted nothing" "2e" "$(read_field "${byte1[@]}")"
at 240 120
screenshot "$shots/zrv-e2e-window.png"

echo "== error report"
select_type 4
type_into "${result[@]}" 1e300
click "${split[@]}"
box="$(wait_for other_zrv | head -n1)"
check_soon "report caption" '"zrv"' 'name_of "$box"'
check_soon "report above the main window" "yes" \
    '[[ "$(stack_index "$box")" -gt "$(stack_index "$main")" ]] && echo yes || echo no'
screenshot "$shots/zrv-e2e-report.png"
actions="$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)"
check "report can close" "yes" "$(has _NET_WM_ACTION_CLOSE "$actions")"
check "report cannot maximise" "no" "$(has _NET_WM_ACTION_MAXIMIZE "$actions")"
# MWM: functions minimise 8, maximise 16; decorations minimise 32, maximise 64.
check "report frame asks for no minimise or maximise" "0" "$(mwm_bits "$box" 1 24)"
check "report frame has no minimise or maximise button" "0" "$(mwm_bits "$box" 2 96)"
# openbox offers minimise on every window whatever the hints; the report comes back at once: its
# state changes twice (hidden, shown again), or more, and ends without "hidden".
spy_on "$box" _NET_WM_STATE
xdotool windowminimize "$box"
back() { (($(spied_changes) >= 2)) && ! grep -q _NET_WM_STATE_HIDDEN <<<"$(spied_value)"; }
poll back || true  # the checks tell what came instead
spy_off
check "report not minimised" "no" "$(has _NET_WM_STATE_HIDDEN "$(xprop -id "$box" _NET_WM_STATE)")"
check "main window not minimised with it" "no" \
    "$(has _NET_WM_STATE_HIDDEN "$(xprop -id "$main" _NET_WM_STATE)")"
wait_until "the report is active" ready "$box"
xdotool key ctrl+c
check_soon "Ctrl+C in the report" "$(printf -- '---------------------------\nzrv\n---------------------------\nFloating point overflow.\n---------------------------\nOK   \n---------------------------')" \
    'xclip -o -selection clipboard'
xdotool key Return
check_soon "report closed" "" other_zrv
check "byte fields unchanged" "fb" "$(read_field "${byte0[@]}")"
check "topmost after the report" "yes" "$(yes_no has_state "$main" _NET_WM_STATE_ABOVE)"

echo "== topmost"
xmessage -geometry 400x200+300+150 "another program" &
other_pid=$!
trap 'kill "$pid" "$other_pid" 2>/dev/null || true' EXIT
other="$(wait_for windows_of xmessage | head -n1)"
above_other "at start" "$main" "$other"
screenshot "$shots/zrv-e2e-topmost.png"
xdotool windowminimize "$main"
check_soon "minimised" "yes" 'yes_no has_state "$main" _NET_WM_STATE_HIDDEN'
xdotool windowactivate "$main"
wait_until "the window is back and active" ready "$main"
above_other "after restore" "$main" "$other"

echo "== close"
xdotool windowactivate "$main"
wait_until "the window is active" ready "$main"
xdotool key alt+F4
status=0
wait "$pid" || status=$?
check "exit code" "0" "$status"
screenshot "$shots/zrv-e2e-closed.png"

echo "== started through a link, in Chinese"
# The title follows the link's name; the window class stays the installed program's. Qt's own
# texts (the report's button) follow the user's language.
links="$(mktemp -d)"
ln -s "$program" "$links/CONVERT.EXE"
env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=zh_CN.UTF-8 "$links/CONVERT.EXE" &
pid=$!
main="$(wait_for windows_of zrv | head -n1)"
check_soon "link: window class" 'WM_CLASS(STRING) = "zrv", "zrv"' 'xprop -id "$main" WM_CLASS'
check_soon "link: icon name is the title" '"Convert"' \
    'xprop -id "$main" _NET_WM_ICON_NAME | sed "s/.* = //"'
wait_until "the window is shown and active" ready "$main"
aim_at "$main"
select_type 4
type_into "${result[@]}" 1e300
click "${split[@]}"
box="$(wait_for other_zrv | head -n1)"
check_soon "link: report caption" '"Convert"' 'name_of "$box"'
check_soon "link: report window class" 'WM_CLASS(STRING) = "zrv", "zrv"' 'xprop -id "$box" WM_CLASS'
wait_until "the report is active" ready "$box"
screenshot "$shots/zrv-e2e-report-zh_CN.png"
xdotool key ctrl+c
check_soon "link: report text and Qt's Chinese OK" "$(printf -- '---------------------------\nConvert\n---------------------------\nFloating point overflow.\n---------------------------\n确定   \n---------------------------')" \
    'xclip -o -selection clipboard' 
xdotool key Return
wait_until "the report has closed" no_report
xdotool windowactivate "$main"
wait_until "the window is active" ready "$main"
xdotool key alt+F4
status=0
wait "$pid" || status=$?
check "link: exit code" "0" "$status"
rm -rf "$links"

checks_done
