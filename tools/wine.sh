# Sourced by the commands that run the Windows build under Wine. wine_env PREFIX sets the
# environment for a 64-bit prefix; wine_prefix PREFIX also creates the prefix if it does not exist
# yet (once, under a lock, so that parallel runs share it); wine_start PREFIX then keeps its
# wineserver running, so that later programs start in about half a second; wine_stop PREFIX ends
# the wineserver and whatever still runs in the prefix.

# Replaced by a font that has the Chinese glyphs: the dialog and window fonts that Windows programs
# ask for by name; without it every Chinese character shows as a box.
wine_ui_fonts=(Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif"
    "Segoe UI" SimSun)
wine_cjk_font="WenQuanYi Micro Hei"

wine_env() {
    export WINEPREFIX="$1"
    export WINEARCH=win64
    # -all also keeps the wrapper's "wine32 is missing" hint quiet: the prefix is 64-bit only.
    export WINEDEBUG=-all
    # No prompts to install Mono or Gecko, and no Linux menu entries for the prefix's shortcuts.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

wine_prefix() {
    wine_env "$1"
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [[ -f "$WINEPREFIX/.zrv-ready" ]] && exit 0
        rm -rf "$WINEPREFIX"
        local log="$WINEPREFIX.log" font
        # No display: nothing of the prefix's own start-up may attach to a test's desktop.
        env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >"$log" 2>&1 ||
            { cat "$log" >&2; exit 1; }
        for font in "${wine_ui_fonts[@]}"; do
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ \
                /d "$wine_cjk_font" /f >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
        done
        # Everything the creation started has ended and the registry is on disk.
        wineserver -w
        touch "$WINEPREFIX/.zrv-ready"
    ) 9>"$1.lock"
}

wine_start() {
    wine_prefix "$1"
    # The server and the services that wineboot starts outlive the caller: none of them may hold
    # on to its output, or whoever reads that output would wait for them. Exit code 2: a
    # wineserver for this prefix is running already.
    wineserver -p </dev/null >/dev/null 2>&1 || [[ $? -eq 2 ]]
    env -u DISPLAY -u WAYLAND_DISPLAY wineboot </dev/null >/dev/null 2>&1
}

wine_stop() {
    wine_env "$1"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
