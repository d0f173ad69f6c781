#!/usr/bin/env bash
# Runs one Windows executable under Wine with the build's own prefix.
# WINEPREFIX and DISPLAY come from scripts/wine-env.sh when the test script runs;
# run by hand, the prefix defaults to the one beside the build tree.
#
# With TARVO_OWN_DISPLAY=1 (set on the tests that create windows) the executable runs alone on
# an X display with a Wine desktop: one the test script hands out, or else one of its own, from
# an Xvfb started here and stopped when it ends (TARVO_TEST_DESKTOP, taken up by the window
# test main). So window tests run side by side without sharing the foreground, the focus, the
# pointer or the pixels.
set -u
: "${WINEPREFIX:=${TARVO_WINEPREFIX:-$PWD/wineprefix}}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"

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
