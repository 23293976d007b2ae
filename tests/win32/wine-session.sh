#!/bin/bash
# Starts or stops the Wine session of a test run: `start` creates the prefix if needed and keeps
# its wineserver running with the prefix's services, `stop` ends them.
# Usage: wine-session.sh start|stop PREFIX
set -euo pipefail
source "$(dirname "$0")/../../tools/wine.sh"
case "$1" in
    start) wine_start "$2" ;;
    stop) wine_stop "$2" ;;
    *) echo "usage: $0 start|stop PREFIX" >&2; exit 2 ;;
esac
