// The file printer: with the environment variable TARVOPRINTFILE naming a file, printing goes
// to that file as an enhanced metafile in place of the system's printers. Every sheet starts
// with the comment "PAGE" and ends with "END"; the file is written whole when a document ends
// (under the name with "_tmp" appended, flushed to the disk, then moved over it in one step).
// GUI thread.
#pragma once

// Puts the file printer in the system's place when TARVOPRINTFILE is set; true when it did.
bool PrintUseFilePrinter();
