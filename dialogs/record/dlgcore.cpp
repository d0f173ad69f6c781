// The window-free decisions of the object dialog windows (see dlgcore.h).
#include "dlgcore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns sizes, flag words and dialog records into plain answers: starting options, pane heights,
// menu rows, label texts and the work due at a tick. One option word runs through much of it:
// PCFInitialOptions settles it, PCFOptionChange alters a copy and PCFOptionChecked reads the same
// bits back for the menu marks. In the layout, the rest that PCFComputeBands leaves is the kind of
// height that PCFSplitDetail and PCFListFieldsHeight divide. State lives with the caller:
// PCFPlanTick updates counters in the dialog and its sides, and PCFPlacementStoreAllowed updates
// the monitor rule, where a start count of 0 means not yet measured.
PCFMonitorRule PCFMonitors = {0, false};

// A word of zero counts as no choice at all and takes the defaults. A compare template then has
// its whole group of entry bits switched on, whatever was stored, while its highlight and
// only-different bits are kept; other templates lose all of these.
uint32_t PCFInitialOptions(uint32_t options, uint32_t defaults, uint32_t templateFlags,
                           bool hasDefaultsRow) {
    if (options == 0) options = defaults;
    if (templateFlags & PCF_TF_COMPARE)
        options |= DO_COMPARE_ENTRIES;
    else
        options &= ~(DO_COMPARE_HIGHLIGHT | DO_COMPARE_ONLY_DIFFERENT | DO_COMPARE_ENTRIES);
    if (!hasDefaultsRow) options &= ~DO_DEFAULT_DIFFERENCES;
    return options;
}

// A column ignores the wide setting. Byte fields need two hex digits a byte, so a length of 24
// gives 48; a length of zero or less still leaves room for one character or one byte. The result
// -1 marks a type with no natural width here.
int PCFNaturalWidthUnits(int fieldType, int32_t length, bool wide, bool column) {
    switch (fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
    case PCF_FT_BIT_SET:
        if (column) return 12;
        return wide ? 16 : 8;
    case PCF_FT_ENUM:
    case PCF_FT_NAMED_INTEGER:
    case PCF_FT_ENUM_13:
    case PCF_FT_ENUM_14:
    case PCF_FT_ENUM_LIST:
        if (column) return 20;
        return wide ? 30 : 20;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_INTEGER_LIST:
    case PCF_FT_DATE_TIME:
        return length > 0 ? length : 1;
    case PCF_FT_HEX_BYTES:
    case PCF_FT_BYTES:
        return length > 0 ? 2 * length : 2;
    default:
        return -1;
    }
}

// With height 400, border 2, button band 30, toolbar 28 and character height 15, the button band
// becomes 32 and the filter row 25; the status line runs from 343 to 370 and 315 remains. On an
// empty size the result is false and the output is left untouched.
bool PCFComputeBands(const PCFLayoutInput& in, PCFLayoutBands* out) {
    if (in.width <= 0 || in.height <= 0) return false;
    PCFLayoutBands b = {};
    b.buttonBand = in.buttonsShown ? in.buttonBandHeight + in.borderHeight : 0;
    b.toolbarBand = in.toolbarHeight > 0 ? in.toolbarHeight : 0;
    b.countWidth = in.list ? in.columnUnit * (in.compare ? 20 : 10) : 0;
    b.filterRow = in.charHeight * 5 / 3;
    b.statusBottom = in.borderHeight + in.height - b.buttonBand;
    b.statusTop = b.statusBottom - in.borderHeight - b.filterRow;
    b.rest = in.height - b.toolbarBand - b.filterRow - b.buttonBand;
    // A window shorter than its bands leaves nothing to share out, never a negative height.
    if (b.rest < 0) b.rest = 0;
    *out = b;
    return true;
}

