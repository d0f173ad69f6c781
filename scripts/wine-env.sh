# Sourced by the scripts: the build's own Wine prefix and server, and an X display from Xvfb.
#   wine_env_start TOP [keep-display]
#                    boot the prefix if new, keep its server running, start Xvfb (with
#                    keep-display and a DISPLAY set, Wine's desktop goes on that display instead)
#   wine_env_stop    stop Xvfb (by its process id) and this prefix's server
#   wine_prefix_prepare PREFIX, wine_prefix_ready PREFIX
#                    make a prefix ready for the tests once (cmake/wine-run.sh uses them too),
#                    and whether it is
# Nothing else on the machine is touched.

# Whether the prefix has been made ready.
wine_prefix_ready() {
    local p=$1
    [ -f "$p/system.reg" ] && [ -f "$p/.tarvo-desktop" ] && [ -f "$p/.tarvo-nocrashdialog" ] &&
        [ -f "$p/.tarvo-wine-fonts" ] && [ -d "$p/drive_c/temp" ]
}

# The build's prefix made ready, once: booted, one virtual desktop, no crash dialog, Wine's own
# fonts. Runs while no program of the prefix does (each step waits for its server).
wine_prefix_prepare() {
    local WINEPREFIX=$1
    export WINEPREFIX
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=d;mshtml=d}
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        /usr/lib/wine/wine wineboot -i >/dev/null 2>&1 || true
    fi
    if [ ! -f "$WINEPREFIX/.tarvo-desktop" ]; then
        # One virtual desktop: windows live inside it, so showing and hiding them never waits
        # for a window manager that Xvfb does not have.
        /usr/lib/wine/wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
            >/dev/null 2>&1
        /usr/lib/wine/wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
            /d 1280x1024 /f >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
        touch "$WINEPREFIX/.tarvo-desktop"
    fi
    if [ ! -f "$WINEPREFIX/.tarvo-nocrashdialog" ]; then
        # A program that crashes ends with its backtrace on standard error instead of waiting
        # behind a crash dialog that nobody answers.
        /usr/lib/wine/wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
            /t REG_DWORD /d 0 /f >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
        touch "$WINEPREFIX/.tarvo-nocrashdialog"
    fi
    if [ ! -f "$WINEPREFIX/.tarvo-wine-fonts" ]; then
        # Wine draws caption buttons, scroll arrows and check marks as glyphs of its symbol
        # font, and menus and dialogs in its own Tahoma; Debian keeps these fonts outside
        # Wine's search (fonts-wine), and without them the buttons show the letters "0", "1"
        # and "r" and the menu bar cuts its last letters. Registered where the prefix looks.
        local dir=/usr/share/wine/fonts font name missing=
        for font in "Marlett (TrueType)=marlett.ttf" "Tahoma (TrueType)=tahoma.ttf" \
            "Tahoma Bold (TrueType)=tahomabd.ttf"; do
            name=${font%%=*}
            if [ -f "$dir/${font#*=}" ]; then
                /usr/lib/wine/wine reg add \
                    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "$name" \
                    /d "Z:${dir//\//\\}\\${font#*=}" /f >/dev/null 2>&1
            else
                missing="$missing $dir/${font#*=}"
            fi
        done
        /usr/lib/wine/wineserver -w
        if [ -z "$missing" ]; then
            touch "$WINEPREFIX/.tarvo-wine-fonts"
        else
            echo "wine-env: missing$missing (package fonts-wine)" >&2
        fi
    fi
    mkdir -p "$WINEPREFIX/drive_c/temp"
}

