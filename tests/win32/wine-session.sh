#!/bin/bash
# Starts or stops the Wine session of a test run: `start` creates the prefix if needed, reserves the
# COM ports that the device tests link to their pty pairs (tests/device/wine_com.py) so that Wine's
# mount manager gives none of them to a serial port of the machine, and keeps its wineserver
# running with the prefix's services; `stop` ends them.
# Usage: wine-session.sh start|stop PREFIX
set -euo pipefail
here="$(dirname "$0")"
source "$here/../../tools/wine.sh"
case "$1" in
    start)
        wine_start "$2"
        # The mount manager reads the reservations when the session starts: after new ones the
        # session starts again.
        reserved="$(/usr/bin/python3 "$here/../device/wine_com.py" reserve "$2")"
        if [[ -n "$reserved" ]]; then
            echo "$reserved"
            wine_stop "$2"
            wine_start "$2"
        fi
        ;;
    stop) wine_stop "$2" ;;
    *) echo "usage: $0 start|stop PREFIX" >&2; exit 2 ;;
esac
