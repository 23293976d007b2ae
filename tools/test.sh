#!/bin/bash
# Installs what is missing, builds everything and runs every test: the core and the command line
# under AddressSanitizer and UndefinedBehaviorSanitizer with bounded fuzz runs, the Windows build
# under Wine, then the whole suite, window tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run test win
jobs="$(nproc)"

echo "== Sanitizer build (clang): core and command-line tests and fuzzing"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZRV_BUILD_UI=OFF -DZRV_SANITIZE=ON -DZRV_BUILD_FUZZ=ON -DZRV_FUZZ_SECONDS=60 -DZRV_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure

echo "== Windows build (mingw-w64): every test under Wine"
cmake -S . -B build-win32 --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZRV_WERROR=ON >/dev/null
cmake --build build-win32 -j "$jobs"
# A failure here fails the command at the end; the full build's summary still comes last.
windows_status=0
ctest --test-dir build-win32 --output-on-failure || windows_status=$?
((windows_status == 0)) || echo "== Windows tests failed (see above); the full build runs all the same"

echo "== Full build (g++): every test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZRV_BUILD_TESTS=ON -DZRV_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure
exit "$windows_status"
