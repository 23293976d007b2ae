#!/bin/bash
# Start-up benchmark of the Windows program under Wine: cross-builds zrv.exe and a minimal Win32
# window (one static label with a Chinese text, bench/startup/minimal_window_win32.cpp) optimised
# with the same toolchain and flags, strips both as they would ship, then, under a private Xvfb
# with openbox and a warm Wine prefix, times each from process start to its window being mapped,
# alternating them, and prints medians and the ratio to the baseline, and the stripped sizes.
# Usage: tools/bench-startup-windows.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run bench test win
jobs="$(nproc)"
runs=20
[[ "${1:-}" == "--runs" ]] && runs="$2"

echo "== Build"
cmake --preset windows-startup >/dev/null
cmake --build build-win32-bench --target zrv zrv_minimal_window_win32 -j "$jobs"
# The driver runs on Linux: it watches the X server for the window's MapNotify.
cmake --preset startup >/dev/null
cmake --build build-startup --target zrv_startup_bench -j "$jobs"
out=build-win32-bench/stripped
mkdir -p "$out"
x86_64-w64-mingw32-strip -o "$out/zrv.exe" build-win32-bench/ui/win32/zrv.exe
x86_64-w64-mingw32-strip -o "$out/minimal.exe" build-win32-bench/bench/startup/zrv_minimal_window_win32.exe

source tools/display.sh
source tools/wine.sh
wine_start "$PWD/build-win32-bench/wineprefix"
keeper=""
finish() {
    [[ -n "$keeper" ]] && kill "$keeper" 2>/dev/null
    wine_stop "$WINEPREFIX"
    stop_display
}
trap finish EXIT
start_display
# Keeps the prefix's desktop process running between the runs, as the desktop is on Windows;
# otherwise every start would pay for starting it again.
wine "$out/minimal.exe" >/dev/null 2>&1 &
keeper=$!
sleep 2

echo "== Start-up under Wine $(wine --version) on Xvfb $DISPLAY with openbox, $runs alternating runs each"
build-startup/bench/startup/zrv_startup_bench --runs "$runs" \
    "zrv=$(command -v wine):$PWD/$out/zrv.exe" "minimal=$(command -v wine):$PWD/$out/minimal.exe"
echo "== Stripped sizes"
for f in "$out/zrv.exe" "$out/minimal.exe"; do
    echo "$(basename "$f"): $(stat -c %s "$f") bytes ($(($(stat -c %s "$f") / 1024)) KiB)"
done
