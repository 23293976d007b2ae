#!/bin/bash
# Runs a command on a display of its own: a fresh Xvfb with openbox as the window manager.
# Usage: with-display.sh COMMAND [ARG...]; the exit code is the command's.
set -euo pipefail
source "$(dirname "$0")/../tools/display.sh"
trap stop_display EXIT
start_display 1024x768
set +e
"$@"
status=$?
set -e
exit "$status"
