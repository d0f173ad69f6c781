// The token syntax every text configuration file shares, the typed readers and writers of
// key values, and the problem list that the readers fill for the one message shown after a
// file was read.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cstree.h"

#include "winutil.h"

constexpr int CFG_TOKEN_MAX = 1000; // characters a token holds

// Bits of ConfigToken::quoted.
enum ConfigTokenFlags : int32_t {
    CFG_QUOTED = 0x1, // the token came from a double-quoted string
    CFG_CUT = 0x2,    // the string or word was longer than a token holds and was cut
};

// One token, as the caller holds it; one is reused for every token of a file.
struct ConfigToken {
    char text[CFG_TOKEN_MAX + 1];
    int length;     // 0 at end of input (or for an empty quoted string)
    int32_t quoted; // CFG_ bits, cleared by every ReadToken
};

// Reads the next token and returns its length. With skipStrings a quoted string reads as "!".
// A quoted string longer than a token is read to its closing quote and cut, with a problem
// noted, so that the file never falls out of step. A quoted string may run over several lines;
// the first one in a session that runs on into a line beginning a section is noted at the line
// where it began (its closing quote is most likely missing), and it still ends only at the next
// quote.
int ReadToken(ConfigToken* token, FILE* in, int skipStrings);

// True when the token is the one-character punctuation c (not from a quoted string).
bool CfgIsPunct(const ConfigToken* token, char c);
// True when the token is a section tag: an unquoted word ending in ':'.
bool CfgIsTag(const ConfigToken* token);
// True when the token is the section tag tag (for example "QM:").
bool CfgIsTagOf(const ConfigToken* token, const char* tag);
// True when the token is the unquoted word word.
bool CfgIsWord(const ConfigToken* token, const char* word);
// Passes over tokens, from the one in hand, up to the next section tag or the end of input.
void CfgSkipToTag(ConfigToken* token, FILE* in);
// Reads the next token of a section, or takes the one in hand when *pending is set (and
// clears it); false at the end of input or at a section tag, which stays in the token.
bool CfgNextInSection(ConfigToken* token, FILE* in, bool* pending);
// True when the token is an unquoted decimal integer (optional sign), stored in *value.
bool CfgTokenNumber(const ConfigToken* token, long* value);

// The typed readers read the value of a key: one token, or the token after an "=". They
// return 0, or CFG_PENDING when a section tag stood where the value belonged: the value is
// then missing (the target unchanged) and the tag stays in the token for the caller to act on.
constexpr int CFG_PENDING = 1;

// Reads the value token of a key into the token, as the typed readers do, for a reader of
// its own: 0, or CFG_PENDING (the problem noted) when a section tag stood in its place.
int CfgReadValueToken(ConfigToken* token, FILE* in);
// Copies length characters of text, cut to capacity - 1 with a problem naming what, and a
// terminator.
void CfgCopyCut(char* target, int capacity, const char* text, int length, const char* what);

int ReadIntValue(ConfigToken* token, FILE* in, int32_t* target);
int ReadShortValue(ConfigToken* token, FILE* in, int16_t* target);
int ReadHexValue(ConfigToken* token, FILE* in, uint32_t* target);
// Up to four integers (x, y, width, height). A token that is not a number ends the list early
// and is left in the token (CFG_PENDING) so that the key it names is not lost.
int ReadRectValue(ConfigToken* token, FILE* in, int32_t* x, int32_t* y, int32_t* cx, int32_t* cy);
// Copies at most capacity - 1 characters (a longer value is cut, with a problem noted).
int ReadStringValue(char* target, int capacity, FILE* in, ConfigToken* token);
// A non-empty value replaces *target by a new CSGetMem copy (the old block is freed); null
// when storage ran out. An empty value leaves the target unchanged.
int ReadNewString(FILE* in, ConfigToken* token, char** target);
// Stores the pooled copy of the value (also for an empty value), releasing the old one.
int ReadPooledString(ConfigToken* token, FILE* in, CSString* target);
// Face, "/" style, "/" effect letters ('u' underline, 's' strikeout); the later pieces are
// optional. Only the face, style and the two effect flags change.
int ReadFontValue(ConfigToken* token, FILE* in, FontSpec* target);

