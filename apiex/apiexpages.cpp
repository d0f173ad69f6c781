// The dynamic dialog of an exerciser window: a tab control with one page per middleware verb,
// the "Advanced Mode" check box and the message line. Each middleware structure is defined once
// and inserted into its pages by sections whose offset is added to the ids of its fields.
#include "apiexint.h"

#include "dyndlg.h"

#include <commctrl.h>

namespace {

// Opens a row group on a new line. The field that follows must carry DDF_ENDGROUP to close that
// group, so a label is not used without such a field behind it. When several controls share the
// row, the last one closes it.
constexpr uint32_t Label =
    STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_SIZEGROUP_OUTER | DDF_NOGROW;
// ES_READONLY stops typing, but the program can still set the text, and the user can select and
// copy it. ES_AUTOHSCROLL lets a value longer than the field scroll instead of being cut at its
// edge.
constexpr uint32_t ReadOnly = ES_READONLY | ES_AUTOHSCROLL;
// LBS_MULTIPLESEL makes a click toggle one entry and leave the others alone, which suits option
// words and selectors. LBS_NOTIFY is needed for LBN_SELCHANGE: without it ApiExCommand would not
// hear of a selection, and the hexadecimal fields and counts would go stale.
constexpr uint32_t MultiList = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL;
// Without LBS_MULTIPLESEL the list holds one selection at a time. It serves the two attribute
// lists of the JXINQ page, which show results rather than take choices.
constexpr uint32_t SingleList = WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY;
// ApiExCommand hands a combo box's CBN_DROPDOWN and CBN_DBLCLK to ApiExNameCommand together with
// its id.
constexpr uint32_t Names = COMBOBOX | DDF_ENDGROUP | DDF_DBLCLK;

// A labelled field: input, output (read-only), combo box of handles or values, name combo box.
#define FLD_IN(label, id, width)                                                                   \
    DD_ROW(Label, 0, label), DD_ROWW(EDIT | DDF_ENDGROUP, id, "", width)
#define FLD_OUT(label, id, width)                                                                  \
    DD_ROW(Label, 0, label), DD_ROWWS(EDIT | DDF_ENDGROUP, id, "", width, ReadOnly)
// The label gets id 0 and cannot be addressed later. Rows whose label the program must reach are
// therefore written out by hand, as in SubParameters.
#define FLD_CHOICE(label, id, width)                                                               \
    DD_ROW(Label, 0, label), DD_ROWW(COMBOBOX | DDF_ENDGROUP, id, "", width)
#define FLD_NAME(label, id) DD_ROW(Label, 0, label), DD_ROWW(Names, id, "", 40)
// The ids given here are also known elsewhere by number: the connection fields stand in
// ApiExPageTable, and several are cases of ApiExRecheck, which refills the object list beside
// them. Renumber them together.
#define FLD_HANDLE(label, id) FLD_CHOICE(label, id, 44)
// An option word: its hexadecimal field and its list of option names.
#define FLD_OPTIONS(label, hex, list)                                                              \
    DD_ROW(Label, 0, label), DD_ROWW(EDIT | DDF_NOGROW, hex, "", 13),                              \
        {LISTBOX | DDF_ENDGROUP, list, "", 0, nullptr, MultiList, 34, 6, 0, 6}
// A string descriptor: text, buffer size, string length and CCSID.
#define FLD_CHARV_ROW(label, base, textStyle, lengthStyle)                                         \
    DD_ROW(Label, 0, label), DD_ROWWS(EDIT, base, "", 20, textStyle),                              \
        DD_ROW(STATIC | DDF_NOGROW, 0, "Size"), DD_ROWW(EDIT | DDF_NOGROW, base + 1, "", 5),       \
        DD_ROW(STATIC | DDF_NOGROW, 0, "Length"),                                                  \
        DD_ROWWS(EDIT | DDF_NOGROW, base + 2, "", 5, lengthStyle),                                 \
        DD_ROW(STATIC | DDF_NOGROW, 0, "CCSID"),                                                   \
        DD_ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, base + 3, "", 5)
