#!/usr/bin/env bash
# Takes screenshots of the demo programs as a user sees them under Wine, into a directory
# (default build/screenshots): the controls demo at its own size and made smaller, the
# container demo, and each tab page of the dynamic dialog demo; and the windows of TARVO.exe
# its tests open.
#   scripts/screenshots.sh [directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/screenshots}
demos=$top/build/win/tests/demo

"$top/scripts/setup.sh"
if [ ! -f "$demos/dd_demo/dd_demo.exe" ]; then "$top/scripts/build.sh"; fi
mkdir -p "$out"

. "$top/scripts/wine-env.sh"
pid=
finish() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    wine_env_stop
}
trap finish EXIT
wine_env_start "$top"

# shot NAME EXE [ARGS...]: runs the demo until it reports that it has painted, then takes its
# window from the display.
shot() {
    local name=$1 exe=$2
    shift 2
    local ready
    ready=$(mktemp -u)
    /usr/lib/wine/wine "$exe" "$@" --ready "$ready" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        [ -s "$ready" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$ready" ]; then
        echo "screenshots: $name did not come up" >&2
        return 1
    fi
    local x y w h
    read -r x y w h <"$ready"
    rm -f "$ready"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    echo "$out/$name.png"
}

shot controls "$demos/controls_demo/controls_demo.exe"
shot controls-smaller "$demos/controls_demo/controls_demo.exe" --resize 640x400
shot cnt "$demos/cnt_demo/cnt_demo.exe"
shot dd-fields "$demos/dd_demo/dd_demo.exe" --page 0
shot dd-lists "$demos/dd_demo/dd_demo.exe" --page 1

# The object dialogs of TARVO.exe against a stand-in queue manager: the program's own tests
# open a queue list and a queue's detail dialog from the location view and take them when
# TARVO_SHOT_DIR names a directory.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^(DialogProgram|FieldsProgram|ListContentsProgram)\.|^EditProgram\.CompareTheQueueLists' --output-on-failure >/dev/null
# Printing and list painting: the print dialog and a print preview page of a queue list printed
# on a stand-in printer, and a list with its colours, stripes, selection and status lights.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^(Printing\.(ThePreview|AListPrints)|ListPainting\.AListWindow)' \
    --output-on-failure >/dev/null
# The broker's Subscriber List and Publisher List of TARVO.exe.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^BrokerProgram\.TheListsShow' --output-on-failure >/dev/null
# The preferences window, the colour chooser, a list's selection and stripes and the
# script-command window of TARVO.exe.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^PrefProgram\.(ChangedPreferences|AChosenSchemeRepaints|TheSelectedEntries)|^ScriptWindow_\.IsAnObjectDialog' \
    --output-on-failure >/dev/null
# A damaged configuration: the problem box at start and the question before it is replaced.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^DamagedConfigProgram\.' --output-on-failure >/dev/null
# The export dialog of a queue list, after an export.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^ExportProgram\.TheExportDialogWritesEveryForm' \
    --output-on-failure >/dev/null
for name in export-dialog queue-list queue-detail queue-fields list-contents message-data list-colours print-dialog print-preview tarvo-print-preview list-lights compare-queue-list preferences colour-chooser list-selection script-window subscriber-list publisher-list damaged-config damaged-question; do
    convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
    echo "$out/$name.png"
done
# The object dialogs' menus with their sub-menus, the differences from the default shown at once,
# the queue manager list pane and its location popup.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" \
    -R '^MenuProgram\.(SubMenus|TheDifferences|TheQueueManagerListShows|ARightClick)' \
    --output-on-failure >/dev/null
for name in message-menu queue-differences queue-list-qm-pane qm-list-popup; do
    convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
    echo "$out/$name.png"
done
# The event monitoring: the Event List with a running reader, the Event dialog that created a
# definition, and the Console holding a Queue High event.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" \
    -R '^EventProgram\.(QueueHighAndLow|TheRequestsFromTheDialogs)' --output-on-failure >/dev/null
for name in event-list event console; do
    convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
    echo "$out/$name.png"
done
# New windows at their natural size beside their opener (Add Location, the Filter Manager, the
# preferences with every tab), the new queue's labels whole, a channel list's names whole, the
# preferences' options ticked or not in one box, the main window at start, the debug window.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^LooksProgram\.' --output-on-failure >/dev/null
for name in add-location filter-manager preferences-tabs queue-new channel-list preferences-ticks main-window debug-window; do
    convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
    echo "$out/$name.png"
done
# The message tool windows of TARVO.exe: put, publish, load/unload (both of its pages and the
# question before a purge that leaves messages out), the user id prompt, talk and synchronise.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" \
    -R '^(PutProgram\.The(Put|Publish)Window|LoadProgram\.(AThousand|TheFieldsAsTyped)|UseridProgram\.AWrong|TalkProgram\.|SyncProgram\.DefineOnB)' \
    --output-on-failure >/dev/null
for name in put-window publish-window load-window load-options load-from-file load-purge-question userid-prompt talk-window synchronise-window; do
    convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
    echo "$out/$name.png"
done
# The API exerciser of TARVO.exe: its connect page, the buffer view's hex dump of a message it
# got, the end of a long message, Advanced Mode, every page with each of its tabs, and a
# window recoloured by a chosen scheme.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^ApiExProgram\.(F9Opens|AScenario|AdvancedMode|TheBufferView|AChosenScheme)' \
    --output-on-failure >/dev/null
for shot in "$out"/apiex-*.bmp; do
    convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
    echo "${shot%.bmp}.png"
done
# The network window of TARVO.exe on the four queue managers of the analysis checks: each pair of
# panes, the picture in its two layouts, and a search.
TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
    ctest --test-dir "$top/build/win" -R '^NetworkProgram\.ThePanesAsTheOperatorSeesThem' \
    --output-on-failure >/dev/null
for name in network-tree network-picture network-diagram network-levels network-names network-search; do
    convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
    echo "$out/$name.png"
done
