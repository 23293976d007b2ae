#!/bin/bash
# Installs what is missing, builds the tool optimised and makes its Debian package,
# build-package/zrv_<version>_<arch>.deb, for `sudo apt-get install ./build-package/zrv_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run package
cmake --preset package >/dev/null
cmake --build build-package --target zrv -j "$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/zrv_*.deb