// Takes four consecutive ids: base for the text, then base + 1 for the size, base + 2 for the
// length and base + 3 for the CCSID. With base 1154 the fields are 1154 to 1157, so the next
// string can start at 1158 at the earliest.
#define FLD_CHARV(label, base) FLD_CHARV_ROW(label, base, 0, 0)
// The resolved string: the middleware writes its text and length.
#define FLD_CHARV_OUT(label, base) FLD_CHARV_ROW(label, base, ReadOnly, ReadOnly)
// Each one in the tables is closed by FLD_TWISTY_END before the next one opens; they are not
// nested.
#define FLD_TWISTY(id, text) DD_ROWW(TWISTY | DDF_NEWLINE, id, text, DD_TWISTY_FILLED)
#define FLD_TWISTY_END DD_ROW(TWISTYE, 0, nullptr)
#define FLD_GROUP(id, text) DD_ROW(GROUPBOX | DDF_NEWLINE, id, text)
#define FLD_GROUP_END DD_ROW(GROUPE, 0, nullptr)
// A click reaches ApiExCommand, where ApiExResetButton turns the id back into a structure and a
// page offset for ApiExShowDefault. An id it does not recognise makes the button do nothing.
#define FLD_RESET(id, text) {BUTTON | DDF_NEWLINE | DDF_NOGROW, id, text, 0, nullptr, 0, 0, 0, 0, 0}
// A page's outputs: its separator, the completion code and the reason.
#define FLD_RESULTS(cc, reason)                                                                    \
    FLD_OUT("Completion Code", cc, 12), FLD_OUT("Reason Code", reason, 48)
// Takes no id, as nothing is read from it or written to it. It stands after the inputs and, on
// pages with inner tabs, after the last TAB row, so the results do not belong to one of those
// tabs.
#define FLD_OUTPUTS DD_ROW(SEPARATOR | DDF_NEWLINE, 0, "Output Fields")
// A page's Issue button is its default: Enter on the page issues its call.
#define FLD_ISSUE(verb, text)                                                                      \
    {BUTTON | DDF_NEWLINE | DDF_NOGROW, verb, text, 0, nullptr, BS_DEFPUSHBUTTON, 16, 0, 0, 0}
#define FLD_FILLER {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1}
// A structure's page: a scrolling pane holding its section.
#define STRUCTURE_PAGE(rows)                                                                       \
    {{SPANE | DDF_NEWLINE, 0, "", 0, rows, 0, 0, 8, 0, 0}, DD_END}

// ----- the structures (base ids; each page adds its offset)

DDFieldDef MdRows[] = {
    FLD_GROUP(1179, "Message Descriptor (JXMD)"),
    FLD_RESET(1180, "Reset JXMD to default"),
    FLD_TWISTY(1181, "Version 1 Fields"),
    FLD_IN("Structure Identifier", 1182, 6),
    FLD_IN("Structure Version", 1183, 6),
    FLD_OPTIONS("Report Options", 1185, 1184),
    FLD_CHOICE("Message Type", 1186, 36),
    FLD_IN("Expiry (1/10 s)", 1187, 10),
    FLD_CHOICE("Feedback or reason code", 1188, 36),
    FLD_IN("Encoding", 1189, 10),
    FLD_IN("CCSID", 1190, 10),
    FLD_CHOICE("Format name", 1191, 36),
    FLD_IN("Message Priority", 1192, 6),
    FLD_CHOICE("Message Persistence", 1193, 36),
    FLD_IN("Message Identifier", 1194, 52),
    FLD_IN("Correlation Identifier", 1195, 52),
    FLD_IN("Backout counter", 1196, 6),
    FLD_NAME("Reply Queue", 1197),
    FLD_NAME("Reply Queue Manager", 1198),
    FLD_IN("User Identifier", 1199, 12),
    FLD_IN("Accounting Token", 1200, 68),
    FLD_IN("Application Identity Data", 1201, 32),
    FLD_CHOICE("Put Application Type", 1202, 36),
    FLD_IN("Put Application Name", 1203, 28),
    FLD_IN("Put Date", 1204, 8),
    FLD_IN("Put Time", 1205, 8),
    FLD_IN("Application Origin Data", 1206, 4),
    FLD_TWISTY_END,
    FLD_TWISTY(1207, "Version 2 Fields"),
    FLD_IN("Group identifier", 1208, 52),
    FLD_IN("Message Sequence Number", 1209, 10),
    FLD_IN("Offset", 1210, 10),
    FLD_CHOICE("Message Flags", 1211, 36),
    FLD_IN("Original Length", 1212, 10),
    FLD_TWISTY_END,
    FLD_GROUP_END,
    DD_END,
};

