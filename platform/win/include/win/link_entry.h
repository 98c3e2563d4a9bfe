// Shell links as freedesktop desktop entries: "X.lnk" of the Windows-era code becomes
// "X.desktop" (an application entry whose Exec line starts the target). One writer and
// one reader serve every program of the suite.
#pragma once
#include <string>

namespace win {

struct LinkEntry {
  std::wstring target;         // program the entry starts (quoted in Exec)
  std::wstring arguments;      // appended to Exec after the target, as given
  std::wstring workingFolder;  // Path=, left out when empty
  std::wstring name;           // Name=; the target's file name when empty
  std::wstring comment;        // Comment=, left out when empty
  std::wstring icon;           // Icon= (a picture's path or an icon theme name), left out when empty
};

// Writes the entry to file (replacing it). False for an empty target and for a value
// holding a line break (it would add keys of its own to the entry); the file is then
// not touched. Other failures leave errno's mapping in GetLastError.
bool WriteLinkEntry(const std::wstring& file, const LinkEntry& entry);

// Reads an application entry's Exec line back into the target and the rest of the
// line. False when the file is missing or holds no application entry with an Exec.
bool ReadLinkEntry(const std::wstring& file, std::wstring& target, std::wstring& arguments);

}  // namespace win
