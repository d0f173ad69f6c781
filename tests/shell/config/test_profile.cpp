// The application profile: the "AP:" keys, the sections after them, defaults, the colour
// completion and the time zone, against a profile written by hand.
#include "cfgfakes.h"
#include "cfgtest.h"
#include "cs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A profile as an operator might have edited it: comments, keys in no particular order,
// with and without "=", '~' escapes, keys this version does not know, sections out of the
// writer's order.
const char* const ProfileFixture = R"CFG(; lines before the profile are ignored
 AP: is not at the start of this line
AP: the rest of this line is ignored too
ver=702 x=10 y=20 cx=800 cy=600   ; the main window
vx 5 vy 6 vcx 700 vcy 500
chstype=2 chsrate=300 maxcsl=500 mitems=15
tree qms nphex nsavobj alarm monitor confirms savpos savsize
layout=1 dsplev=2 maxm=4096 disr="1,50"
tb=5 autod=30 hsf=20 hso=0 cmdexp=0 sdelay=100
objo=1000 objr=2000 objrty=300 dspwnd="qv"
qmlistwid=120 csvsep=";"
dlgadd=1 2 300 200
dlgloc 10 20 400 300
futurekey=42 anotherunknown "with a string"   # keys of a later version
pom=FFFFFFFF po=1 po2m=FFFFFFFF po2=8 po3m=7F po3=5 snap=grid snapsz=20
loc="C" st="30:0:5" wsnd="<SystemExclamation>" asnd="c:\sounds\alarm ~"loud~".wav"
tf1="Refreshed %t" tf2=""
httpport=8080 httproot="c:\web" hlp="c:\help\manual.pdf" filtdir="c:\filter output"
font="Tahoma/Bold/u" fontsize=-13 charset=1
npfont="Lucida Console" npfontsize=10
prnsp=0 prnvm=12 prnhm=0 prnvo=5 prnho=7
pfont="Arial//s" pfontsize=20 pfontpsize=100
msgformat=2ax_ msgformat2=c_
dq=ADf_
ccsid=1208 tz=60
clr0=16777215 clr1=255 clr2=65280 clr3=16711680
clr4=1 clr5=2 clr6=3 clr7=4 clr8=5 clr9=6 clr10=7 clr11=8 clr12=9 clr13=10 clr14=11 clr15=12
clr16=13 clr17=14 clr18=15 clr19=16 clr20=17 clr21=18 clr22=19 clr23=20 clr24=21 clr25=22
clr26=23 clr27=24 clr28=25 clr29=26 clr30=27 clr31=28 clr32=29 clr33=30 clr34=31 clr35=32
clr36=33 clr37=34 clr38=35 clr39=36 clr40=37 clr41=38
prb=3 17 -1
PRF:
  center  ="Printed %DD %MMM %YY %T"
  rgb     =255
PRT:
  left    ="Title ~"quoted~" and tilde ~~"
  font    ="Courier New"
  fontsize=-20
  charset =2
PRH:
  right   ="Page %n of %N"
  margin  =0
MNU:
(534 1700000000 3600) (999 1 2) (541 1700000100 60)
FLK:
  n ="my filter"
  v ="QDEPTH > 10 ; not a comment"
  n =other
  v ="STATUS == ~"RUNNING~""
OBQ:
"APP.IN"
"APP.OUT"
GDG:"Queue List"
LST: 2 3 8 2016 1
DLG:"Queue List"
x=10 y=20 cx=500 cy=400
refresh=30 buttons fields filter
LST: 3 2016 17 3 1 20 4
FLT:
"QNAME == APP.*"
"CURDEPTH > 0"
JXS:
"DISPLAY QLOCAL(*)"
"DISPLAY CHANNEL(~"X~")"
PDG:
  type=1 auto qm="QM1" desc="QM1 queues"
OBA:
"APP.A"

QM:QM1 "Queue manager one" 11 701
rq=SYSTEM.DEFAULT.MODEL.QUEUE
)CFG";

// The profile lives in globals (Profile, AppOptions, ViewOptions, ColourTable and the fakes), so a
// test fills them through Read, or through ReadProfile on its own, and then looks at them
// directly. Write turns them back into text that Read can take again for a round trip.
class Profile_ : public ::testing::Test {
  protected:
    // The folder FakeReset returns is kept because the default manual path and the default filter
    // output path are built on it.
    void SetUp() override { dir_ = FakeReset("profile"); }
    void TearDown() override { FakeFreeAll(); }

