// Text files of the engines: a whole file read as UTF-16 (after the mark FF FE) or as ANSI
// text, and the line files (lists of paths, histories) written as UTF-16LE with the mark and
// CR LF line ends.
#pragma once
#include <string>
#include <vector>

namespace engine {

// The file as text: UTF-16LE after the mark FF FE, else the ANSI code page; at most the
// first 64 MiB. False (and an empty text) when the path is empty or the file cannot be
// opened; false also when fewer bytes than asked for could be read.
bool ReadTextFile(const std::wstring& path, std::wstring& text);

// The lines of a text file: CR and LF both end a line, each line is trimmed of white space
// at both ends and empty lines are dropped; at most the first 65536 pieces between line ends
// are looked at. A file that cannot be read gives no lines.
std::vector<std::wstring> ReadLineFile(const std::wstring& path);

// Creates or truncates the file and writes the mark FF FE, then each line followed by CR LF
// in UTF-16LE; true when everything was written.
bool WriteLineFile(const std::wstring& path, const std::vector<std::wstring>& lines);

}  // namespace engine