// With a data pane the fields get at most half of what the command line leaves. For rest 300,
// natural height 200, filter row 25, border 2 and row height 20: half of 275 is 137, cut to six
// whole rows as 122; the 15 left over raise the data pane from 138 to 153, and 122 + 153 + 25 is
// 300 again.
PCFDetailSplit PCFSplitDetail(int rest, int naturalFieldsHeight, bool fieldsShown, bool dataPane,
                              bool commandLine, int filterRow, int borderHeight, int rowHeight) {
    PCFDetailSplit s = {};
    if (dataPane) {
        s.commandLine = commandLine ? filterRow : 0;
        if (fieldsShown) {
            int half = (rest - s.commandLine) / 2;
            s.fieldsHeight = naturalFieldsHeight < half ? naturalFieldsHeight : half;
            if (s.fieldsHeight < 0) s.fieldsHeight = 0;
        }
        s.dataHeight = rest - s.fieldsHeight - s.commandLine;
        if (s.dataHeight < 0) s.dataHeight = 0;
    } else {
        s.fieldsHeight = fieldsShown ? rest : 0;
    }
    // Whole rows: what a row is short of goes to the data pane (or stays dialog background).
    if (s.fieldsHeight > 0 && rowHeight > 0) {
        int whole = (s.fieldsHeight - borderHeight) / rowHeight;
        // When not even one row fits, the cut height stays as it is, and the visible row count
        // below comes out as 0.
        if (whole > 0) {
            int height = whole * rowHeight + borderHeight;
            if (dataPane) s.dataHeight += s.fieldsHeight - height;
            s.fieldsHeight = height;
        }
    }
    s.visibleRows = rowHeight > 0 ? (s.fieldsHeight - borderHeight) / rowHeight : 0;
    if (s.visibleRows < 0) s.visibleRows = 0;
    return s;
}

// The order of the limits matters: a data pane first raises the size to half the work area, then
// everything is held to three quarters of it. In a work area of 1600 by 900 a dialog with a data
// pane thus lies between 800 by 450 and 1200 by 675.
void PCFNaturalSize(const PCFNaturalSizeInput& in, int* width, int* height) {
    int w = in.fieldsWidth + in.vScrollWidth;
    if (in.buttonRowWidth > w) w = in.buttonRowWidth;
    int buttons = in.buttonsShown ? in.buttonBandHeight : in.borderHeight;
    int h = buttons + in.charHeight + in.fieldsHeight + in.charHeight * 3 / 2;
    if (in.list && in.columnsWidth > 0) {
        if (in.columnsWidth > w) w = in.columnsWidth;
        // A known list room replaces the height worked out so far, since the sum is built anew
        // from the bands; without one, fifteen character heights are added to it.
        if (in.listRoom > 0) {
            // What the layout gives the bands and the filter row, then the fields and the list.
            int row = in.charHeight * 5 / 3;
            h = buttons + (in.buttonsShown ? in.borderHeight : 0) + in.toolbarHeight + 2 * row +
                in.fieldsHeight + in.listRoom;
        } else {
            h += 15 * in.charHeight;
        }
    }
    if (in.dataPane) {
        if (w < in.workWidth / 2) w = in.workWidth / 2;
        if (h < in.workHeight / 2) h = in.workHeight / 2;
    }
    if (w > in.workWidth * 3 / 4) w = in.workWidth * 3 / 4;
    if (h > in.workHeight * 3 / 4) h = in.workHeight * 3 / 4;
    *width = w;
    *height = h;
}

// The fields give way to the list, but not below a third of the rest less the filter row. For rest
// 400, filter row 25, list room 200, row height 20 and border 2, the room is 175, so fields of 300
// shrink to eight rows, 162. With list room 300 the room of 75 rises to 108, giving five rows,
// 102.
int PCFListFieldsHeight(int rest, int fieldsHeight, int filterRow, int listRoom, int rowHeight,
                        int borderHeight) {
    int room = rest - filterRow - listRoom;
    int third = rest / 3 - filterRow;
    if (room < third) room = third;
    if (fieldsHeight <= room || rowHeight <= 0) return fieldsHeight;
    // Whole rows only: a row the pane cuts would show half its editor.
    int rows = (room - borderHeight) / rowHeight;
    // At least one row is kept, even where it is taller than the room.
    return (rows > 1 ? rows : 1) * rowHeight + borderHeight;
}

