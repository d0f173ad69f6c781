#!/usr/bin/env bash
# Runs one Windows executable under Wine with the build's own prefix.
#   wine-run.sh [--prefix DIR] PROGRAM [ARGS...]
# The build gives --prefix (its one prefix, build/win/wineprefix), so that tests run by hand
# with ctest share it as they do under scripts/test.sh; the prefix is made ready once, by the
# first test that finds it missing, while the others wait (scripts/wine-env.sh). Without
# --prefix, the prefix comes from TARVO_WINEPREFIX or WINEPREFIX (the scripts set both).
#
# With TARVO_OWN_DISPLAY=1 (set on the tests that create windows) the executable runs alone on
# an X display with a Wine desktop: one the test script hands out, or else one of its own, from
# an Xvfb started here and stopped when it ends (TARVO_TEST_DESKTOP, taken up by the window
# test main). So window tests run side by side without sharing the foreground, the focus, the
# pointer or the pixels.
set -u
prefix=
if [ "${1:-}" = --prefix ]; then
    prefix=$2
    shift 2
fi
: "${prefix:=${TARVO_WINEPREFIX:-${WINEPREFIX:-}}}"
if [ -z "$prefix" ]; then
    echo "wine-run: no Wine prefix (give --prefix DIR)" >&2
    exit 2
fi
export WINEPREFIX=$prefix
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=d;mshtml=d}"
. "$(dirname "$0")/../scripts/wine-env.sh"
if ! wine_prefix_ready "$WINEPREFIX"; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        wine_prefix_ready "$WINEPREFIX" || wine_prefix_prepare "$WINEPREFIX" >/dev/null
    ) 9>"$WINEPREFIX.lock"
fi

if [ "${TARVO_OWN_DISPLAY:-0}" != 1 ]; then
    exec /usr/lib/wine/wine "$@"
fi

# scripts/test.sh keeps displays with a desktop on each and hands them out through ctest's
# resources ("displays", id "d<display number>"): a test given one runs on it alone, which
# spares it starting an X server and a desktop of its own.
slot=${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}
if [ -n "$slot" ] && [ -n "${TARVO_DISPLAY_SLOTS:-}" ]; then
    n=${slot#id:d}
    n=${n%%,*}
    export DISPLAY=":$n"
    export TARVO_TEST_DESKTOP="$TARVO_DISPLAY_SLOTS-$n"
    exec /usr/lib/wine/wine "$@"
fi

size=1280x1024
numfile=$(mktemp)
xvfb_pid=
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    fi
    rm -f "$numfile"
}
trap stop_xvfb EXIT
child=

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xvfb_pid=$!
n=
for _ in $(seq 300); do
    n=$(tr -dc 0-9 <"$numfile")
    [ -n "$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.02
done
if [ -z "$n" ]; then
    echo "wine-run: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$n"
export TARVO_TEST_DESKTOP="tarvo-test-$$-$n,$size"
# In the background, so that a signal (a test runner's timeout) reaches this script at once
# and ends the program before its display goes.
/usr/lib/wine/wine "$@" <&0 &
child=$!
trap 'kill "$child" 2>/dev/null; exit 143' TERM INT HUP
wait "$child"
exit $?
