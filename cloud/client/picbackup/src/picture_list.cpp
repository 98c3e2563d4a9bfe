// The picture backup list file.
#include "picbackup/picture_list.h"

#include <fstream>

#include "foundation/file_util.h"
#include "foundation/text_file.h"
#include "win/file.h"
#include "win/text.h"

namespace picbackup {

bool ParsePicBackupList(std::wstring& path, const std::function<void(const std::wstring&)>& add,
                        const std::function<void(const std::wstring&)>& log) {
  const auto say = [&](const std::wstring& line) {
    if (log) log(line);
  };
  say(L"begin parser..");
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES) {
    say(L"file not exist.");
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    say(L"file path is directory.");
    return false;
  }
  std::vector<CString> lines;
  // The line reader takes an unreadable file for an empty one; such a list must stay.
  if (!std::ifstream(win::WideToUtf8(path)).is_open() || !ReadLinesFromFile(path.c_str(), lines)) {
    say(L"read file error.");
    return false;
  }
  DeleteFileForce(CString(path.c_str()));
  path.clear();
  say(L"read line=[" + std::to_wstring(lines.size()) + L"]\r\n");
  for (const CString& line : lines) {
    const std::wstring entry = line.GetString();
    if (!entry.empty() && GetFileAttributesW(entry.c_str()) != INVALID_FILE_ATTRIBUTES) add(entry);
  }
  return true;
}

}  // namespace picbackup