// Goes by the count at the start, not the present one, so the index does not move when a monitor
// is plugged in or removed later.
int PCFPlacementIndex(const PCFMonitorRule& rule) {
    return rule.startCount > 1 ? 4 : 0;
}

// The changed mark is never taken back here: a start with two monitors, then one, then two again
// still refuses. With checking off the answer is yes and the rule is not updated, so a change in
// that time goes unnoticed.
bool PCFPlacementStoreAllowed(PCFMonitorRule* rule, int countNow, bool checking) {
    if (!checking) return true;
    if (rule->startCount == 0) rule->startCount = countNow; // not measured: now is the start
    if (countNow != rule->startCount) rule->changed = true;
    return !rule->changed;
}

// A label may carry two texts in the form ?bits:text if set:text if clear, the bits in hex.
// "?40:Hide:Show" gives Hide when option bit 0x40 is set, otherwise Show. The result may point to
// the label, a constant or the caller's buffer, so it must not be freed and may last only as long
// as that buffer.
const char* PCFActionLabelText(const char* label, uint32_t actionFlags, uint32_t options,
                               char* buffer, size_t size) {
    if (!label) return "";
    if (label[0] == '?') {
        const char* first = strchr(label + 1, ':');
        const char* second = first ? strchr(first + 1, ':') : nullptr;
        if (!second) return label; // not the form: shown as it stands
        unsigned long bits = strtoul(label + 1, nullptr, 16);
        // The first text ends at a colon, not at a null, so its length has to be passed; both
        // copies are cut to the buffer size.
        if (options & bits)
            snprintf(buffer, size, "%.*s", static_cast<int>(second - first - 1), first + 1);
        else
            snprintf(buffer, size, "%s", second + 1);
        return buffer;
    }
    if ((actionFlags & PCF_AF_DEFAULT) && strcmp(label, "&Refresh") == 0 &&
        (options & DO_SEVERAL_QMGRS))
        return "&Refresh All";
    return label;
}

// Order is the menu's structure: a submenu row opens a level and an end row closes it. An end row
// must carry the same conditions as its opening row, as "List Titles" does with OMR_LIST;
// otherwise one could be dropped without the other and later rows would land at the wrong level.
// Rows with id -1 are no commands.
const PCFOptionsRow PCFOptionsMenuRows[PCF_OPTIONS_ROWS] = {
    {-1, "Options", OMR_SUBMENU},
    {505, "Alter List...", OMR_LIST},
    {684, "Split List", OMR_LIST},
    {762, "Reset Column Widths", OMR_LIST},
    {616, "Make Filter Default", OMR_LIST},
    {515, "Initial Refresh", OMR_LIST},
    {748, "Hide System Objects", OMR_NOT_MESSAGES | OMR_LIST},
    {696, "Update Predefined Definition", OMR_NOT_COMPARE | OMR_LIST},
    {504, "Auto Refresh...", OMR_NOT_NO_REFRESH},
    {735, "Highlight difference from default", OMR_DEFAULTS},
    {736, "Display difference from default", OMR_DEFAULTS},
    {706, "Highlight difference fields", OMR_COMPARE},
    {712, "Display only different fields", OMR_COMPARE},
    {-1, "Display Objects", OMR_COMPARE | OMR_SUBMENU},
    {711, "All", OMR_COMPARE},
    {707, "Qmgr A defined only", OMR_COMPARE},
    {708, "Qmgr B defined only", OMR_COMPARE},
    {710, "Matching entries", OMR_COMPARE},
    {709, "Non-matching entries", OMR_COMPARE},
    {-1, nullptr, OMR_COMPARE | OMR_END},
    {-1, nullptr, OMR_SEPARATOR},
    {501, "Show Buttons", 0},
    {754, "Show Toolbar", 0},
    {502, "Show Fields", OMR_FIELDS},
    {503, "Show Filter", OMR_LIST},
    {-1, nullptr, OMR_SEPARATOR},
    {780, "Show Queue Manager List", OMR_SEVERAL},
    {789, "Reset Queue Manager List", OMR_SEVERAL},
    {-1, nullptr, OMR_END},
    {-1, "List Titles", OMR_SUBMENU | OMR_LIST},
    {610, "Auto", OMR_LIST},
    {611, "Full", OMR_LIST},
    {612, "Short", OMR_LIST},
    {613, "JXSC", OMR_LIST},
    {-1, nullptr, OMR_END | OMR_LIST},
    {655, "Print...", OMR_NOT_MENU100},
    {657, "Export...", OMR_NOT_MENU40},
};

