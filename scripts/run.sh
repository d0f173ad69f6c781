#!/usr/bin/env bash
# Sets up what is missing, builds, and runs TARVO on its embedded default: the stand-in queue
# managers of the demo network and a demo configuration. Close TARVO's window to stop.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
exe="$top/build/win/shell/tarvo.exe"
if [ ! -f "$exe" ]; then
    echo "run: TARVO's main program is not part of this build yet" >&2
    exit 1
fi
. "$top/scripts/wine-env.sh"
trap wine_env_stop EXIT
if [ -z "${DISPLAY:-}" ]; then
    wine_env_start "$top"
    echo "run: on the virtual display $DISPLAY"
else
    saved_display=$DISPLAY
    wine_env_start "$top"
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    export DISPLAY=$saved_display
fi
/usr/lib/wine/wine "$exe" "$@"