    // Reads the profile from the text, as the configuration file.
    void Read(const std::string& text, int keysOnly = 0) {
        // ReadProfile takes its input from the file at ConfigPath, not from an argument, so the
        // text has to be on disk before the call.
        WriteTextFile(ConfigPath, text);
        FakeSavedDialogs.clear(); // the saved dialogs' own reader starts afresh in a run
        ReadProfile(keysOnly);
    }
    std::string Write() {
        return Written([](FILE* out) { WriteProfile(out); });
    }
    std::string dir_;
    BoxWatcher boxes_; // answers any problem box
};

// Puts "|" after each entry, the last one too, so that order, count and emptiness show in one
// string: two entries give "A|B|", none gives "". The entries have to be zero-terminated text.
std::string ListText(const CSList& list) {
    std::string all;
    for (CSListNode* n = list.first; n; n = n->next)
        all += std::string(static_cast<char*>(CSListData(n))) + "|";
    return all;
}

// The hand-written text is not compared with the output, since its sections are out of the
// writer's order. The values read from it are checked first; then a first write is read back and
// has to equal the second write.
TEST_F(Profile_, HandWrittenProfileReadsAndWritesBackUnchanged) {
    Read(ProfileFixture);
    const ProfileValues& p = Profile;
    EXPECT_EQ(p.ver, 702);
    EXPECT_EQ(p.mainWindow.x, 10);
    EXPECT_EQ(p.mainWindow.cy, 600);
    EXPECT_EQ(p.networkWindow.x, 5);
    EXPECT_EQ(p.networkWindow.cx, 700);
    EXPECT_EQ(p.chstype, 2);
    EXPECT_EQ(p.chsrate, 300);
    EXPECT_EQ(p.maxcsl, 500);
    EXPECT_EQ(p.mitems, 15);
    EXPECT_EQ(ViewOptions, 0x1 | 0x8 | 0x10);
    // The expected word is the default with the bits of nphex and nsavobj cleared, alarm and
    // monitor added, and snap=grid taking the place of the default snap to queue managers. The
    // words confirms, savpos and savsize change nothing, as their bits are on by default.
    EXPECT_EQ(AppOptions.settings,
              (PREF_SETTINGS_DEFAULT & ~(SET_PREDICT_HEX | SET_SAVE_OBJECTS | SET_SNAP_QM)) |
                  SET_ALARM | SET_MONITOR | SET_SNAP_GRID);
    EXPECT_EQ(p.layout, 1);
    EXPECT_EQ(p.dsplev, 2);
    EXPECT_EQ(p.maxm, 4096);
    EXPECT_STREQ(p.disr, "1,50");
    EXPECT_EQ(AppOptions.toolbar, 5u);
    EXPECT_EQ(p.autod, 30);
    EXPECT_EQ(p.hsf, 20);
    EXPECT_EQ(p.hso, 0);
    EXPECT_EQ(p.cmdexp, 0); // no expiry, not the default 90
    EXPECT_EQ(p.sdelay, 100);
    EXPECT_EQ(p.objrty, 300);
    EXPECT_STREQ(p.dspwnd, "qv");
    EXPECT_EQ(p.qmlistwid, 120);
    // Inside quotes the ";" is the value; outside them it starts a comment, as after cy=600 in the
    // fixture.
    EXPECT_EQ(p.csvsep, ';');
    // A placement is four numbers, x y cx cy, with or without "=": dlgadd=1 2 300 200 gives a
    // width of 300, and dlgloc 10 20 400 300 a top of 20.
    EXPECT_EQ(p.placements[PRF_DLGADD].cx, 300);
    EXPECT_EQ(p.placements[PRF_DLGLOC].y, 20);
    // A mask of all ones lets the value replace the whole word, so no default bit is left in po or
    // po2. The mask 7F of po3 covers the seven low bits, and as that word is 0 by default, exactly
    // 5 remains.
    EXPECT_EQ(AppOptions.po, 1u);
    EXPECT_EQ(AppOptions.po2, 8u);
    EXPECT_EQ(AppOptions.po3, 5u);
    EXPECT_EQ(p.snapsz, 20);
    EXPECT_STREQ(p.st, "30:0:5");
    EXPECT_STREQ(p.wsnd, "<SystemExclamation>");
    // "~" is the escape character of the file, so ~" gives a quote and a backslash is an ordinary
    // character; it is doubled here only for C++.
    EXPECT_STREQ(p.asnd, "c:\\sounds\\alarm \"loud\".wav");
    EXPECT_STREQ(p.tf1, "Refreshed %t");
    EXPECT_STREQ(p.tf2, "");
    // tf3 is not in the fixture and gets its default, while tf2="" above stays empty: a key given
    // as empty is not the same as a key left out.
    EXPECT_STREQ(p.tf3, "%t");
    EXPECT_EQ(p.httpport, 8080);
    EXPECT_STREQ(p.httproot, "c:\\web");
    EXPECT_STREQ(p.hlp, "c:\\help\\manual.pdf");
    EXPECT_STREQ(p.filtdir, "c:\\filter output");
    // A font value is split at the slashes into face, style and effect letters: "u" underlines and
    // "s" strikes out. An empty part is allowed, as in "Arial//s" for pfont.
    EXPECT_STREQ(p.font.faceName, "Tahoma");
    EXPECT_STREQ(p.font.style, "Bold");
    EXPECT_EQ(p.font.underline, 1);
    EXPECT_EQ(p.font.height, -13);
    EXPECT_EQ(p.font.charSet, 1);
    EXPECT_STREQ(p.npfont.faceName, "Lucida Console");
    EXPECT_EQ(p.npfont.height, 10);
    EXPECT_EQ(p.prnsp, 0);
    EXPECT_EQ(p.prnvm, 12);
    EXPECT_EQ(p.prnhm, 0);
    EXPECT_EQ(p.prnho, 7);
    EXPECT_STREQ(p.pfont.faceName, "Arial");
    EXPECT_EQ(p.pfont.strikeout, 1);
    EXPECT_EQ(p.pfont.pointSize, 100);
    // Only the 2 is a number here. The "a" after it is a letter with a bit of its own, not a hex
    // digit, or the value would begin with 0x2A.
    EXPECT_EQ(p.msgformat, 2u | 0x80000 | 0x100000);
    EXPECT_EQ(p.msgformat2, 0x2u);
    EXPECT_EQ(p.dq, 0x100u | 0x400 | 0x200000 | DQ_ALWAYS);
    EXPECT_EQ(p.ccsid, 1208);
    EXPECT_EQ(p.tz, 60);
    EXPECT_EQ(ColourTable[0].colour, 16777215u);
    // From clr4 on the fixture gives colour N the value N - 3, so the last one, 41, holds 38 and a
    // slip by one index would show.
    EXPECT_EQ(ColourTable[41].colour, 38u);
    // prb lists bit numbers and ends at -1: 3 and 17 give 0x8 | 0x20000 = 0x20008.
    EXPECT_EQ(p.disabledProblems, (1u << 3) | (1u << 17));

    EXPECT_STREQ(p.bands[PRINT_TITLE].left, "Title \"quoted\" and tilde ~");
    EXPECT_STREQ(p.bands[PRINT_TITLE].font.faceName, "Courier New");
    EXPECT_EQ(p.bands[PRINT_TITLE].font.charSet, 2);
    // The "PRT:" section names no margin, so the default 100 stands; the margin=0 of "PRH:" below
    // is a value and must not fall back to it.
    EXPECT_EQ(p.bands[PRINT_TITLE].margin, 100);
    EXPECT_STREQ(p.bands[PRINT_HEADER].right, "Page %n of %N");
    EXPECT_EQ(p.bands[PRINT_HEADER].margin, 0);
    EXPECT_EQ(p.bands[PRINT_FOOTER].font.colour, 255u);
    // The three numbers in brackets are a command, its last use and its average. The averages
    // count here because the fixture says ver=702.
    EXPECT_EQ(FakeUsage[0].lastUse, 1700000000);
    EXPECT_EQ(FakeUsage[0].average, 3600);
    EXPECT_EQ(FakeUsage[2].average, 60);
    // The filter is saved as "my filter" but found under "my_filter": the blank in the name
    // becomes an underscore.
    EXPECT_EQ(FakeFilterText("my_filter"), "QDEPTH > 10 ; not a comment");
    EXPECT_EQ(FakeFilterText("other"), "STATUS == \"RUNNING\"");
    ASSERT_NE(FakeQueueList.listLayout->defaultColumns, FakeQueueColumns);
    // After the count, "LST:" holds pairs of attribute and column word: "2 3 8 2016 1" is two
    // columns, 3 with word 8 and 2016 with word 1. The first column is therefore the depth.
    EXPECT_EQ(FakeQueueList.listLayout->defaultColumns[0].attribute->parameterId, ID_DEPTH);
    // The lookup is given the full DLG_TITLE_SIZE, so the key is an array of that size whose rest
    // is filled with zeros, not a bare string literal.
    char key[DLG_TITLE_SIZE] = "Queue List";
    DialogSettings* s =
        reinterpret_cast<DialogSettings*>(CSTreeFind(GlobalDialogSettings, key, DLG_TITLE_SIZE));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->refreshInterval, 30);
    EXPECT_EQ(s->cx2, 500);
    EXPECT_EQ(ListText(s->filters), "QNAME == APP.*|CURDEPTH > 0|");
    EXPECT_EQ(ListText(p.scriptHistory), "DISPLAY QLOCAL(*)|DISPLAY CHANNEL(\"X\")|");
    // RecentValueList counts from one, hence the - 1 for the array index.
    EXPECT_EQ(ListText(p.recentValues[RecentValueList("OBQ:") - 1]), "APP.IN|APP.OUT|");
    EXPECT_EQ(ListText(p.recentValues[RecentValueList("OBA:") - 1]), "APP.A|");
    ASSERT_EQ(FakeSavedDialogs.size(), 1u);
    EXPECT_EQ(FakeSavedDialogs[0], "type = 1 auto qm = \"QM1\" desc = \"QM1 queues\"");
    EXPECT_EQ(FakeAuthorityReads, 1);
    // The unknown keys futurekey and anotherunknown, and the "QM:" section that is not part of the
    // profile, have to be passed over without a problem box.
    EXPECT_TRUE(boxes_.texts().empty()) << boxes_.allTexts();

    std::string first = Write();
    // These values are zero, empty or otherwise easy to take for "not set". If the writer left one
    // out, the next read would put the default in its place, such as 90 for cmdexp.
    for (const char* line : {"cmdexp=0 ", "prnsp=0\n", "prnhm=0\n", "tf2=\"\"\n", "hso=0 ",
                             "  margin  =0\n", "snap=grid ", "csvsep=\";\"\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    Read(first);
    std::string second = Write();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(Profile.asnd, "c:\\sounds\\alarm \"loud\".wav");
}

TEST_F(Profile_, MissingFileGivesTheDefaults) {
    // No file has been written since FakeReset, so the defaults come from ReadProfile alone.
    ReadProfile(0);
    EXPECT_EQ(AppOptions.settings, 0x7DBB8u);
    EXPECT_EQ(AppOptions.po, 0x20310A1Bu);
    EXPECT_EQ(AppOptions.po2, 0x0443E088u);
    EXPECT_EQ(AppOptions.po3, 0u);
    EXPECT_EQ(ViewOptions, 0x1);
    EXPECT_EQ(Profile.chsrate, 180);
    EXPECT_EQ(Profile.cmdexp, 90);
    EXPECT_EQ(Profile.objo, 1209600);
    EXPECT_STREQ(Profile.dspwnd, "qv ");
    EXPECT_STREQ(Profile.npfont.faceName, "Courier");
    EXPECT_EQ(Profile.npfont.height, 8);
    EXPECT_EQ(Profile.dq, 0x101u | DQ_ALWAYS);
    EXPECT_EQ(Profile.msgformat, 0x201u);
    EXPECT_EQ(Profile.hlp, dir_ + "tarvo.pdf");
    EXPECT_EQ(Profile.filtdir, dir_);
    EXPECT_EQ(Profile.eventSlotLength, 180);
    EXPECT_EQ(FakeAuthorityReads, 1);
    // The defaults written and read back stay the defaults.
    std::string first = Write();
    Read(first);
    EXPECT_EQ(AppOptions.settings, 0x7DBB8u);
    EXPECT_EQ(Profile.hlp, dir_ + "tarvo.pdf");
    EXPECT_EQ(Profile.filtdir, dir_);
    // A filter folder equal to the default is left out of the file, and the next read fills it in
    // from the program's folder again.
    EXPECT_EQ(first.find("filtdir"), std::string::npos) << first;
    EXPECT_EQ(Write(), first);
}

// Preferences that are on by default, or values with a non-zero default, saved as off come
// back off.
TEST_F(Profile_, SettingsSavedOffReadBackOff) {
    // The defaults are loaded first so that the bits cleared below really were on; a writer that
    // only noted what is set would lose the change.
    ReadProfile(0);
    AppOptions.settings &= ~(SET_CONFIRMS | SET_SAVE_POSITIONS | SET_SAVE_SIZES | SET_PREDICT_HEX |
                             SET_SNAP_QM | SET_SNAP_GRID | SET_TASKBAR);
    ViewOptions = 0;
    Profile.cmdexp = 0;
    Profile.sdelay = 0;
    Profile.prnsp = 0;
    Profile.prnvo = 0;
    Profile.tf1[0] = '\0';
    Profile.disr[0] = '\0';
    Profile.csvsep = ' ';
    Profile.bands[PRINT_FOOTER].margin = 0;
    std::string text = Write();
    // The blank after each word makes the search match the word's end. The leading "n" is the
    // written form of "off"; ViewOptions has the word "list" for its 0.
    for (const char* word :
         {"nconfirms ", "nsavpos ", "nsavsize ", "nphex ", "ntb ", "list ", "snap=none "})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    Read(text);
    EXPECT_EQ(AppOptions.settings & (SET_CONFIRMS | SET_SAVE_POSITIONS | SET_SAVE_SIZES |
                                     SET_PREDICT_HEX | SET_SNAP_QM | SET_SNAP_GRID | SET_TASKBAR),
              0u);
    EXPECT_EQ(ViewOptions, 0);
    EXPECT_EQ(Profile.cmdexp, 0);
    EXPECT_EQ(Profile.sdelay, 0);
    EXPECT_EQ(Profile.prnsp, 0);
    EXPECT_EQ(Profile.prnvo, 0);
    EXPECT_STREQ(Profile.tf1, "");
    EXPECT_STREQ(Profile.disr, "");
    EXPECT_EQ(Profile.csvsep, ' ');
    EXPECT_EQ(Profile.bands[PRINT_FOOTER].margin, 0);
    // Files that hold only the setting words still set the bits.
    Read("AP:\nnconfirms confirms savpos\n");
    // Words take effect in the order they stand in the file, so confirms after nconfirms leaves
    // the bit on.
    EXPECT_TRUE(AppOptions.settings & SET_CONFIRMS);
    EXPECT_TRUE(AppOptions.settings & SET_SAVE_POSITIONS);
}

// A mask limits which bits the value may change: pom=1 po=0 clears bit 0 of the default and keeps
// the others, while po=10 without a mask replaces the whole word by 0x10. For po3 without a mask
// only the seven low bits are cleared first, so po3=0 after po3=FF leaves 0x80.
TEST_F(Profile_, OptionWordMasks) {
    struct Row {
        const char* keys;
        uint32_t po;
        uint32_t po3;
    } rows[] = {
        {"pom=10 po=10", PREF_PO_DEFAULT | 0x10, 0},
        {"pom=1 po=0", PREF_PO_DEFAULT & ~1u, 0},
        {"po=10", 0x10, 0},
        {"po3=FF", PREF_PO_DEFAULT, 0xFF},
        {"po3=FF po3=0", PREF_PO_DEFAULT, 0x80},
    };
    for (const Row& r : rows) {
        // A read starts from the defaults and not from the row before: po=10 leaves 0x10 in the
        // word, yet the next row expects PREF_PO_DEFAULT.
        Read(std::string("AP:\n") + r.keys + "\n");
        EXPECT_EQ(AppOptions.po, r.po) << r.keys;
        EXPECT_EQ(AppOptions.po3, r.po3) << r.keys;
    }
}

TEST_F(Profile_, ProblemChecksCsvSeparatorAndSnap) {
    // csvsep=x is refused and the comma used, and mitems after it must still be read. The -1
    // matters too: it ends the problem list before the next key.
    Read("AP:\nprb=3 17 -1 csvsep=x mitems=7\n");
    EXPECT_EQ(Profile.disabledProblems, (1u << 3) | (1u << 17));
    EXPECT_EQ(Profile.csvsep, ',');
    EXPECT_EQ(Profile.mitems, 7);
    // An empty separator also falls back to the comma, whereas a blank is accepted, as
    // SettingsSavedOffReadBackOff shows.
    Read("AP:\ncsvsep=\"\" mitems=8 snap=none\n");
    EXPECT_EQ(Profile.csvsep, ',');
    EXPECT_EQ(Profile.mitems, 8);
    EXPECT_EQ(AppOptions.settings & (SET_SNAP_QM | SET_SNAP_GRID), 0u);
    // Both snap words read back both bits.
    Read("AP:\nsnap=qm snap=grid\n");
    EXPECT_EQ(AppOptions.settings & (SET_SNAP_QM | SET_SNAP_GRID), SET_SNAP_QM | SET_SNAP_GRID);
}

TEST_F(Profile_, ColoursCompletedFromTheirSources) {
    // With the colours of a scheme left in the table, its first colour decides the scheme.
    for (int i = 0; i < COLOUR_COUNT; i++)
        ColourTable[i].colour = 0;
    // Only colours 0 to 3 are given. A later colour takes the value of its source colour if that
    // one was read, and otherwise the scheme's own: colour 8 has source 1 and becomes 7, colour 6
    // has source 3 and becomes 9. The "PRT:" tag ends the keys.
    Read("AP:\nclr0=" + std::to_string(RGB(183, 183, 255)) +
         " clr1=7 clr2=" + std::to_string(RGB(183, 183, 255)) + " clr3=9\nPRT:\n");
    const ColourScheme& blue = ColourSchemes[0];
    EXPECT_EQ(ColourTable[4].colour, ColourTable[0].colour); // source 0
    EXPECT_EQ(ColourTable[6].colour, 9u);                    // source 3
    EXPECT_EQ(ColourTable[8].colour, 7u);                    // source 1
    EXPECT_EQ(ColourTable[9].colour, blue.colours[9]);       // no source
    EXPECT_EQ(ColourTable[21].colour, blue.colours[21]);     // source 9 was not read
    EXPECT_EQ(ColourTable[33].colour, blue.colours[33]);
    // Without colour keys every colour is the "Grey" scheme's.
    for (int i = 0; i < COLOUR_COUNT; i++)
        ColourTable[i].colour = 1;
    // The table was filled with 1 just before, so finding grey here shows that leftover colours
    // are replaced even when the file names none.
    Read("AP:\nmitems=3\nPRT:\n");
    EXPECT_EQ(ColourTable[0].colour, RGB(192, 192, 192));
    EXPECT_EQ(ColourTable[31].colour, RGB(221, 221, 221));
}

// With keysOnly set, reading stops where the sections begin: the print bands keep no text, and the
// recent values and saved dialogs stay empty although the fixture has them all.
TEST_F(Profile_, KeysOnlyStillReadsTheAuthorities) {
    Read(ProfileFixture, 1);
    EXPECT_EQ(Profile.mitems, 15);
    EXPECT_EQ(Profile.bands[PRINT_TITLE].left, nullptr);
    EXPECT_EQ(Profile.recentValues[0].count, 0);
    EXPECT_EQ(FakeSavedDialogs.size(), 0u);
    EXPECT_EQ(FakeAuthorityReads, 1);
}

// An unknown "GDG:" title skips that section only: the saved dialogs and lists after it stay.
TEST_F(Profile_, UnknownDefaultListTitleSkipsThatSectionOnly) {
    // The "LST:" line belongs to the section with the unknown title and has to be skipped along
    // with it, or its columns would end up in some other list.
    Read("AP:\nmitems=3\nGDG:\"Renamed Kind\"\nLST: 2 3 8 2016 1\nPDG:\n type=2 qm=\"QM2\"\n"
         "OBQ:\n\"KEPT.QUEUE\"\n");
    EXPECT_EQ(FakeSavedDialogs.size(), 1u);
    EXPECT_EQ(ListText(Profile.recentValues[0]), "KEPT.QUEUE|");
    EXPECT_EQ(FakeQueueList.listLayout->defaultColumns, FakeQueueColumns);
    EXPECT_NE(boxes_.allTexts().find("'Renamed Kind' names no list dialog kind"), std::string::npos)
        << boxes_.allTexts();
    // The skipped section is not carried along: the next write drops it but keeps the recent
    // values read after it.
    std::string text = Write();
    EXPECT_EQ(text.find("Renamed Kind"), std::string::npos);
    EXPECT_NE(text.find("KEPT.QUEUE"), std::string::npos);
}

// Traced through, the pairs are 3/1, 3/1, 2013/2 and 2027/1. The second 3 is dropped as a repeat,
// 2013 yields two columns, 2027 yields none, and the mandatory 2016 is added at the end with its
// built-in word 16, although the file did not name it.
TEST_F(Profile_, DefaultListsKeepEachAttributeOnceWithTheMandatoryColumn) {
    // Column 2016 is mandatory in the built-in list; 2013 has two field entries, both taken.
    Read("AP:\nGDG:\"Queue List\"\nLST: 4 3 1 3 1 2013 2 2027 1\n");
    const ListColumn* c = FakeQueueList.listLayout->defaultColumns;
    ASSERT_NE(c, FakeQueueColumns);
    std::string ids;
    // The column array has no count; an entry with a null attribute ends it.
    for (int i = 0; c[i].attribute; i++)
        ids += std::to_string(c[i].attribute->parameterId) + "/" + std::to_string(c[i].columnWord) +
               " ";
    // The built-in list's sort mark (0x4 on 20) is not copied: 20 is not in the new list.
    EXPECT_EQ(ids, "3/1 2013/2 2013/2 2016/16 ");
}

TEST_F(Profile_, SavedColumnsAreReadAlikeBeforeOrAfterAReplacedDefaultList) {
    // The replaced default list names no mandatory column and a sort mark of its own; a saved
    // list is completed from the built-in list either way, as the writer's order reads it.
    const std::string replaced = "GDG:\"Queue List\"\nLST: 2 3 8 2016 1\n";
    const std::string saved = "DLG:\"Queue List\"\nLST: 1 20 1\n";
    for (const std::string& text : {"AP:\n" + saved + replaced, "AP:\n" + replaced + saved}) {
        // SetUp runs once for the whole test, so the second text needs its own reset. Otherwise
        // the default list and dialog settings left by the first text would hide a difference
        // between the two orders.
        FakeReset("profile");
        Read(text);
        char key[DLG_TITLE_SIZE] = "Queue List";
        auto* s = reinterpret_cast<DialogSettings*>(
            CSTreeFind(GlobalDialogSettings, key, DLG_TITLE_SIZE));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->columns, nullptr);
        // Both orders must give the same result. The file's 20/1 gains the built-in sort mark 0x4
        // and becomes 20/5, and the missing mandatory column comes in as 2016/16, the built-in
        // word, not the 2016/1 of the replaced list.
        std::string ids;
        for (int i = 0; s->columns[i].attribute; i++)
            ids += std::to_string(s->columns[i].attribute->parameterId) + "/" +
                   std::to_string(s->columns[i].columnWord) + " ";
        EXPECT_EQ(ids, "20/5 2016/16 ") << text;
    }
}

