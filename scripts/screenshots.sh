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

# run_shots CTEST-ARGS...: the program's own tests that take their windows when TARVO_SHOT_DIR
# names a directory. One that fails is named at the end instead of stopping the others.
failed=
run_shots() {
    TARVO_SHOT_DIR="Z:$(echo "$out" | sed 's#/#\\#g')" \
        ctest --test-dir "$top/build/win" "$@" --output-on-failure >/dev/null || failed="$failed $2"
}
# to_png FILE.bmp: the picture as a PNG beside it (a missing one is said and skipped).
to_png() {
    if [ ! -f "$1" ]; then
        echo "screenshots: $(basename "$1" .bmp) was not taken" >&2
        return 0
    fi
    convert "$1" "${1%.bmp}.png" && rm -f "$1"
    echo "${1%.bmp}.png"
}

# The object dialogs of TARVO.exe against a stand-in queue manager: the program's own tests
# open a queue list and a queue's detail dialog from the location view and take them when
# TARVO_SHOT_DIR names a directory; and a compare typed from the keyboard as it opens.
run_shots -R '^(DialogProgram|FieldsProgram|ListContentsProgram)\.|^EditProgram\.(CompareTheQueueLists|AListOpenedFromTheMenuTakesTheKeys)'
# Printing and list painting: the print dialog and a print preview page of a queue list printed
# on a stand-in printer, and a list with its colours, stripes, selection and status lights.
run_shots -R '^(Printing\.(ThePreview|AListPrints)|ListPainting\.AListWindow)'
# The broker's Subscriber List and Publisher List of TARVO.exe.
run_shots -R '^BrokerProgram\.TheListsShow'
# The queue list of 20,000 queues, and lists whose answer came back short, with and without
# its last reply.
run_shots -R '^(BigList\.TwoRefreshes|ShortAnswer\.)'
# The preferences window, the colour chooser, a list's selection and stripes and the
# script-command window of TARVO.exe.
run_shots -R '^PrefProgram\.(ChangedPreferences|AChosenSchemeRepaints|TheSelectedEntries)|^ScriptWindow_\.IsAnObjectDialog'
# A damaged configuration: the problem box at start and the question before it is replaced.
run_shots -R '^DamagedConfigProgram\.'
# A save cut short: the question at start, and the save that would lose locations.
run_shots -R '^CutSaveProgram\.(Without|ASave)'
# The export dialog of a queue list, after an export, and after one that left a definition out;
# the location's Export page after a scheduled export that did.
run_shots -R '^ExportProgram\.(TheExportDialogWritesEveryForm|AScriptExportReplays|ExportNowRuns)'
for name in queue-list-big namelist-list-incomplete namelist-list-cut-short export-dialog export-left-out location-export-left-out queue-list queue-detail queue-fields list-contents message-data list-colours print-dialog print-preview tarvo-print-preview list-lights compare-queue-list preferences colour-chooser list-selection script-window subscriber-list publisher-list damaged-config damaged-question cut-save-question cut-save-not-saved; do
    to_png "$out/$name.bmp"
done
# The object dialogs' menus with their sub-menus, the differences from the default shown at once,
# the queue manager list pane and its location popup.
run_shots -R '^MenuProgram\.(SubMenus|TheDifferences|TheQueueManagerListShows|ARightClick)'
for name in message-menu queue-differences queue-list-qm-pane qm-list-popup; do
    to_png "$out/$name.bmp"
done
# The event monitoring: the Event List with a running reader, the Event dialog that created a
# definition, the Console holding a Queue High event, and the Event List telling of a message
# left on its queue.
run_shots -R '^EventProgram\.(QueueHighAndLow|TheRequestsFromTheDialogs|AMessageThatCannotBeDeadLettered)'
for name in event-list event console event-list-left; do
    to_png "$out/$name.bmp"
done
# New windows at their natural size beside their opener (Add Location, the Filter Manager, the
# preferences with every tab), the new queue's labels whole, a channel list's names whole, the
# preferences' options ticked or not in one box, the main window at start, the debug window,
# and the location's Options page with its check boxes.
run_shots -R '^LooksProgram\.'
for name in add-location filter-manager preferences-tabs queue-new channel-list channel-list-narrowed \
    preferences-ticks main-window debug-window add-location-options; do
    to_png "$out/$name.bmp"
done
# The main window with two hundred locations as they fill in, and once each has answered.
run_shots -R '^ManyLocations_\.'
for name in main-window-connecting main-window-many; do
    to_png "$out/$name.bmp"
done
# The message tool windows of TARVO.exe: put, publish, load/unload (both of its pages, the first
# window at the height of its tallest page, and the question before a purge that leaves
# messages out), the user id prompt (also in front of the queue list restored at start), talk
# and synchronise.
run_shots -R '^(PutProgram\.The(Put|Publish)Window|LoadProgram\.(AThousand|TheFieldsAsTyped|AFileCut|TheFirstWindow)|UseridProgram\.(AWrong|ThePromptComesToTheFront)|TalkProgram\.|SyncProgram\.(DefineOnB|DefinitionsAreCarried))'
for name in put-window publish-window load-window load-options load-first-window load-from-file load-purge-question load-cut-file userid-prompt userid-prompt-in-front talk-window synchronise-window synchronise-outcomes; do
    to_png "$out/$name.bmp"
done
# The API exerciser of TARVO.exe: its connect page, the buffer view's hex dump of a message it
# got, the end of a long message, Advanced Mode, every page with each of its tabs, and a
# window recoloured by a chosen scheme.
run_shots -R '^ApiExProgram\.(F9Opens|AScenario|AdvancedMode|TheBufferView|AChosenScheme)'
for shot in "$out"/apiex-*.bmp; do
    to_png "$shot"
done
# The network window of TARVO.exe on the four queue managers of the analysis checks: each pair of
# panes, the picture in its two layouts, a search, and the left pane as wide as its lines when
# the window opens (the levels, and the result tree once analysed).
run_shots -R '^NetworkProgram\.(ThePanesAsTheOperatorSeesThem|TheLeftPaneOpens)'
for name in network-tree network-picture network-diagram network-levels network-names network-search \
    network-levels-open network-tree-left; do
    to_png "$out/$name.bmp"
done
# The demo as scripts/run.sh starts it: the network window with its links, and the console with
# APP.IN's Queue High and after its Queue Low.
run_shots -R '^DemoProgram\.'
for name in demo-network demo-console-high demo-console-cleared; do
    to_png "$out/$name.bmp"
done
# Pictures the tests above take on their way besides the ones named.
for shot in "$out"/*.bmp; do
    [ -e "$shot" ] || continue
    to_png "$shot"
done
if [ -n "$failed" ]; then
    echo "screenshots: tests failed, their pictures may be missing:$failed" >&2
    exit 1
fi
