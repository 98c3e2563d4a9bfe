// INI profile functions with Windows semantics: case-insensitive section and key names,
// defaults (trailing blanks trimmed), values trimmed and stripped of one pair of enclosing
// quotes, buffer limits and truncation (size - 1 for a value, size - 2 for a list), deleting
// a key or section by writing null, listing sections and keys in file order (double-null-
// terminated). Of two sections with the same name only the first is read and written; both are
// listed. Only a line with "=" is a key; a "[" line without "]" is an ordinary line. Section
// names asked for are trimmed. Files that start with FF FE are UTF-16LE and stay so; others are UTF-8 (the
// ANSI code page here; a UTF-8 byte-order mark is kept). Lines starting with ';' are comments;
// comments, blank lines and line ends survive rewriting. A path without a folder is taken
// from the current folder.
// The file is read on every call. Writes take an exclusive lock shared by all processes
// and replace the file atomically, so concurrent writers lose nothing and readers never see
// half a file. A malformed (undecodable) or unreadable file reads as empty (defaults) with
// GetLastError set (ERROR_INVALID_DATA when malformed), and is never rewritten.
#pragma once
#include "win/types.h"

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size,
                               LPCWSTR file);
// Optional sign and leading decimal digits ("12abc" -> 12, "-7" -> (UINT)-7, "0x10" -> 0);
// def when the key is missing or empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// "key=value" strings of the section (comments left out), double-null-terminated.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file);
// Replaces the section's lines with the double-null-terminated strings in data (null deletes it).
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR data, LPCWSTR file);
DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file);
// Stored as upper-case hexadecimal followed by a checksum byte (sum of the bytes).
BOOL GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR file);
BOOL WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPCVOID data, UINT size, LPCWSTR file);
