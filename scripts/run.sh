#!/usr/bin/env bash
# Sets up what is missing, builds what it runs, and runs TARVO on its embedded default: the
# stand-in queue managers of the demo network (QM1, QM2, QMZ1 and QMB1, data in build/demo) and a
# demo configuration. Only TARVO.exe, the two middleware libraries, the queue manager and its
# control tool are built (scripts/build.sh run); scripts/test.sh builds the rest.
# Close TARVO's window, or press Ctrl-C, to stop: the queue managers this script started go
# down with it (those that ran already keep running), and no process of it is left behind.
#   TARVO_DEMO_NET=FILE.jxnet   another network description (default jx/net/demo.jxnet)
#   TARVO_DEMO_DIR=DIR          its data directory (default build/demo)
#   TARVO_RUN_NO_BUILD=1        use what is built already (no setup, no build)
#   TARVO_RUN_NETWORK_ONLY=1    bring up the network and wait, without TARVO
#   TARVO_RUN_DIR=DIR           TARVO's working directory (default build/run); it gets a copy of
#                               shell/demo/TARVO.CFG when it has no TARVO.CFG of its own
# Arguments are passed to TARVO (for example -d for the debug menus).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${TARVO_RUN_NO_BUILD:-}" ]; then
    "$top/scripts/setup.sh"
    "$top/scripts/build.sh" run
fi

export JX_DATA_DIR=${TARVO_DEMO_DIR:-$top/build/demo}
mkdir -p "$JX_DATA_DIR"
# Absolute, since TARVO runs in a directory of its own.
JX_DATA_DIR=$(cd "$JX_DATA_DIR" && pwd)
ctl="$top/build/native/jx/tools/jxqmctl"
net=${TARVO_DEMO_NET:-$top/jx/net/demo.jxnet}

# The queue managers of the network that run now, one name a line.
running_qms() {
    "$ctl" --datadir "$JX_DATA_DIR" net status "$net" 2>/dev/null | awk '$2 == "running" {print $1}'
}
before=$(running_qms || true)
waiter=
wine_started=
cleanup() {
    trap - EXIT INT TERM
    if [ -n "$waiter" ]; then kill "$waiter" 2>/dev/null || true; fi
    if [ -n "$wine_started" ]; then wine_env_stop; fi
    # Only what this script started goes down, the latest first.
    local qm
    for qm in $(running_qms | tac); do
        if ! grep -qx "$qm" <<<"$before"; then
            "$ctl" --datadir "$JX_DATA_DIR" stop "$qm" --immediate >/dev/null 2>&1 || true
        fi
    done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$ctl" --datadir "$JX_DATA_DIR" net up "$net"

exe="$top/build/win/shell/TARVO.exe"
if [ -n "${TARVO_RUN_NETWORK_ONLY:-}" ] || [ ! -f "$exe" ]; then
    echo "run: the demo network runs (jxqmctl --datadir $JX_DATA_DIR net status $net);"
    if [ -z "${TARVO_RUN_NETWORK_ONLY:-}" ]; then
        echo "run: TARVO's main program is not part of this build yet."
    fi
    echo "run: press Ctrl-C to stop."
    # A background sleep waited for, so that a signal is taken at once; cleanup ends it.
    while :; do
        sleep 3600 &
        waiter=$!
        wait "$waiter" || true
    done
fi
. "$top/scripts/wine-env.sh"
wine_started=1
if [ -z "${DISPLAY:-}" ]; then
    wine_env_start "$top"
    echo "run: on the virtual display $DISPLAY (a screenshot: DISPLAY=$DISPLAY import -window root shot.png)"
else
    wine_env_start "$top" keep-display
fi
# TARVO runs in a directory of its own with its own copy of the demo configuration, which it
# rewrites when it ends; the copy in the source tree is never touched.
run_dir=${TARVO_RUN_DIR:-$top/build/run}
mkdir -p "$run_dir"
[ -f "$run_dir/TARVO.CFG" ] || cp "$top/shell/demo/TARVO.CFG" "$run_dir/TARVO.CFG"
# The web listener's page set, in the root it uses by default (the configuration directory
# followed by "html"); pages the operator changed there are kept.
mkdir -p "$run_dir/html"
cp -rn "$top/httplistener/html/." "$run_dir/html/"
winpath() { case "$1" in /*) echo "Z:${1//\//\\}" ;; *) echo "$1" ;; esac; }
export JXM_DLL_PATH JXIC_DLL_PATH JX_SERVER
JXM_DLL_PATH=$(winpath "$top/build/win/jx/bin")
JXIC_DLL_PATH=$JXM_DLL_PATH
JX_SERVER=${JX_SERVER:-localhost(17403)}
echo "run: TARVO in $run_dir, on its TARVO.CFG"
# Started there, so that events.log and any other file named without a folder land beside it.
# A Windows program takes no notice of Ctrl-C: it runs in the background, waited for, so that
# the signal is taken at once and the cleanup ends it with the rest of this prefix's Wine.
(cd "$run_dir" && exec /usr/lib/wine/wine "$exe" -f "$(winpath "$(pwd)")" "$@") &
waiter=$!
wait "$waiter"