// Flags can only rule a row out, so a row with none applies everywhere. Several flags must all be
// met.
bool PCFOptionsRowApplies(uint32_t f, uint32_t t, bool list, bool hasDefaultsRow,
                          const char* title) {
    // 0x401 together: every template without the messages flag (the list bit does not apply).
    if ((f & (OMR_NOT_MESSAGES | OMR_LIST)) == (OMR_NOT_MESSAGES | OMR_LIST)) {
        if (t & PCF_TF_MESSAGES) return false;
    } else if ((f & OMR_LIST) && !list) {
        return false;
    }
    if ((f & OMR_SEVERAL) && !(t & PCF_TF_SEVERAL_QMGRS)) return false;
    // Lists pass at once; other templates need the PCF_TF_MENU_40 flag and a title other than
    // "JXSC", and a null title passes that test.
    if ((f & OMR_FIELDS) && !list &&
        !((t & PCF_TF_MENU_40) && !(title && strcmp(title, "JXSC") == 0)))
        return false;
    if ((f & OMR_NOT_MENU40) && (t & PCF_TF_MENU_40)) return false;
    if ((f & OMR_NOT_MENU100) && (t & PCF_TF_MENU_100)) return false;
    if ((f & OMR_COMPARE) && !(t & PCF_TF_COMPARE)) return false;
    if ((f & OMR_NOT_COMPARE) && (t & PCF_TF_COMPARE)) return false;
    if ((f & OMR_DEFAULTS) && !hasDefaultsRow) return false;
    if ((f & OMR_NOT_NO_REFRESH) && (t & PCF_TF_NO_REFRESH)) return false;
    return true;
}

// The numbers are tested for being different, not for which is greater. The acquire load makes
// visible whatever was written before a matching release store of the answer.
bool PCFSideAwaitsRefresh(const DialogSide* side) {
    if (!(side->sideFlags & SIDE_LIST_REQUEST)) return false;
    uint16_t answered = __atomic_load_n(&side->answeredSequence, __ATOMIC_ACQUIRE);
    return answered != side->requestSequence;
}

