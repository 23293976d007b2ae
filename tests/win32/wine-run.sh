#!/bin/bash
# Runs a Windows program of the build under Wine in the build tree's prefix, creating the prefix
# on first use. CMake's emulator for the Windows build, so that a test's COMMAND can name the .exe.
# Usage: wine-run.sh PREFIX PROGRAM [ARG...]; the exit code is the program's.
set -euo pipefail
source "$(dirname "$0")/../../tools/wine.sh"
wine_prefix "$1"
shift
exec wine "$@"
