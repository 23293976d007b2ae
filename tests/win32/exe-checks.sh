#!/bin/bash
# Checks of the built executable as a file.
#   exe-checks.sh version WINEPREFIX EXE VERSION_INFO_EXE VERSION
#       the version resource as Windows reads it (GetFileVersionInfoW under Wine): the numeric
#       file and product versions and the strings
#   exe-checks.sh imports OBJDUMP EXE [DLL...]
#       the DLLs it imports: system DLLs only, so that the one file runs on any Windows; a runtime
#       DLL of the compiler (libstdc++, libgcc, winpthread) would be missing there. The DLLs named
#       are allowed besides those of the window (e.g. ws2_32.dll for zrv-cli's MODBUS TCP).
set -euo pipefail

source "$(dirname "$0")/../checks.sh"

case "$1" in
    version)
        source "$(dirname "$0")/../../tools/wine.sh"
        wine_prefix "$2"
        exe="$(winepath -w "$3")"
        info="$(wine "$4" "$exe" | tr -d '\r')"
        version="$5"
        field() { grep "^$1" <<<"$info" | head -n1 || true; }
        # the line of the helper's output, what it must say
        rows=(
            "FILEVERSION |FILEVERSION $version"
            "PRODUCTVERSION |PRODUCTVERSION $version"
            "FileVersion=|FileVersion=$version"
            "ProductVersion=|ProductVersion=$version"
            "OriginalFilename=|OriginalFilename=zrv.exe"
            "ProductName=|ProductName=zrv"
        )
        for row in "${rows[@]}"; do
            check "version resource: ${row%%|*}" "${row#*|}" "$(field "${row%%|*}")"
        done
        ;;
    imports)
        dlls="$("$2" -p "$3" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)"
        check "imports some DLL" "yes" "$([[ -n "$dlls" ]] && echo yes || echo no)"
        system=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll"
        system+=" ole32.dll oleaut32.dll shcore.dll shell32.dll user32.dll uxtheme.dll version.dll "
        for extra in "${@:4}"; do
            system+="${extra,,} "
        done
        for dll in $dlls; do
            check "imports $dll: a system DLL" "yes" \
                "$([[ "$system" == *" $dll "* ]] && echo yes || echo no)"
        done
        ;;
    *) echo "usage: $0 version|imports ..." >&2; exit 2 ;;
esac

checks_done
