// The command-line parsers of skydesk: one per family of switches, each over the whole
// argument list, each stopping at the first malformed value.
#include "skydesk/command_line.h"

#include <cstring>
#include <cwctype>

namespace desk {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// UTF-16 units the text needs (characters above U+FFFF take two).
size_t Utf16Units(const std::wstring& text) {
  size_t n = 0;
  for (wchar_t c : text) n += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  return n;
}

std::wstring RemoveQuotes(std::wstring text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'"') out += c;
  return out;
}

std::wstring Slashes(std::wstring text) {
  for (wchar_t& c : text)
    if (c == L'/') c = L'\\';
  return text;
}

// Reads a decimal integer (optionally signed); 0 when it is none.
int64_t ToInt64(const std::wstring& text) {
  try {
    return std::stoll(text);
  } catch (...) {
    return 0;
  }
}

void ParsePrivilegeTask(const std::vector<std::wstring>& args, CommandLineFlags& out) {
  std::memset(&out.task, 0, sizeof out.task);
  out.suiteTaskFlag = 0;
  if (args.size() < 4) return;
  int counted = 0;
  for (const std::wstring& original : args) {
    const std::wstring arg = Lower(original);
    if (Contains(arg, L"/taskid=")) {
      const std::wstring value = GetSwitchValue(arg);
      if (value.empty()) return;
      CopyToField(out.task.TaskId, 1024, value.substr(0, 1024));
      ++counted;
    } else if (Contains(arg, L"/tasknotifywin=")) {
      const std::wstring value = GetSwitchValue(arg);
      if (!value.empty()) out.task.NotifyWindow = ToInt64(value);
    } else if (Contains(arg, L"/usertaskid=")) {
      const std::wstring value = GetSwitchValue(arg);
      if (!value.empty()) out.task.UserTaskId = ToInt64(value);
    } else if (Contains(arg, L"/username=")) {
      const std::wstring value = RemoveQuotes(GetSwitchValue(arg));
      if (value.empty()) return;
      CopyToField(out.task.szUserName, 1024, value.substr(0, 1023));
      ++counted;
    } else if (Contains(arg, L"/usertype=")) {
      const std::wstring value = GetSwitchValue(arg);
      if (value.empty()) return;
      out.task.UserType = static_cast<int32_t>(ToInt64(value));
      ++counted;
    }
  }
  if (counted == 3) out.suiteTaskFlag = 1;
}

void ParseAccount(const std::vector<std::wstring>& args, const std::wstring& desktopPartnerId, CommandLineFlags& out) {
  for (const std::wstring& arg : args) {
    if (Contains(arg, L"/pid=")) {
      out.partnerId = GetSwitchValue(arg);
      out.partnerDesktop = !desktopPartnerId.empty() && out.partnerId == desktopPartnerId ? 1 : 0;
    } else if (Contains(arg, L"/username=")) {
      out.userName = GetSwitchValue(arg);
    } else if (Contains(arg, L"/qid=")) {
      out.qid = GetSwitchValue(arg);
    } else if (Contains(arg, L"/cookie=")) {
      out.cookie = GetSwitchValue(arg);
    }
  }
  out.qidLogin = !out.qid.empty() && !out.cookie.empty() ? 1 : 0;
}

void ParseBackup(const std::vector<std::wstring>& args, CommandLineFlags& out) {
  InstanceCommand record;
  std::memset(&record, 0, sizeof record);
  if (args.empty()) return;
  int counted = 0;
  for (const std::wstring& original : args) {
    const std::wstring arg = Lower(original);
    const bool batch = Contains(arg, L"/bakbat=");
    if (batch || Contains(arg, L"/baksrc=")) {
      const std::wstring value = Slashes(GetPathValue(original));
      if (value.empty() || Utf16Units(value) > 2046) return;
      CopyToField(record.source, 2048, value);
      ++counted;
      if (batch) {
        record.batch = 1;
        ++counted;
      }
    } else if (Contains(arg, L"/bakdst=")) {
      const std::wstring value = Slashes(GetPathValue(original));
      if (Utf16Units(value) > 1022) return;
      CopyToField(record.destination, 1024, value);
      ++counted;
    }
  }
  if (counted >= 2) {
    record.valid = 1;
    out.instanceCommands.push_back(record);
  }
}

