#!/bin/bash
# Installs what is missing, cross-builds the Windows programs optimised and makes what to hand out:
# the portable build-win32-package/zrv.exe and zrv-cli.exe (stripped; one file each, only system
# DLLs), beside them asio-copyright.txt, the copyright and licence of Asio, whose code zrv-cli.exe
# holds, and the installer package build-win32-package/zrv-<version>-x64.msi (made from the same
# files; it puts zrv-cli on the PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build win
out=build-win32-package
cmake --preset windows-package >/dev/null
cmake --build "$out" --target zrv zrv_cli zrv_msi -j "$(nproc)"
x86_64-w64-mingw32-strip -o "$out/zrv.exe" "$out/ui/win32/zrv.exe"
x86_64-w64-mingw32-strip -o "$out/zrv-cli.exe" "$out/cli/zrv-cli.exe"
# The MSI's copy, made by CMake from Debian's libasio-dev.
cp "$out/dist/windows/asio-copyright.txt" "$out/"
for file in "$out/zrv.exe" "$out/zrv-cli.exe" "$out/asio-copyright.txt" "$out"/zrv-*-x64.msi; do
    bytes="$(stat -c %s "$file")"
    printf '%-44s %9d bytes %6d KiB
' "$file" "$bytes" "$(((bytes + 1023) / 1024))"
done