wine_env_start() {
    local top=$1
    export WINEPREFIX="$top/build/win/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
    export TARVO_WINEPREFIX="$WINEPREFIX"
    wine_prefix_prepare "$WINEPREFIX"
    /usr/lib/wine/wineserver -p
    if [ "${2:-}" = keep-display ] && [ -n "${DISPLAY:-}" ]; then
        XVFB_PID=
        /usr/lib/wine/wine cmd /c exit >/dev/null 2>&1 </dev/null || true
        return 0
    fi
    # Xvfb picks a free display itself and writes its number to the file.
    local numfile
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    local n=""
    for _ in $(seq 100); do
        n=$(tr -dc 0-9 <"$numfile")
        [ -n "$n" ] && break
        sleep 0.1
    done
    rm -f "$numfile"
    if [ -z "$n" ]; then
        echo "wine-env: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$n"
    # The first program that touches the display starts Wine's desktop process, which would
    # inherit that program's output pipe and keep a test's output open; start it here instead.
    /usr/lib/wine/wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# A picture of the whole display, for looking at what a user would see (needs imagemagick).
wine_env_screenshot() {
    import -window root "$1"
}

# Displays for window tests to take in turn: N Xvfb servers, each with a Wine desktop held by
# the keeper program (tests/harness/desktopkeeper.cpp; one more keeper holds the first
# display's default desktop for the other tests), described to ctest as N "displays"
# resources in the file TARVO_DISPLAY_RESOURCES. Without them (nothing started, or ctest run by
# hand) each window test starts a display and a desktop of its own.
#   wine_env_start_slots N KEEPER_EXE
wine_env_start_slots() {
    local count=$1 keeper=$2
    TARVO_SLOT_XVFB=()
    TARVO_SLOT_KEEPERS=()
    TARVO_DISPLAY_RESOURCES=
    [ -f "$keeper" ] || return 0
    export TARVO_DISPLAY_SLOTS="tarvo-slot-$$"
    local dir ids=() ready=() i n
    dir=$(mktemp -d)
    TARVO_SLOT_DIR=$dir
    # The tests without a display of their own share the first display's default desktop,
    # whose window process Wine ends when no program has used it for a moment; a program
    # started in that moment is given the desktop window that is going away. A keeper holds
    # that desktop for the whole run too.
    TARVO_TEST_DESKTOP= /usr/lib/wine/wine "$keeper" >"$dir/kmain" 2>/dev/null </dev/null &
    TARVO_SLOT_KEEPERS+=($!)
    for i in $(seq "$count"); do
        : >"$dir/x$i"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/x$i" >/dev/null 2>&1 &
        TARVO_SLOT_XVFB+=($!)
    done
    for i in $(seq "$count"); do
        n=""
        for _ in $(seq 200); do
            n=$(tr -dc 0-9 <"$dir/x$i" || true)
            [ -n "$n" ] && break
            sleep 0.05
        done
        [ -n "$n" ] || continue
        DISPLAY=":$n" TARVO_TEST_DESKTOP="$TARVO_DISPLAY_SLOTS-$n,1280x1024" \
            /usr/lib/wine/wine "$keeper" >"$dir/k$n" 2>/dev/null </dev/null &
        TARVO_SLOT_KEEPERS+=($!)
        ids+=("$n")
    done
    for _ in $(seq 600); do
        grep -q ready "$dir/kmain" 2>/dev/null && break
        sleep 0.05
    done
    for n in "${ids[@]}"; do
        for _ in $(seq 600); do
            if grep -q ready "$dir/k$n" 2>/dev/null; then
                ready+=("{\"id\":\"d$n\",\"slots\":1}")
                break
            fi
            sleep 0.05
        done
    done
    if [ ${#ready[@]} -gt 0 ]; then
        TARVO_DISPLAY_RESOURCES="$dir/displays.json"
        local list
        list=$(IFS=,; echo "${ready[*]}")
        printf '{"version":{"major":1,"minor":0},"local":[{"displays":[%s]}]}\n' "$list" \
            >"$TARVO_DISPLAY_RESOURCES"
    fi
}

# Ends the keepers (a Wine program is ended for sure by SIGKILL; the server then ends the
# desktops' window processes), then the servers' displays. Never fails: it runs on exit.
wine_env_stop_slots() {
    local pid
    for pid in "${TARVO_SLOT_KEEPERS[@]:-}"; do
        [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    done
    for pid in "${TARVO_SLOT_KEEPERS[@]:-}"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    done
    TARVO_SLOT_KEEPERS=()
    if [ -n "${WINEPREFIX:-}" ] && [ -n "${TARVO_SLOT_DIR:-}" ]; then
        /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    for pid in "${TARVO_SLOT_XVFB[@]:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    for pid in "${TARVO_SLOT_XVFB[@]:-}"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    done
    TARVO_SLOT_XVFB=()
    if [ -n "${TARVO_SLOT_DIR:-}" ]; then rm -rf "$TARVO_SLOT_DIR"; fi
    TARVO_SLOT_DIR=
    TARVO_DISPLAY_RESOURCES=
    return 0
}

wine_env_stop() {
    wine_env_stop_slots
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
    if [ -n "${WINEPREFIX:-}" ]; then
        /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
}