void ParseShell(const std::vector<std::wstring>& args, CommandLineFlags& out) {
  out.fromShell = 0;
  out.shareFlag = 0;
  if (args.size() < 2) return;
  int counted = 0;
  for (const std::wstring& original : args) {
    const std::wstring arg = Lower(original);
    if (Contains(arg, L"/fromshell")) {
      ++counted;
    } else if (Contains(arg, L"/share=")) {
      const std::wstring value = GetSwitchValue(arg);
      if (value.empty()) return;
      out.shareFlag = static_cast<int>(ToInt64(value));
      ++counted;
    }
  }
  if (counted == 2) out.fromShell = 1;
}

void ParsePictureBackup(const std::vector<std::wstring>& args, CommandLineFlags& out) {
  for (const std::wstring& original : args) {
    const std::wstring arg = Lower(original);
    if (Contains(arg, L"/picbackup")) out.pictureBackupStart = 1;
    if (!Contains(arg, L"/picbackuplist=")) continue;
    if (arg.size() < 15 || arg.back() != L'"') return;
    const std::wstring value = Slashes(GetPathValue(original));
    if (value.empty() || Utf16Units(value) > 1022) return;
    out.pictureBackupList = value;
  }
}

void ParseModes(const std::vector<std::wstring>& args, CommandLineFlags& out) {
  for (const std::wstring& arg : args) {
    if (Contains(arg, L"/uninstall")) {
      out.uninstall = 1;
    } else if (Contains(arg, L"/selfrestart")) {
      out.selfRestart = 1;
    } else if (Contains(arg, L"/autostart")) {
      out.silentStart = 1;
    } else if (Contains(arg, L"/renametip")) {
      out.renameTip = 1;
    } else if (Contains(arg, L"/zizudodu")) {
      out.zizudOdu = 1;
    } else if (Contains(arg, L"/crash=")) {
      out.crashSwitch = 1;
      return;
    }
  }
}

}  // namespace

void CopyToField(char16_t* field, size_t units, const std::wstring& text) {
  if (units == 0) return;
  size_t n = 0;
  for (wchar_t c : text) {
    const uint32_t code = static_cast<uint32_t>(c);
    if (code > 0xFFFF) {
      if (n + 2 > units - 1) break;
      const uint32_t v = code - 0x10000;
      field[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
      field[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      if (n + 1 > units - 1) break;
      field[n++] = static_cast<char16_t>(code);
    }
  }
  field[n] = 0;
}

bool FieldText(const char16_t* field, size_t units, std::wstring& out) {
  out.clear();
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  if (n == units) return false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = field[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000) {
      out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (field[i + 1] - 0xDC00));
      ++i;
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return true;
}

std::wstring GetSwitchValue(const std::wstring& argument) {
  const size_t eq = argument.find(L'=');
  if (eq == std::wstring::npos) return {};
  std::wstring value = argument.substr(eq + 1);
  const auto space = [](wchar_t c) { return std::iswspace(c) != 0; };
  while (!value.empty() && space(value.back())) value.pop_back();
  size_t first = 0;
  while (first < value.size() && space(value[first])) ++first;
  return value.substr(first);
}

std::wstring GetPathValue(const std::wstring& argument) {
  std::wstring value = RemoveQuotes(GetSwitchValue(argument));
  if (!Contains(value, L":/") && !Contains(value, L":\\") && value.find(L':') == 1) value.insert(2, L"\\");
  value = Slashes(value);
  for (size_t at; (at = value.find(L"\\\\")) != std::wstring::npos;) value.erase(at, 1);
  return value;
}

void ParseCommandLine(const std::vector<std::wstring>& arguments, const std::wstring& desktopPartnerId,
                      CommandLineFlags& out) {
  std::wstring text;
  for (const std::wstring& a : arguments) text += a + L" ";
  const std::wstring lower = Lower(text);
  if (Contains(lower, L"/tasksafepri")) ParsePrivilegeTask(arguments, out);
  if (Contains(text, L"/pid=")) ParseAccount(arguments, desktopPartnerId, out);
  if (Contains(text, L"/baksrc=") || Contains(text, L"/bakbat=")) ParseBackup(arguments, out);
  if (Contains(text, L"/fromshell")) ParseShell(arguments, out);
  if (Contains(text, L"/picbackup")) ParsePictureBackup(arguments, out);
  ParseModes(arguments, out);
}

}  // namespace desk