// Serves JXPUT1 with the ids as written and JXOPEN with APIEX_OFFSET_OPEN added. The refresh code
// relies on both forms: a new object type in 1139 filters list 1245, while 1139 +
// APIEX_OFFSET_OPEN filters the open options. The two record rows carry id 0, so they have no id
// of their own.
DDFieldDef OdRows[] = {
    FLD_GROUP(1134, "Object Descriptor (JXOD)"),
    FLD_RESET(1135, "Reset JXOD to default"),
    FLD_TWISTY(1136, "Version 1 Fields"),
    FLD_IN("Structure Identifier", 1137, 6),
    FLD_IN("Structure Version", 1138, 6),
    FLD_CHOICE("Object Type", 1139, 20),
    FLD_NAME("Object Name", 1140),
    FLD_NAME("Object QMgr Name", 1141),
    FLD_IN("Dynamic Queue Name", 1142, 48),
    FLD_IN("Alternate User ID", 1143, 12),
    FLD_TWISTY_END,
    FLD_TWISTY(1144, "Version 2 Fields"),
    FLD_OUT("Records Present", 1145, 10),
    FLD_OUT("Known Dest Count", 1146, 10),
    FLD_OUT("Unknown Dest Count", 1147, 10),
    FLD_OUT("Invalid Dest Count", 1148, 10),
    FLD_OUT("Object Record", 0, 10),
    FLD_OUT("Response Record", 0, 10),
    FLD_TWISTY_END,
    FLD_TWISTY(1149, "Version 3 Fields"),
    FLD_IN("Alternate Security ID", 1150, 40),
    FLD_OUT("Resolved Queue Name", 1151, 48),
    FLD_OUT("Resolved QMgr Name", 1152, 48),
    FLD_TWISTY_END,
    FLD_TWISTY(1153, "Version 4 Fields"),
    FLD_CHARV("Object String (JXCHARV)", 1154),
    FLD_CHARV("Selection String (JXCHARV)", 1158),
    FLD_CHARV_OUT("Resolved Object String (JXCHARV)", 1162),
    FLD_CHOICE("Resolved Type", 1166, 20),
    FLD_TWISTY_END,
    FLD_GROUP_END,
    DD_END,
};

DDFieldDef GmoRows[] = {
    FLD_GROUP(1213, "Get Message Options (JXGMO)"),
    FLD_RESET(1214, "Reset JXGMO to default"),
    FLD_TWISTY(1215, "Version 1 Fields"),
    FLD_IN("Structure Identifier", 1216, 6),
    FLD_IN("Structure Version", 1217, 6),
    FLD_OPTIONS("Options", 1218, 1219),
    FLD_IN("Wait Interval (ms)", 1220, 10),
    FLD_OUT("Pointer to Signal", 1221, 10),
    FLD_OUT("Resolved Queue Name", 1222, 48),
    FLD_TWISTY_END,
    FLD_TWISTY(1223, "Version 2 Fields"),
    FLD_OPTIONS("Match Options", 1224, 1225),
    FLD_CHOICE("Group Status", 1226, 36),
    FLD_CHOICE("Segment Status", 1227, 36),
    FLD_CHOICE("Segmentation", 1228, 36),
    FLD_TWISTY_END,
    FLD_TWISTY(1229, "Version 3 Fields"),
    FLD_IN("Message Token", 1230, 36),
    FLD_OUT("Returned Length", 1231, 10),
    FLD_TWISTY_END,
    FLD_TWISTY(1232, "Version 4 Fields"),
    FLD_OUT("Message Handle", 1233, 20),
    FLD_TWISTY_END,
    FLD_GROUP_END,
    DD_END,
};