// Reads the tokens of a section up to the next section tag (left in the token) or the end of
// input into one line of text, quoted values written back as WriteQuotedString writes them.
void CfgReadSectionText(FILE* in, ConfigToken* token, std::string* text);

// Reads one double-quoted string of any length into a growing CSGetMem block. *text and
// *capacity describe the caller's block (null and 0 for none); freeReplaced says whether that
// block may be freed here. Returns the length, or -1 (with *text null) when the next thing is
// not a quoted string or storage ran out.
int ReadLongString(FILE* in, char** text, int* capacity, int freeReplaced);

// Writes a quoted string with '~' before every '"' and '~'. Length -1: the text without its
// trailing blanks; otherwise at most length characters, stopping at a terminator.
void WriteQuotedString(int length, const char* text, FILE* out);
// Whether length characters of the text read back as one word (no blank, control character,
// punctuation, quote, tilde, comment start or colon; a word is never empty).
bool CfgIsWordText(int length, const char* text);
// Writes length characters of a name as a word when they are one, else quoted (every character
// kept), so that they read back as themselves.
void WriteWordOrQuoted(int length, const char* text, FILE* out);
// Nothing for an absent, empty or single-blank text; else prefix, the quoted text, newline.
void WriteStringKey(int length, const char* text, FILE* out, const char* prefix);
// Nothing for an empty face; else prefix, the quoted font text, newline.
void WriteFontKey(FILE* out, const FontSpec* font, const char* prefix);
// The font text WriteFontKey writes (unquoted) into text of at least CFG_FONT_TEXT bytes.
constexpr int CFG_FONT_TEXT = 36 + 20 + 5;
void CfgFontText(const FontSpec* font, char* text);

// ---------------------------------------------------------------------------------------------
// Problems met while a file is read. A reader opens a session for the file, notes what it
// had to cut, skip or refuse, and shows them in one message when it is done.

constexpr int CFG_PROBLEMS_KEPT = 12; // problems kept for the message
constexpr int CFG_PROBLEM_TEXT = 200; // characters of one problem

// The line the lexer is on (counted from 1 by the session), for the messages.
extern int CfgLineNumber;

// Starts a session for the file (clears the list, line 1, no key).
void CfgProblemsBegin(const char* fileName);
// The section and key being read, named in the messages; either may be null. Both are
// copied (up to 63 characters), so the caller's buffer may change or go afterwards.
void CfgSetSection(const char* section);
void CfgSetKey(const char* key);
// Notes a problem, prefixed with the line and the section and key being read.
void CfgProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Notes something the reader kept as it was read but that does not take effect: told in the
// same message, it does not make the file one that was not read whole.
void CfgNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
int CfgProblemCount();
// Problem i (0 first), or null beyond those kept.
const char* CfgProblemText(int i);
// Ends the session: with any problem noted, or sections not read, a warning box titled
// "Operation Error" owned by owner lists them, and says last how much was not read. Returns
// the number of problems (sections not read count as one).
int CfgProblemsEnd(HWND owner);
// Ends the session without a message: the next session of the same file goes on with its
// problems and shows them with its own (a file read in two passes gives one message).
void CfgProblemsHold();
// Counts the sections of the raw text (the lines from fromLine on that begin, after blanks,
// with a section tag of three or four characters) against those the lexer read as tags in this
// session, so that the message can say "N of M sections after line L were not read". L is the
// line where the quoted string that swallowed the first one not read began, or else the last
// section read before it. The stream is read from its start; the caller reads no more of it.
void CfgCheckSections(FILE* in, int fromLine);
// The sections found not read in this session.
int CfgSectionsLost();
// Whether the session noted any problem or found sections not read: the file was not read
// whole.
bool CfgProblemsFound();
// "N of M sections after line L were not read" for the session, or "" when none was lost.
void CfgLostSectionsText(char* text, size_t size);
