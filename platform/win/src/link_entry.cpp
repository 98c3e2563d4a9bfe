#include "win/link_entry.h"

#include <fstream>

#include "win/error.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/text.h"

namespace win {
namespace {

// Exec quoting: inside double quotes a backslash escapes '"', '`', '$' and '\'; a
// literal '%' is doubled so that it is not read as a field code.
std::wstring QuoteExecArgument(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\' || c == L'`' || c == L'$') out += L'\\';
    if (c == L'%') out += L'%';
    out += c;
  }
  return out + L"\"";
}

bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

}  // namespace

bool WriteLinkEntry(const std::wstring& file, const LinkEntry& entry) {
  if (entry.target.empty()) return false;
  for (const std::wstring* value : {&entry.target, &entry.arguments, &entry.workingFolder, &entry.name, &entry.comment, &entry.icon})
    if (HasLineBreak(*value)) return false;
  std::wstring name = entry.name;
  if (name.empty()) name = entry.target.substr(entry.target.find_last_of(L'/') + 1);
  std::wstring text = L"[Desktop Entry]\nType=Application\nName=" + name + L"\nExec=" + QuoteExecArgument(entry.target);
  if (!entry.arguments.empty()) text += L" " + entry.arguments;
  text += L"\n";
  if (!entry.workingFolder.empty()) text += L"Path=" + entry.workingFolder + L"\n";
  if (!entry.comment.empty()) text += L"Comment=" + entry.comment + L"\n";
  if (!entry.icon.empty()) text += L"Icon=" + entry.icon + L"\n";
  const std::string bytes = WideToUtf8(text);
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(handle);
  return ok && written == bytes.size();
}

bool ReadLinkEntry(const std::wstring& file, std::wstring& target, std::wstring& arguments) {
  std::ifstream in(WideToUtf8(file));
  if (!in) return false;
  std::string line;
  bool inEntry = false;
  bool isApplication = false;
  std::string exec;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    if (!inEntry) continue;
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    if (line == "Type=Application") isApplication = true;
  }
  if (!isApplication || exec.empty()) return false;
  const std::wstring text = Utf8ToWide(exec);
  // The first token: quoted (with backslash escapes) or up to the first space.
  size_t i = 0;
  std::wstring program;
  if (text[0] == L'"') {
    for (i = 1; i < text.size() && text[i] != L'"'; ++i) {
      if (text[i] == L'\\' && i + 1 < text.size()) ++i;
      else if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%') ++i;
      program += text[i];
    }
    if (i >= text.size()) return false;
    ++i;
  } else {
    i = text.find(L' ');
    if (i == std::wstring::npos) i = text.size();
    program = text.substr(0, i);
  }
  if (program.empty()) return false;
  while (i < text.size() && text[i] == L' ') ++i;
  target = program;
  arguments = text.substr(i);
  return true;
}

}  // namespace win