// The two record lines are spelled out because each puts two fields behind one label: the label
// opens the row group, and only the Pointer field closes it. Options are 1244 and 1245 on the
// JXPUT1 page; the refresh code uses 2582 and 2583, which are 1338 higher, for the JXPUT page.
DDFieldDef PmoRows[] = {
    FLD_GROUP(1239, "JXPut Options (JXPMO)"),
    FLD_RESET(1240, "Reset JXPMO to default"),
    FLD_TWISTY(1241, "Version 1 Fields"),
    FLD_IN("Structure Identifier", 1242, 6),
    FLD_IN("Structure Version", 1243, 6),
    FLD_OPTIONS("Options", 1244, 1245),
    FLD_HANDLE("Context", 1246),
    FLD_OUT("Known Dest Count", 1247, 10),
    FLD_OUT("Unknown Dest Count", 1248, 10),
    FLD_OUT("Invalid Dest Count", 1249, 10),
    FLD_OUT("Resolved Queue Name", 1250, 48),
    FLD_OUT("Resolved QMgr Name", 1251, 48),
    FLD_TWISTY_END,
    FLD_TWISTY(1252, "Version 2 Fields"),
    FLD_OUT("Recs Present", 1253, 10),
    FLD_OUT("Put Msg Rec Fields", 1254, 10),
    DD_ROW(Label, 1255, "Put Message Records"),
    DD_ROW(STATIC | DDF_NOGROW, 0, "Offset"),
    DD_ROWWS(EDIT | DDF_NOGROW, 1256, "", 10, ReadOnly),
    DD_ROW(STATIC | DDF_NOGROW, 0, "Pointer"),
    DD_ROWWS(EDIT | DDF_ENDGROUP | DDF_NOGROW, 1257, "", 10, ReadOnly),
    DD_ROW(Label, 1258, "Response Records"),
    DD_ROW(STATIC | DDF_NOGROW, 0, "Offset"),
    DD_ROWWS(EDIT | DDF_NOGROW, 1259, "", 10, ReadOnly),
    DD_ROW(STATIC | DDF_NOGROW, 0, "Pointer"),
    DD_ROWWS(EDIT | DDF_ENDGROUP | DDF_NOGROW, 1260, "", 10, ReadOnly),
    FLD_TWISTY_END,
    FLD_TWISTY(1261, "Version 3 Fields"),
    FLD_OUT("Original Msg Handle", 1262, 20),
    FLD_OUT("New Msg Handle", 1263, 20),
    FLD_OUT("Action", 1264, 10),
    FLD_IN("Pub Level", 1265, 6),
    FLD_TWISTY_END,
    FLD_GROUP_END,
    DD_END,
};

// The string rows use up four ids each, which explains the jumps: 1300, 1304 and 1308 are followed
// by 1312, and 1316 by 1320. List 1295 is treated apart in AxfShowResultWords: its advisory checks
// run only while the JXSUB page is selected and the refresh does not come from a JXSUB call.
DDFieldDef SdRows[] = {
    FLD_GROUP(1289, "Subscription Descriptor (JXSD)"),
    FLD_RESET(1290, "Reset JXSD to default"),
    FLD_IN("Structure Identifier", 1292, 6),
    FLD_IN("Structure Version", 1293, 6),
    FLD_OPTIONS("Options", 1294, 1295),
    FLD_NAME("Object Name", 1296),
    FLD_IN("Alternate User ID", 1297, 12),
    FLD_IN("Alternate Security ID", 1298, 40),
    FLD_IN("Subscription Expiry (1/10 s)", 1299, 10),
    FLD_CHARV("Object String (JXCHARV)", 1300),
    FLD_CHARV("Subscription Name (JXCHARV)", 1304),
    FLD_CHARV("Subscription User Data (JXCHARV)", 1308),
    FLD_IN("Correlation Identifier", 1312, 52),
    FLD_IN("Publication Priority", 1313, 6),
    FLD_IN("Publication Acct Token", 1314, 68),
    FLD_IN("Pub Appl Identity Data", 1315, 32),
    FLD_CHARV("Selection String (JXCHARV)", 1316),
    FLD_IN("Subscription Level", 1320, 6),
    FLD_CHARV_OUT("Resolved Object String (JXCHARV)", 1321),
    FLD_GROUP_END,
    DD_END,
};

// The option word 1334 can be typed only in Advanced Mode; otherwise it is set through list 1335.
DDFieldDef SroRows[] = {
    FLD_GROUP(1329, "Subscription Request Options (JXSRO)"),
    FLD_RESET(1330, "Reset JXSRO to default"),
    FLD_IN("Structure Identifier", 1332, 6),
    FLD_IN("Structure Version", 1333, 6),
    FLD_OPTIONS("Options", 1334, 1335),
    FLD_OUT("Number of Publications", 1336, 10),
    FLD_GROUP_END,
    DD_END,
};

// ----- the sections that place the structures on their pages

