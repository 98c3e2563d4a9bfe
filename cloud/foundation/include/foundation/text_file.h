// The client's small text files: written as UTF-16LE with the mark FF FE and CR LF after
// every line; read as UTF-16LE when they start with FF FE, else as the ANSI code page.
#pragma once
#include <vector>

#include "mfc/cstring.h"

constexpr unsigned kMaxTextFileBytes = 0x4000000;  // read limit after the mark
constexpr int kMaxTextFileLines = 65536;

// The whole text of the file (at most kMaxTextFileBytes). False, with `text` empty, for a
// null or empty path, a file that cannot be opened or read in full, or a UTF-16 text cut
// inside a character unit.
bool ReadTextFile(const wchar_t* path, CString& text);

// Appends the trimmed, non-empty lines of the file (CR and LF both end a line, at most
// kMaxTextFileLines lines). A missing or unreadable file appends nothing. Answers true.
bool ReadLinesFromFile(const wchar_t* path, std::vector<CString>& lines);

// Creates or truncates the file and writes the mark and every line followed by CR LF.
// False when the file cannot be created or any write falls short (the remaining lines
// are still written).
bool WriteUnicodeTextFile(const wchar_t* path, const std::vector<CString>& lines);
