#!/usr/bin/env bash
# Sets up what is missing, builds, and runs TARVO on its embedded default: the stand-in queue
# managers of the demo network (QM1, QM2 and QMZ1, data in build/demo) and a demo configuration.
# Close TARVO's window, or press Ctrl-C, to stop; the demo network goes down with it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"

export JX_DATA_DIR="$top/build/demo"
mkdir -p "$JX_DATA_DIR"
ctl="$top/build/native/jx/tools/jxqmctl"
net="$top/jx/net/demo.jxnet"
stop_demo() {
    "$ctl" --datadir "$JX_DATA_DIR" net down "$net" >/dev/null 2>&1 || true
}
trap stop_demo EXIT
"$ctl" --datadir "$JX_DATA_DIR" net up "$net"

exe="$top/build/win/shell/tarvo.exe"
if [ ! -f "$exe" ]; then
    echo "run: the demo network runs (jxqmctl --datadir $JX_DATA_DIR net status $net);"
    echo "run: TARVO's main program is not part of this build yet. Press Ctrl-C to stop."
    trap 'exit 0' INT TERM
    while :; do sleep 3600 & wait $!; done
fi
. "$top/scripts/wine-env.sh"
trap 'wine_env_stop; stop_demo' EXIT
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