DDFieldDef Md0[] = {DD_ROWT(SECTION, 0, nullptr, MdRows), DD_END};
// MdRows is inserted three times, so the offset is what keeps the ids apart. The message type is
// 1186 on the JXPUT1 page and 1186 + APIEX_OFFSET_PUT here, and in both places the feedback field
// is found two ids further on.
DDFieldDef MdPut[] = {DD_ROWT(SECTION, APIEX_OFFSET_PUT, nullptr, MdRows), DD_END};
// After the defaults are shown, AxfShowDefaults disables or locks most of these fields by adding
// the same offset to its lists of base ids.
DDFieldDef MdGet[] = {DD_ROWT(SECTION, APIEX_OFFSET_GET, nullptr, MdRows), DD_END};
DDFieldDef Od0[] = {DD_ROWT(SECTION, 0, nullptr, OdRows), DD_END};
DDFieldDef OdOpen[] = {DD_ROWT(SECTION, APIEX_OFFSET_OPEN, nullptr, OdRows), DD_END};
DDFieldDef Pmo0[] = {DD_ROWT(SECTION, 0, nullptr, PmoRows), DD_END};
// Shares its offset with MdPut. That works because the base ids do not overlap: the message
// descriptor ends at 1212 and these options start at 1239.
DDFieldDef PmoPut[] = {DD_ROWT(SECTION, APIEX_OFFSET_PUT, nullptr, PmoRows), DD_END};
DDFieldDef GmoGet[] = {DD_ROWT(SECTION, APIEX_OFFSET_GET, nullptr, GmoRows), DD_END};
DDFieldDef Sd0[] = {DD_ROWT(SECTION, 0, nullptr, SdRows), DD_END};
DDFieldDef Sro0[] = {DD_ROWT(SECTION, 0, nullptr, SroRows), DD_END};

// A structure is reached through a chain of tables: the TAB row points to this page, its pane to
// the section, and the section to the rows. The tables hold addresses of one another, so each must
// be defined before the one that refers to it.
DDFieldDef Md0Page[] = STRUCTURE_PAGE(Md0);
DDFieldDef MdPutPage[] = STRUCTURE_PAGE(MdPut);
DDFieldDef MdGetPage[] = STRUCTURE_PAGE(MdGet);
DDFieldDef Od0Page[] = STRUCTURE_PAGE(Od0);
DDFieldDef OdOpenPage[] = STRUCTURE_PAGE(OdOpen);
DDFieldDef Pmo0Page[] = STRUCTURE_PAGE(Pmo0);
DDFieldDef PmoPutPage[] = STRUCTURE_PAGE(PmoPut);
DDFieldDef GmoGetPage[] = STRUCTURE_PAGE(GmoGet);
DDFieldDef Sd0Page[] = STRUCTURE_PAGE(Sd0);
DDFieldDef Sro0Page[] = STRUCTURE_PAGE(Sro0);

// ----- the pages

DDFieldDef ConnPage[] = {
    FLD_NAME("Queue Manager Name", AXC_CONN_QMNAME),
    FLD_OUTPUTS,
    FLD_OUT("Connection Handle (hConn)", AXC_CONN_HANDLE, 14),
    FLD_RESULTS(1119, 1120),
    FLD_ISSUE(APIEX_CONN, "Issue JXCONN"),
    FLD_FILLER,
    DD_END,
};

// The numbers 1035, 1121 and 1122 appear again in this page's row of ApiExPageTable. The two
// places must agree, and the same holds for the other pages.
DDFieldDef DiscPage[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1035),
    FLD_OUTPUTS,
    FLD_RESULTS(1121, 1122),
    FLD_ISSUE(APIEX_DISC, "Issue JXDISC"),
    FLD_FILLER,
    DD_END,
};

// Which options the list offers is worked out again by ApiExRecheck when the object type on the
// JXOD tab changes.
DDFieldDef OpenParameters[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1038),
    FLD_OPTIONS("Open Options", AXC_OPEN_OPTIONS, AXC_OPEN_OPTIONS_LIST),
    DD_END,
};
DDFieldDef OpenPage[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 1401, ""),
    DD_ROWT(TAB, 0, "Parameters", OpenParameters),
    DD_ROWT(TAB, 0, "JXOD", OdOpenPage),
    FLD_OUTPUTS,
    FLD_OUT("Object Handle (hObj)", AXC_OPEN_OBJECT, 14),
    FLD_RESULTS(1132, 1133),
    FLD_ISSUE(APIEX_OPEN, "Issue JXOPEN"),
    DD_END,
};

// Choosing a connection refills the object list with the mask 0xFFFFFFFF, so objects are not
// narrowed to one kind as on the other pages. Choosing an object then filters the close options.
DDFieldDef ClosePage[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1033),
    FLD_HANDLE("Object Handle (hObj)", AXC_CLOSE_OBJECT),
    FLD_OPTIONS("Close Options", AXC_CLOSE_OPTIONS, AXC_CLOSE_OPTIONS_LIST),
    FLD_OUTPUTS,
    FLD_RESULTS(1112, 1113),
    FLD_ISSUE(APIEX_CLOSE, "Issue JXCLOSE"),
    FLD_FILLER,
    DD_END,
};

