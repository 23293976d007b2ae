#!/bin/bash
# Cross-builds libmodbus, zrv-cli's MODBUS transport, for the Windows programs from Debian's
# source package, the same version as the installed libmodbus-dev of the Linux build: a static
# library for x86_64-w64-mingw32 (the posix compilers of cmake/mingw-w64-x86_64.cmake). OUTDIR
# (default build-libmodbus-win32, where CMake's ZRV_LIBMODBUS_DIR looks) then holds
#   include/modbus/*.h, lib/libmodbus.a     what CMake's zrv::modbus_io links
#   dist/                                   what the LGPL has go out with the programs: the
#                                           licence, Debian's copyright file and the source
#                                           package exactly as apt-get source fetched it
#   source-version                          the Debian version built, written last
# and nothing else. Does nothing when OUTDIR holds the build of that version. apt reads a
# configuration of its own in OUTDIR (deb-src entries for the Debian archives the system uses,
# lists and cache beside them), so the system's lists stay as they are; apt checks the files
# against the archive's signed indexes.
# Usage: tools/libmodbus-windows.sh [OUTDIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../build-libmodbus-win32}"
host=x86_64-w64-mingw32
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

"$here/deps.sh" build win
version="$(dpkg-query -W -f='${source:Version}' libmodbus-dev)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
if [[ "$(cat "$out/source-version" 2>/dev/null)" == "$version" && -f "$out/lib/libmodbus.a" ]]; then
    echo "libmodbus $version for Windows: up to date in $out"
    exit 0
fi
echo "== libmodbus $version for Windows: fetching Debian's source package, cross-building it"

rm -rf "$out/include" "$out/lib" "$out/dist" "$out/work" "$out/source-version"
work="$out/work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" \
    "$work/source" "$work/build"

# run LOG COMMAND...: runs quietly; on failure shows the end of its output and stops.
run() {
    local log="$work/$1"
    shift
    "$@" >"$log" 2>&1 || {
        echo "libmodbus-windows.sh: failed: $*" >&2
        tail -n 40 "$log" >&2
        exit 1
    }
}

# The Debian archives the system installs from, as source archives; without their release files
# (lists not yet fetched), Debian's own.
repos="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Created-By: Packages' 'Origin: Debian' | sort -u)"
if [[ -z "$repos" ]]; then
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    repos="http://deb.debian.org/debian $codename main
http://deb.debian.org/debian $codename-updates main
http://deb.debian.org/debian-security $codename-security main"
fi
while read -r uri suite component; do
    echo "deb-src [signed-by=$keyring] $uri $suite $component"
done <<<"$repos" >"$work/apt/sources.list"
cat >"$work/apt/apt.conf" <<EOF
Dir::Etc::SourceList "$work/apt/sources.list";
Dir::Etc::SourceParts "$work/apt/sources.list.d";
Dir::State::Lists "$work/apt/lists";
Dir::Cache "$work/apt/cache";
Acquire::Languages "none";
EOF
# As root apt downloads as the user _apt, who may not write to our directory.
[[ "$(id -u)" -eq 0 ]] && echo 'APT::Sandbox::User "root";' >>"$work/apt/apt.conf"
export APT_CONFIG="$work/apt/apt.conf"
run apt-update.log apt-get update --error-on=any
(cd "$work/source" && run apt-source.log apt-get source "libmodbus=$version") || {
    echo "libmodbus-windows.sh: the archive has no libmodbus $version (the installed" \
        "libmodbus-dev); update it: apt-get install --only-upgrade libmodbus-dev" >&2
    exit 1
}
unset APT_CONFIG
sources=()
for file in "$work/source"/libmodbus_*; do
    [[ -f "$file" ]] && sources+=("$file")
done
tree="$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libmodbus-*')"

# Debian's own way to its build system (dh --with autoreconf), then only the library: static, no
# tests, no documentation.
(cd "$tree" && run autoreconf.log autoreconf -fi)
(cd "$work/build" && run configure.log "$tree/configure" --host=$host \
    CC=$host-gcc-posix CXX=$host-g++-posix --prefix="$out" --enable-static --disable-shared \
    --disable-tests --without-documentation --disable-dependency-tracking)
run make.log make -C "$work/build/src" -j "$(nproc)" install
rm -f "$out/lib/libmodbus.la"

mkdir -p "$out/dist"
cp "$tree/COPYING.LESSER" "$out/dist/libmodbus-COPYING.LESSER.txt"
cp "$tree/debian/copyright" "$out/dist/libmodbus-copyright.txt"
cp "${sources[@]}" "$out/dist/"
rm -rf "$work"
echo "$version" >"$out/source-version"
echo "libmodbus $version for Windows: built in $out"
