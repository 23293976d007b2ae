#!/bin/bash
# Installs what is missing, cross-builds the Windows programs optimised and makes what to hand out:
# the portable build-win32-package/zrv.exe and zrv-cli.exe (stripped; one file each, only system
# DLLs), beside them what the LGPL has go with zrv-cli.exe, which links libmodbus statically (its
# licence, Debian's copyright file and the source package it was built from, libmodbus[-_]*), and
# the installer package build-win32-package/zrv-<version>-x64.msi (made from the same files; it
# puts zrv-cli on the PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build win
out=build-win32-package
libmodbus="$PWD/build-libmodbus-win32"
tools/libmodbus-windows.sh "$libmodbus"
cmake --preset windows-package -DZRV_LIBMODBUS_DIR="$libmodbus" >/dev/null
cmake --build "$out" --target zrv zrv_cli zrv_msi -j "$(nproc)"
x86_64-w64-mingw32-strip -o "$out/zrv.exe" "$out/ui/win32/zrv.exe"
x86_64-w64-mingw32-strip -o "$out/zrv-cli.exe" "$out/cli/zrv-cli.exe"
rm -f "$out"/libmodbus[-_]*
cp "$libmodbus"/dist/* "$out/"
for file in "$out/zrv.exe" "$out/zrv-cli.exe" "$out"/libmodbus[-_]* "$out"/zrv-*-x64.msi; do
    bytes="$(stat -c %s "$file")"
    printf '%-44s %9d bytes %6d KiB
' "$file" "$bytes" "$(((bytes + 1023) / 1024))"
done
