#!/bin/bash
# Installs what is missing, builds everything and runs every test: the core and the command line
# under AddressSanitizer and UndefinedBehaviorSanitizer with bounded fuzz runs, the Windows build
# under Wine, then the whole suite, window tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run test win
jobs="$(nproc)"

echo "== Sanitizer build (clang): core and command-line tests and fuzzing"
cmake --preset sanitize -DZRV_WERROR=ON >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize

echo "== Windows build (mingw-w64): every test under Wine"
cmake --preset windows -DZRV_WERROR=ON >/dev/null
cmake --build --preset windows -j "$jobs"
# A failure here fails the command at the end; the full build's summary still comes last.
windows_status=0
ctest --preset windows || windows_status=$?
((windows_status == 0)) || echo "== Windows tests failed (see above); the full build runs all the same"

echo "== Full build (g++): every test"
cmake --preset default -DZRV_BUILD_TESTS=ON -DZRV_WERROR=ON >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default
exit "$windows_status"
