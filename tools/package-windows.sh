#!/bin/bash
# Installs what is missing, cross-builds the Windows program optimised and makes the two things to
# hand out: the portable build-win32-package/zrv.exe (stripped; one file, only system DLLs) and the
# installer package build-win32-package/zrv-<version>-x64.msi (made from the same stripped file),
# and prints their sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build win
cmake -S . -B build-win32-package --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DZRV_BUILD_TESTS=OFF >/dev/null
cmake --build build-win32-package --target zrv zrv_msi -j "$(nproc)"
x86_64-w64-mingw32-strip -o build-win32-package/zrv.exe build-win32-package/ui/win32/zrv.exe
# What to hand out, with the sizes the README leaves to this output.
for f in build-win32-package/zrv.exe build-win32-package/zrv-*-x64.msi; do
    echo "$f: $(stat -c %s "$f") bytes ($(($(stat -c %s "$f") / 1024)) KiB)"
done