TEST_F(Profile_, UsageAveragesNeedAVersionAbove701) {
    // There is no ver key here, so the average 200 is dropped and 0 kept, while the last use 100
    // is taken.
    Read("AP:\nmitems=3\nMNU:\n(534 100 200)\n");
    EXPECT_EQ(FakeUsage[0].lastUse, 100);
    EXPECT_EQ(FakeUsage[0].average, 0);
}

TEST_F(Profile_, BandCharacterSetIsKeptWhateverTheMainFont) {
    ReadProfile(0);
    Profile.font.charSet = 0;
    Profile.bands[PRINT_HEADER].font.charSet = 238;
    std::string text = Write();
    // The match needs charset directly after the tag, so it also shows that no other header key
    // comes before it when the rest is at its defaults.
    EXPECT_NE(text.find("PRH:\n  charset =238\n"), std::string::npos) << text;
}

TEST_F(Profile_, SystemTimeZone) {
    TIME_ZONE_INFORMATION zone;
    DWORD kind = GetTimeZoneInformation(&zone);
    // Bit 0x2000 of po2 selects the system's time zone, and the tz key is then overridden. The
    // mask confines the change to that bit.
    Read("AP:\npo2m=2000 po2=2000 tz=60\n");
    // Windows defines Bias as the minutes to add to local time to get UTC, so the sign is turned:
    // a Bias of -60 is tz 60. With a DaylightBias of -60 in force, currentTz becomes 120.
    EXPECT_EQ(Profile.tz, -zone.Bias);
    EXPECT_EQ(Profile.currentTz,
              -zone.Bias - (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0));
    // With the bit off the key decides, and no daylight time is added to it.
    Read("AP:\npo2m=2000 po2=0 tz=90\n");
    EXPECT_EQ(Profile.tz, 90);
    EXPECT_EQ(Profile.currentTz, 90);
}

} // namespace