// The object list is refilled with AXA_OUTPUT when the connection changes, and the page is shown
// outside Advanced Mode only while such an object exists.
DDFieldDef PutParameters[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1039),
    FLD_HANDLE("Object Handle (hObj)", AXC_PUT_OBJECT),
    DD_END,
};
// Typing in the buffer sends EN_UPDATE, and AxfBufferTyped then writes the text's length into the
// length field, replacing a value typed there before. A line break counts as two characters, so
// "ab", Enter, "c" gives 5. ES_WANTRETURN makes Enter insert that line break; without it the key
// would press the page's default Issue button.
DDFieldDef PutBuffer[] = {
    FLD_IN("Buffer Length", AXC_PUT_LENGTH, 10),
    {MULTIEDIT | DDF_NEWLINE | DDF_FILL, AXC_PUT_BUFFER, "", 60, nullptr,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 0, 6, 0, 0},
    DD_END,
};
DDFieldDef PutPage[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 1402, ""),
    DD_ROWT(TAB, 0, "Parameters", PutParameters),
    DD_ROWT(TAB, 0, "JXMD", MdPutPage),
    DD_ROWT(TAB, 0, "JXPMO", PmoPutPage),
    DD_ROWT(TAB, 0, "Buffer", PutBuffer),
    FLD_OUTPUTS,
    FLD_RESULTS(1237, 1238),
    FLD_ISSUE(APIEX_PUT, "Issue JXPUT"),
    DD_END,
};

// Needs no object handle: the target is described on the JXOD tab instead. The page can be used as
// soon as there is a connection.
DDFieldDef Put1Parameters[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1040),
    DD_END,
};
DDFieldDef Put1Buffer[] = {
    FLD_IN("Buffer Length", AXC_PUT1_LENGTH, 10),
    {MULTIEDIT | DDF_NEWLINE | DDF_FILL, AXC_PUT1_BUFFER, "", 60, nullptr,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 0, 6, 0, 0},
    DD_END,
};
// All three structures are inserted with offset 0 and rely on their base ids being disjoint: 1134
// to 1166, 1179 to 1212 and 1239 to 1265. A field added to one must stay clear of the others.
DDFieldDef Put1Page[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 1403, ""),
    DD_ROWT(TAB, 0, "Parameters", Put1Parameters),
    DD_ROWT(TAB, 0, "JXOD", Od0Page),
    DD_ROWT(TAB, 0, "JXMD", Md0Page),
    DD_ROWT(TAB, 0, "JXPMO", Pmo0Page),
    DD_ROWT(TAB, 0, "Buffer", Put1Buffer),
    FLD_OUTPUTS,
    FLD_RESULTS(1280, 1281),
    FLD_ISSUE(APIEX_PUT1, "Issue JXPUT1"),
    DD_END,
};

// Choosing connection 1036 refills the objects with AXA_INPUT, and choosing an object shows the
// get options in list 3895 afresh.
DDFieldDef GetParameters[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1036),
    FLD_HANDLE("Object Handle (hObj)", AXC_GET_OBJECT),
    FLD_IN("Buffer Length", AXC_GET_LENGTH, 10),
    DD_END,
};
// The buffer view grows with the window: its row gives it a maximum beyond any screen (a row
// without one would stop it at the height of its text, the class name it names).
constexpr int32_t BufferViewMaxPixels = 30000;
// Switching the check box makes ApiExCommand count the view's lines again before repainting it,
// since the number of lines depends on the display mode. The view's window class has to be
// registered before this control is created.
DDFieldDef GetBuffer[] = {
    FLD_OUT("Data Length", AXC_GET_DATA_LENGTH, 10),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, AXC_HEX_BUFFER, "Hex Buffer"),
    {USER | DDF_NEWLINE | DDF_FILL, AXC_BUFFER_VIEW, APIEX_BUFFER_CLASS, 0, nullptr,
     WS_BORDER | WS_VSCROLL, 60, 8, -BufferViewMaxPixels, -BufferViewMaxPixels},
    DD_END,
};
DDFieldDef GetPage[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 1404, ""),
    DD_ROWT(TAB, 0, "Parameters", GetParameters),
    DD_ROWT(TAB, 0, "JXMD", MdGetPage),
    DD_ROWT(TAB, 0, "JXGMO", GmoGetPage),
    DD_ROWT(TAB, 0, "Buffer", GetBuffer),
    FLD_OUTPUTS,
    FLD_RESULTS(1127, 1128),
    FLD_ISSUE(APIEX_GET, "Issue JXGET"),
    DD_END,
};

