#!/bin/bash
# Installs what is missing, cross-builds the Windows program optimised and makes the two things to
# hand out: the portable build-win32-package/zrv.exe (stripped; one file, only system DLLs) and the
# installer package build-win32-package/zrv-<version>-x64.msi (made from the same stripped file).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build win
cmake --preset windows-package >/dev/null
cmake --build build-win32-package --target zrv zrv_msi -j "$(nproc)"
x86_64-w64-mingw32-strip -o build-win32-package/zrv.exe build-win32-package/ui/win32/zrv.exe
ls -l build-win32-package/zrv.exe build-win32-package/zrv-*-x64.msi
