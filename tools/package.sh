#!/bin/bash
# Installs what is missing, builds the tool optimised and makes its Debian package,
# build-package/zrv_<version>_<arch>.deb, for `sudo apt-get install ./build-package/zrv_*.deb`:
# the window (zrv), the command-line program (zrv-cli), their manual pages and the shell's
# completion of zrv-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run package
cmake --preset package >/dev/null
cmake --build build-package --target zrv zrv_cli zrv_man -j "$(nproc)"
rm -f build-package/zrv_*.deb
(cd build-package && cpack -G DEB)
deb="$(ls build-package/zrv_*.deb)"

# The package holds both programs, both pages where man finds them and the completion where
# bash-completion finds it.
contents="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
missing=0
for file in ./usr/bin/zrv ./usr/bin/zrv-cli ./usr/share/man/man1/zrv.1.gz \
    ./usr/share/man/man1/zrv-cli.1.gz ./usr/share/bash-completion/completions/zrv-cli; do
    grep -qxF "$file" <<<"$contents" || { echo "package.sh: $deb lacks $file" >&2; missing=1; }
done
((missing == 0)) || exit 1
ls -l "$deb"