namespace {

// Replaces the screen that the placement code sees with made-up monitors, so the expected
// positions do not depend on the machine running the test.
class ProfilePlacements : public Profile_ {
  protected:
    void TearDown() override {
        // ScreenMetrics is a global that outlives the fixture; left set, it would make later tests
        // fit their windows to these monitors.
        ScreenMetrics = {};
        Profile_::TearDown();
    }
};

// Remembered placements are fitted to the screen after reading, except the API exerciser's.
TEST_F(ProfilePlacements, FittedIntoTheMonitorTheyOverlapMost) {
    ScreenMetrics = {};
    ScreenMetrics.monitorCount = 1;
    // The rectangle is left, top, right, bottom, which makes a screen 1000 wide and 600 high.
    ScreenMetrics.virtualScreen = {0, 0, 1000, 600};
    Read("AP:\nx=-50 y=0 cx=50 cy=0\ndlgapiex=-50 0 50 0\ndlgloc=900 500 400 300\n");
    EXPECT_EQ(Profile.mainWindow.x, 0);
    EXPECT_EQ(Profile.mainWindow.cx, 500); // narrower than a tenth: half the width
    EXPECT_EQ(Profile.mainWindow.cy, 200); // none: a third of the height
    EXPECT_EQ(Profile.placements[PRF_DLGAPIEX].x, -50);
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].x, 600); // moved left to end at the edge
    // 500 + 300 would pass the bottom at 600, so the top moves up to 600 - 300 = 300; the size is
    // kept.
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].y, 300);

    ScreenMetrics.monitorCount = 2;
    ScreenMetrics.primary = {0, 0, 1000, 600};
    ScreenMetrics.second = {1000, 0, 2000, 600};
    ScreenMetrics.virtualScreen = {0, 0, 2000, 600};
    // The main window spans 1500 to 2100 and touches only the second monitor, so it moves left to
    // 2000 - 600 = 1400. The other spans 700 to 1100, with 300 of its width on the primary and 100
    // on the second, and so ends at the primary's edge: 1000 - 400 = 600.
    Read("AP:\nx=1500 y=10 cx=600 cy=300\ndlgloc=700 10 400 300\n");
    EXPECT_EQ(Profile.mainWindow.x, 1400);            // on the second monitor, its right edge
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].x, 600); // equal overlap: the primary
}

TEST_F(ProfilePlacements, PlacementsAtTheEndsOfTheNumbersComeBackOntoTheScreen) {
    ScreenMetrics = {};
    ScreenMetrics.monitorCount = 1;
    ScreenMetrics.virtualScreen = {0, 0, 1000, 600};
    // 2147483647 is the largest 32-bit int, so x + cx does not fit in one. The fitting must not
    // rely on such a sum, which could wrap to a negative edge and leave the window off the screen.
    Read("AP:\nx=2147483647 y=2147483647 cx=400 cy=300\n"
         "dlgloc=-2147483648 2147483000 400 300\n");
    EXPECT_EQ(Profile.mainWindow.x, 600) << "moved left to end at the edge";
    EXPECT_EQ(Profile.mainWindow.y, 300);
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].x, 0);
    EXPECT_EQ(Profile.placements[PRF_DLGLOC].y, 300);
}

} // namespace