// Shown outside Advanced Mode only while ApiExAnyUnitOfWork finds a connection with a unit of
// work; an open connection alone is not enough. The same test governs BackPage.
DDFieldDef CmitPage[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1034),
    FLD_OUTPUTS,
    FLD_RESULTS(1114, 1115),
    FLD_ISSUE(APIEX_CMIT, "Issue JXCMIT"),
    FLD_FILLER,
    DD_END,
};

DDFieldDef BackPage[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1032),
    FLD_OUTPUTS,
    FLD_RESULTS(1101, 1102),
    FLD_ISSUE(APIEX_BACK, "Issue JXBACK"),
    FLD_FILLER,
    DD_END,
};

// AxfSelectorsChanged fills the three count fields from the selection. Selectors 1 to 1999 add one
// each to the integer count, and 2001 to 3999 add their row's length to the character length. With
// selectors 5, 20 and 2001 chosen, the last with length 48, the fields show 3, 2 and 48. They stay
// editable, but the next change of selection overwrites what was typed.
DDFieldDef InqPage[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1037),
    FLD_HANDLE("Object Handle (hObj)", AXC_INQ_OBJECT),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 1267, "Selectors"),
    {LISTBOX | DDF_NEWLINE, AXC_INQ_SELECTORS, "", 0, nullptr, MultiList, 40, 6, 0, 0},
    FLD_IN("Count", AXC_INQ_COUNT, 6),
    FLD_GROUP_END,
    FLD_OUTPUTS,
    DD_ROW(GROUPBOX | DDF_NEWLINE, 1270, "Integer Attributes"),
    {LISTBOX | DDF_NEWLINE, AXC_INQ_INTS, "", 0, nullptr, SingleList, 40, 4, 0, 0},
    FLD_IN("Count", AXC_INQ_INT_COUNT, 6),
    FLD_GROUP_END,
    DD_ROW(GROUPBOX | DDF_NEWLINE, 1273, "Character Attributes"),
    {LISTBOX | DDF_NEWLINE, AXC_INQ_CHARS, "", 0, nullptr, SingleList, 40, 4, 0, 0},
    FLD_IN("Length", AXC_INQ_CHAR_LENGTH, 6),
    FLD_GROUP_END,
    FLD_RESULTS(1276, 1277),
    FLD_ISSUE(APIEX_INQ, "Issue JXINQ"),
    DD_END,
};

// The object row is written out instead of using FLD_HANDLE because its label needs an id. The
// list is refilled with AXA_QUEUE when connection 1041 changes.
DDFieldDef SubParameters[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1041),
    DD_ROW(Label, AXC_SUB_OBJECT_LABEL, "Object Handle (hObj)"),
    DD_ROWW(COMBOBOX | DDF_ENDGROUP, AXC_SUB_OBJECT, "", 40),
    DD_END,
};
// The object handle appears twice, as an input on the Parameters tab and as an output here, with
// separate ids for both fields and both labels.
DDFieldDef SubPage[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 1405, ""),
    DD_ROWT(TAB, 0, "Parameters", SubParameters),
    DD_ROWT(TAB, 0, "JXSD", Sd0Page),
    FLD_OUTPUTS,
    DD_ROW(Label, AXC_SUB_OBJECT_OUT_LABEL, "Object Handle (hObj)"),
    DD_ROWWS(EDIT | DDF_ENDGROUP, AXC_SUB_OBJECT_OUT, "", 14, ReadOnly),
    FLD_OUT("Subscription Handle (hSub)", AXC_SUB_HANDLE, 14),
    FLD_RESULTS(1287, 1288),
    FLD_ISSUE(APIEX_SUB, "Issue JXSUB"),
    DD_END,
};

// ApiExRefreshFields fills the action list anew on each refresh and passes the value of the name
// shown, starting from JXSR_ACTION_PUBLICATION. Handles come from the objects marked
// AXA_SUBSCRIPTION.
DDFieldDef SubrqParameters[] = {
    FLD_HANDLE("Connection Handle (hConn)", 1042),
    FLD_HANDLE("Subscription Handle (hSub)", AXC_SUBRQ_HANDLE),
    FLD_CHOICE("Action", AXC_SUBRQ_ACTION, 30),
    DD_END,
};
DDFieldDef SubrqPage[] = {
    DD_ROW(TABCTL | DDF_NEWLINE, 1406, ""),
    DD_ROWT(TAB, 0, "Parameters", SubrqParameters),
    DD_ROWT(TAB, 0, "JXSRO", Sro0Page),
    FLD_OUTPUTS,
    FLD_RESULTS(1327, 1328),
    FLD_ISSUE(APIEX_SUBRQ, "Issue JXSUBRQ"),
    DD_END,
};

} // namespace

