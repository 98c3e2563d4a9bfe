#include "backup/batch.h"

#include <cwctype>

#include "backup/commands.h"
#include "backup/engine.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/text_file.h"

namespace backup {

namespace {

const wchar_t kTag[] = L"bakbat_parser";

void Log(const std::wstring& line) { BackupHost().WriteLog(kTag, line); }

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::wstring StripQuotes(std::wstring s) {
  while (!s.empty() && s.front() == L'"') s.erase(s.begin());
  while (!s.empty() && s.back() == L'"') s.pop_back();
  return s;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

}  // namespace

bool IsValidCloudName(const std::wstring& text) {
  if (text.size() >= 260) return false;
  if (text.find_first_of(L":*?<>|\"") != std::wstring::npos) return false;
  // A ".." level would lead the mirror path out of the user's mirror.
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(L"/\\", start);
    const std::wstring level = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (level == L"..") return false;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return true;
}

void SplitBatchLine(const std::wstring& line, std::wstring& word, std::vector<std::wstring>& arguments) {
  arguments.clear();
  const size_t space = line.find(L' ');
  word = Trim(line.substr(0, space));
  if (space == std::wstring::npos) return;
  const std::wstring rest = line.substr(space + 1);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == L' ') ++i;
    if (i >= rest.size()) break;
    size_t end;
    bool quoted = false;
    if (rest[i] == L'"') {
      // Runs to the first quote that a space follows or that ends the line.
      end = std::wstring::npos;
      for (size_t j = i + 1; j < rest.size(); ++j)
        if (rest[j] == L'"' && (j + 1 == rest.size() || rest[j + 1] == L' ')) {
          end = j + 1;
          break;
        }
      if (end == std::wstring::npos) end = rest.size();  // unbalanced: to the end of the line
      quoted = true;
    } else {
      end = rest.find(L' ', i);
      if (end == std::wstring::npos) end = rest.size();
    }
    if (arguments.size() < kMaxBatchArguments) arguments.push_back(StripQuotes(rest.substr(i, end - i)));
    i = end;
    if (quoted && i >= rest.size() && arguments.size() < kMaxBatchArguments) arguments.emplace_back();
  }
}

std::shared_ptr<CBackupCommandBase> CreateBatchCommand(const std::wstring& word,
                                                      const std::vector<std::wstring>& arguments,
                                                      const std::wstring& batchPath) {
  const std::wstring w = Lower(word);
  if (w == L"upload") {
    const std::wstring local = arguments.size() > 0 ? arguments[0] : L"";
    const std::wstring cloud = arguments.size() > 1 ? arguments[1] : L"";
    if (local.empty() || !FileExistsLong(CString(local.c_str())) || !IsValidCloudName(cloud)) return nullptr;
    auto command = std::make_shared<CBackupCommand3rdSave>();
    command->SetParams(local, cloud);
    if (IsDirectoryLong(CString(local.c_str()))) {
      auto item = std::make_shared<CBackupFolderTaskItem>();
      item->SetPaths(local, cloud);
      command->SetTask(item);
    } else {
      auto item = std::make_shared<CBackup3rdSaveSingleFileTaskItem>();
      item->SetPaths(local, cloud);
      command->SetTask(item);
    }
    return command;
  }
  if (w == L"needdelfile" || w == L"delafterget" || w == L"deletethisfile" || w == L"delthis") {
    auto command = std::make_shared<CBackupCommandDeleteFile>();
    command->SetDeletePath(batchPath);
    return command;
  }
  return nullptr;
}

bool ParseBakbatLine(const std::wstring& line, std::shared_ptr<CBackupCommandBase>& out,
                     const std::wstring& batchPath) {
  Log(L"line : [" + line + L"]\r\n");
  std::wstring word;
  std::vector<std::wstring> arguments;
  SplitBatchLine(line, word, arguments);
  out = CreateBatchCommand(word, arguments, batchPath);
  Log(L"cmd : [" + word + L"], arg1 : [" + (arguments.size() > 0 ? arguments[0] : L"") + L"], arg2 : [" +
      (arguments.size() > 1 ? arguments[1] : L"") + L"]\r\n");
  return out != nullptr;
}

bool ParseBakbatFile(const std::wstring& batchPath, std::deque<std::shared_ptr<CBackupCommandBase>>& out) {
  CString path(batchPath.c_str());
  AddLongPathPrefix(path);
  Log(L"begin parser..");
  if (!FileExistsLong(path) || IsDirectoryLong(path)) {
    Log(L"file not exist.");
    return false;
  }
  CString text;
  if (!ReadTextFile(path.GetString(), text)) {
    Log(L"read file error.");
    return false;
  }
  std::vector<CString> lines;
  ReadLinesFromFile(path.GetString(), lines);
  Log(L"read line=[" + std::to_wstring(lines.size()) + L"]\r\n");
  for (const CString& line : lines) {
    std::shared_ptr<CBackupCommandBase> command;
    if (ParseBakbatLine(line.GetString(), command, batchPath)) out.push_back(command);
  }
  return true;
}

}  // namespace backup
