#!/usr/bin/env bash
# Runs one Windows executable under Wine with the build's own prefix.
# WINEPREFIX and DISPLAY come from scripts/wine-env.sh when the test script runs;
# run by hand, the prefix defaults to the one beside the build tree.
set -u
: "${WINEPREFIX:=${TARVO_WINEPREFIX:-$PWD/wineprefix}}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
exec /usr/lib/wine/wine "$@"