// The address of each page table doubles as the page's identity: AxfSelectedPage looks up the
// selected row's table in ApiExPageTable, and AxfShowPages names the page to show or hide by the
// same address. A new verb therefore needs a row in both tables.
DDFieldDef ApiExPages[] = {
    // The verb tabs come first: the dialog engine finds the page tabs in the first row.
    DD_ROWWS(TABCTL | DDF_NEWLINE, AXC_VERB_TABS, "", 0, TCS_MULTILINE),
    DD_ROWT(TAB, 0, "JXCONN", ConnPage),
    DD_ROWT(TAB, 0, "JXDISC", DiscPage),
    DD_ROWT(TAB, 0, "JXOPEN", OpenPage),
    DD_ROWT(TAB, 0, "JXCLOSE", ClosePage),
    DD_ROWT(TAB, 0, "JXPUT", PutPage),
    DD_ROWT(TAB, 0, "JXPUT1", Put1Page),
    DD_ROWT(TAB, 0, "JXGET", GetPage),
    DD_ROWT(TAB, 0, "JXCMIT", CmitPage),
    DD_ROWT(TAB, 0, "JXBACK", BackPage),
    DD_ROWT(TAB, 0, "JXINQ", InqPage),
    DD_ROWT(TAB, 0, "JXSUB", SubPage),
    DD_ROWT(TAB, 0, "JXSUBRQ", SubrqPage),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, AXC_ADVANCED, "Advanced Mode"),
    DD_ROWWS(EDIT, AXC_MESSAGE, "", 60, ReadOnly),
    DD_END,
};

// Each row gives the verb, its name, the ids of the completion code, the reason and the connection
// field, and the page. For JXGET these ids are 1127, 1128 and 1036; JXCONN has 0 because it takes
// no connection. The position matters as well: AxfShowPages uses it as the index into
// state->pageShown. If APIEX_PAGES grew without a new row here, the last entry would be all zeros
// with a null page.
const ApiExPage ApiExPageTable[APIEX_PAGES] = {
    {APIEX_CONN, "JXCONN", 1119, 1120, 0, ConnPage},
    {APIEX_DISC, "JXDISC", 1121, 1122, 1035, DiscPage},
    {APIEX_OPEN, "JXOPEN", 1132, 1133, 1038, OpenPage},
    {APIEX_CLOSE, "JXCLOSE", 1112, 1113, 1033, ClosePage},
    {APIEX_PUT, "JXPUT", 1237, 1238, 1039, PutPage},
    {APIEX_PUT1, "JXPUT1", 1280, 1281, 1040, Put1Page},
    {APIEX_GET, "JXGET", 1127, 1128, 1036, GetPage},
    {APIEX_CMIT, "JXCMIT", 1114, 1115, 1034, CmitPage},
    {APIEX_BACK, "JXBACK", 1101, 1102, 1032, BackPage},
    {APIEX_INQ, "JXINQ", 1276, 1277, 1037, InqPage},
    {APIEX_SUB, "JXSUB", 1287, 1288, 1041, SubPage},
    {APIEX_SUBRQ, "JXSUBRQ", 1327, 1328, 1042, SubrqPage},
};

// Returns a pointer into the constant table, valid for the life of the program and not to be
// freed, or null for a verb that has no row.
const ApiExPage* ApiExPageOf(int32_t verb) {
    // The loop variable must stay a reference: with a copy, the returned address would point to a
    // local that is gone after the return.
    for (const ApiExPage& p : ApiExPageTable)
        if (p.verb == verb) return &p;
    return nullptr;
}

// The reverse lookup, from a page's table to its row. It compares addresses and not contents, so
// the argument must be the very table named in ApiExPageTable; the table of an inner tab, such as
// OpenParameters, gives null.
const ApiExPage* ApiExPageOfTable(const DDFieldDef* page) {
    for (const ApiExPage& p : ApiExPageTable)
        if (p.page == page) return &p;
    // AxfSelectedPage passes this null on, and AxfShowResultWords then behaves as if the JXSUB
    // page were not selected.
    return nullptr;
}
