#!/bin/bash
# Installs what is missing, builds the tool and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run
cmake --preset default -DZRV_BUILD_TESTS=OFF >/dev/null
cmake --build build --target zrv -j "$(nproc)"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "Built build/ui/qt/zrv; no desktop session here (DISPLAY is not set) to show its window in." >&2
    exit 1
fi
exec build/ui/qt/zrv
