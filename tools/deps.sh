#!/bin/bash
# Installs the Debian packages that the given steps need (build, run, test, bench, package) and are
# missing.
# Usage: tools/deps.sh build run
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

want=()
for step in "$@"; do
    while read -r s pkg; do
        [[ "$s" == "$step" ]] && want+=("$pkg")
    done < <(grep -v '^#' "$here/packages.txt")
done

missing=()
for pkg in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

sudo=()
[[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

# The core's tests run once under a locale whose decimal point is ","; the window's once under
# Chinese, for Qt's translated texts.
if [[ " $* " == *" test "* ]]; then
    for wanted in de_DE zh_CN; do
        locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8$" && continue
        "${sudo[@]}" sed -i "s/^# *$wanted.UTF-8 UTF-8/$wanted.UTF-8 UTF-8/" /etc/locale.gen
        grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen ||
            echo "$wanted.UTF-8 UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
        "${sudo[@]}" locale-gen >/dev/null
    done
fi
