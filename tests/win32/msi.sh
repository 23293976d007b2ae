#!/bin/bash
# Installs the Windows installer package under Wine as an administrator would, silently, checks
# what it put in place (both programs and Asio's copyright file beside them, nothing else in their
# folder; the PATH entry that finds zrv-cli, Start-menu shortcut, uninstall entry), uninstalls it
# and checks that all of it is gone and PATH is as before. NOTICE is the build's copy of Asio's
# copyright file, which the installed one must equal. Needs a display (msiexec loads the window
# system): run it through with-display.sh.
# Usage: msi.sh WINEPREFIX MSI VERSION NOTICE
set -euo pipefail
source "$(dirname "$0")/../../tools/wine.sh"
wine_prefix "$1"
msi="$2"
version="$3"
notice="$4"

source "$(dirname "$0")/../checks.sh"

product_code="$(msiinfo export "$msi" Property | awk -F'\t' '$1 == "ProductCode" {print $2}' | tr -d '\r')"
program="$WINEPREFIX/drive_c/Program Files/zrv/zrv.exe"
cli="$WINEPREFIX/drive_c/Program Files/zrv/zrv-cli.exe"
folder="$(dirname "$program")"
# Per machine the shortcut belongs in the common Start menu; Wine's msiexec puts it in the user's.
shortcuts=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/数据转换工具.lnk"
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/数据转换工具.lnk")
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
shortcut() {
    local s
    for s in "${shortcuts[@]}"; do [[ -f "$s" ]] && echo "$s"; done
    return 0
}
# The values of a registry key as NAME=VALUE lines, read from reg's UTF-16 export so that the
# Chinese texts survive; nothing when the key does not exist.
key_values() {
    local file="$WINEPREFIX/drive_c/zrv-key.reg"
    rm -f "$file"
    wine reg export "$1" 'C:\zrv-key.reg' /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n 's/^"\([^"]*\)"="\(.*\)"$/\1=\2/p'
    rm -f "$file"
}
value() { grep "^$2=" <<<"$1" | cut -d= -f2- || true; }
# The system's PATH as the registry holds it (the machine's environment, which the package extends).
system_path() {
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH |
        tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p'
}
path_before="$(system_path)"
check "system PATH before the install" "yes" "$([[ -n "$path_before" ]] && echo yes || echo no)"

echo "== install"
status=0
wine msiexec /i "$(winepath -w "$msi")" /qn || status=$?
check "msiexec /i exit code" "0" "$status"
check "program in Program Files" "yes" "$(yes_no test -s "$program")"
check "zrv-cli.exe beside it" "yes" "$(yes_no test -s "$cli")"
# zrv-cli.exe holds Asio's code: its copyright and licence (Boost Software License 1.0) go with
# it, as the build took them from Debian's libasio-dev.
check "Asio's copyright file beside it, as built" "yes" \
    "$(yes_no cmp -s "$notice" "$folder/asio-copyright.txt")"
check "Asio's licence in it" "yes" \
    "$(yes_no grep -q "Boost Software License - Version 1.0" "$folder/asio-copyright.txt")"
check "nothing else in the folder" "asio-copyright.txt zrv-cli.exe zrv.exe" \
    "$(find "$folder" -mindepth 1 -printf '%P\n' 2>/dev/null | LC_ALL=C sort | xargs)"
check "install folder at the end of the system PATH" "$path_before;"'C:\Program Files\zrv\' \
    "$(system_path)"
# A console started now finds the program by its name alone, as cmd searches PATH.
check "zrv-cli found through PATH" "zrv-cli $version" \
    "$(cd / && wine cmd /c zrv-cli --version 2>&1 | tr -d '\r' | head -n1)"
check "Start-menu shortcut 数据转换工具" "1" "$(shortcut | grep -c . || true)"
check "shortcut points at the program" "yes" \
    "$(yes_no grep -aq 'zrv\\zrv.exe' "$(shortcut | head -n1)")"
values="$(key_values "$uninstall_key")"
check "uninstall entry: name" "数据转换工具 (zrv)" "$(value "$values" DisplayName)"
check "uninstall entry: version" "$version" "$(value "$values" DisplayVersion)"
check "uninstall entry: publisher" "zrv" "$(value "$values" Publisher)"

echo "== uninstall"
status=0
wine msiexec /x "$(winepath -w "$msi")" /qn || status=$?
check "msiexec /x exit code" "0" "$status"
check "program removed" "no" "$(yes_no test -e "$program")"
check "zrv-cli.exe removed" "no" "$(yes_no test -e "$cli")"
# Wine's msiexec takes the entry out but leaves the ";" that it was appended with. Wine's cmd stops
# searching PATH at an empty entry, so the value goes back as it was for the next run.
path_after="$(system_path)"
check "system PATH as before" "$path_before" "${path_after%;}"
if [[ "$path_after" == "$path_before;" ]]; then
    wine reg add 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH \
        /t REG_EXPAND_SZ /d "$path_before" /f >/dev/null
fi
check "install folder removed" "no" "$(yes_no test -e "$folder")"
check "shortcut removed" "" "$(shortcut)"
check "uninstall entry removed" "" "$(key_values "$uninstall_key")"
check "our registry key removed" "" "$(key_values 'HKLM\Software\zrv')"

checks_done
