#!/bin/bash
# Installs what is missing, builds the core benchmark optimised and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build bench
cmake --preset bench >/dev/null
cmake --build build-bench --target zrv_bench -j "$(nproc)"
build-bench/bench/zrv_bench "$@"