// Only plans: the caller carries out the returned bits. It must run once per tick, because each
// call advances the refresh count and notes the replies heard.
uint32_t PCFPlanTick(DialogWords* d, int32_t now) {
    uint32_t plan = 0;
    if ((d->state & DS_TEMP_STATUS) && now > d->statusTime + 10) plan |= TICK_CLEAR_STATUS;

    // The sides whose refresh is still outstanding; one that has heard nothing for too long is
    // reported once and then no longer holds the dialog back. A reply since the last tick
    // restarts the count: a command server that is answering is not silent.
    bool waiting = false;
    int32_t lastHeard = d->openTime;
    for (DialogSide* side = d->sides ? d->sides : &d->sideA; side; side = side->next) {
        if (!PCFSideAwaitsRefresh(side)) continue;
        uint32_t heard = __atomic_load_n(&side->repliesHeard, __ATOMIC_RELAXED);
        if (heard != side->repliesSeen) {
            side->repliesSeen = heard;
            side->refreshHeardTime = now;
        }
        // Only sides still waiting count here, so with none the time since opening decides when a
        // hidden dialog is shown.
        if (side->refreshHeardTime > lastHeard) lastHeard = side->refreshHeardTime;
        if (now - side->refreshHeardTime >= PCF_NO_RESPONSE_SECONDS) {
            // The mark is read but not set here, so this bit returns at each tick until
            // silenceReported is set.
            if (!side->silenceReported) plan |= TICK_SILENT_SERVER;
        } else {
            waiting = true;
        }
    }

    // The interval is counted in calls. The count restarts even when a side is still waiting, so
    // that refresh is passed over until the next full interval, whereas the stale mark below is
    // asked about again at the next tick.
    if (d->refreshInterval > 0 && ++d->refreshCount >= d->refreshInterval) {
        d->refreshCount = 0;
        if (!waiting) plan |= TICK_REFRESH;
    }
    if (d->state & DS_STALE) {
        // A stale mark waits as a due refresh does; it is kept until the refresh can go.
        if (!waiting) plan |= TICK_STALE_REFRESH;
    }
    if (d->flags & DF_DEFAULT_ACTIONS) plan |= TICK_DEFAULT_ACTIONS;
    if ((d->state & DS_HIDDEN_UNTIL_STATUS) && now > lastHeard + PCF_NO_RESPONSE_SECONDS)
        plan |= TICK_SHOW_NO_RESPONSE;
    return plan;
}

// The sum is made in 64 bits so that a step from an extreme interval cannot overflow before it is
// limited. A page left from 5 gives 0; an unknown code only applies the limits.
int32_t PCFRefreshRateStep(int32_t interval, int code, int thumb) {
    int64_t next = interval;
    switch (code) {
    case 0: // SB_LINELEFT
        next -= 1;
        break;
    case 1: // SB_LINERIGHT
        next += 1;
        break;
    case 2: // SB_PAGELEFT
        next -= 10;
        break;
    case 3: // SB_PAGERIGHT
        next += 10;
        break;
    case 4: // SB_THUMBPOSITION
    case 5: // SB_THUMBTRACK
        next = thumb;
        break;
    default:
        break;
    }
    if (next < 0) next = 0;
    if (next > PCF_REFRESH_MAXIMUM) next = PCF_REFRESH_MAXIMUM;
    return static_cast<int32_t>(next);
}

// Returns the new word and, through group, the mask of bits the command governs, so a caller can
// tell which part to take over. An unknown id leaves the word alone and gives group 0; group
// itself may be null.
uint32_t PCFOptionChange(uint32_t o, int id, bool ctrl, bool list, uint32_t* group) {
    uint32_t g = 0;
    auto toggle = [&](uint32_t bit) {
        o ^= bit;
        g = bit;
    };
    // One choice out of a group: with o 0x12, id 602 clears 0xF and sets 0x4, giving 0x14, and
    // bits outside the group survive.
    auto one = [&](uint32_t bit, uint32_t of) {
        o = (o & ~of) | bit;
        g = of;
    };
    switch (id) {
    case 600:
        toggle(0x10);
        break;
    case 608:
        toggle(0x20);
        break;
    case 617:
        toggle(0x40);
        break;
    case 697:
        toggle(0x2000);
        break;
    case 781:
        toggle(0x1000);
        break;
    case 706:
        toggle(0x4000);
        break;
    case 601:
        one(0x2, 0xF);
        break;
    case 602:
        one(0x4, 0xF);
        break;
    case 603:
        one(0x1, 0xF);
        break;
    case 604:
        one(0x8, 0xF);
        break;
    case 605:
        one(0x100, 0xF00);
        break;
    case 606:
        one(0x200, 0xF00);
        break;
    case 607:
        one(0x400, 0xF00);
        break;
    case 707:
    case 708:
    case 709:
    case 710: {
        // The four ids map to neighbouring bits, so 709 gives 0x40000. With ctrl the bit is
        // flipped beside the others; without it that entry kind becomes the only one.
        uint32_t bit = 0x10000u << (id - 707);
        if (ctrl) {
            o ^= bit;
            g = DO_COMPARE_ENTRIES;
        } else {
            one(bit, DO_COMPARE_ENTRIES);
        }
        break;
    }
    case 711:
        one(DO_COMPARE_ENTRIES, DO_COMPARE_ENTRIES);
        break;
    case 712:
        toggle(DO_COMPARE_ONLY_DIFFERENT);
        break;
    case 735:
        // Lists and other dialogs keep this choice in separate bits, so changing one does not
        // alter the other; PCFOptionChecked must make the same distinction.
        toggle(list ? 0x400000u : 0x100000u);
        break;
    case 736:
        toggle(list ? 0x800000u : 0x200000u);
        break;
    default:
        break;
    }
    if (group) *group = g;
    return o;
}

// Each id here needs a case in PCFOptionChecked, or its mark would always read as off. 711 is left
// out because it sets the whole entry group and has no mark of its own.
const int PCFOptionMenuIds[] = {600, 601, 602, 603, 604, 605, 606, 607, 608, 617,
                                697, 706, 707, 708, 709, 710, 712, 735, 736, 781};
const int PCFOptionMenuIdCount = sizeof(PCFOptionMenuIds) / sizeof(PCFOptionMenuIds[0]);

// Ids 617, 697 and 781 are reversed: their bit switches something off, so a word of 0 shows these
// three checked.
bool PCFOptionChecked(uint32_t o, int id, bool list) {
    switch (id) {
    case 600:
        return (o & 0x10) != 0;
    case 608:
        return (o & 0x20) != 0;
    case 617:
        return !(o & 0x40);
    case 697:
        return !(o & 0x2000);
    case 781:
        return !(o & 0x1000);
    case 706:
        return (o & 0x4000) != 0;
    case 712:
        return (o & 0x8000) != 0;
    case 735:
        return (o & (list ? 0x400000u : 0x100000u)) != 0;
    case 736:
        return (o & (list ? 0x800000u : 0x200000u)) != 0;
    case 707:
    case 708:
    case 709:
    case 710:
        return (o & (0x10000u << (id - 707))) != 0;
    case 601:
        return (o & 0x2) != 0;
    case 602:
        return (o & 0x4) != 0;
    case 603:
        return (o & 0x1) != 0;
    case 604:
        return (o & 0x8) != 0;
    case 605:
        return (o & 0x100) != 0;
    case 606:
        return (o & 0x200) != 0;
    case 607:
        return (o & 0x400) != 0;
    default:
        return false;
    }
}

// Alt reverses the preference: with browsing not preferred, Alt gives 782, and with it preferred,
// Alt falls through to 517. A queue that is not browsable gets 517 either way. Titles must match
// exactly, case included.
int PCFDoubleClickCommand(const char* title, bool browsePreferred, bool browsable,
                          bool switchPreferred, bool alt) {
    if (title && std::strcmp(title, "Queue List") == 0 && (browsePreferred != alt) && browsable)
        return 782;
    if (title && std::strcmp(title, "Predefined Dialog List") == 0 && (switchPreferred != alt))
        return 691;
    return 517;
}

// Stepping back from the first entry gives -1, and stepping on from -1 gives 0. There is no upper
// limit here, so the caller must check the result against the number of entries.
int32_t PCFStepPosition(int32_t position, bool previous) {
    if (previous) return position <= 0 ? -1 : position - 1;
    return position + 1;
}
