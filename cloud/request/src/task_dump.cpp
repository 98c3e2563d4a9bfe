// The task dump and the environment line (see task_dump.h).
#include "request/task_dump.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "win/text.h"

namespace cloudreq {

const wchar_t* ChangeKindName(uint32_t kind) {
  switch (kind) {
    case 0: return L"add";
    case 1: return L"mod";
    case 2: return L"ren";
    case 3: return L"del";
    case 4: return L"not_found";
    default: return L"unknown";
  }
}

namespace {

std::wstring Line(const wchar_t* format, ...) {
  wchar_t buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vswprintf(buffer, 256, format, args);
  va_end(args);
  return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

std::wstring FormatTaskDump(const std::vector<TaskDumpEntry>& changes, uint32_t downloads, uint32_t uploads,
                            uint32_t now, bool withTick) {
  std::wstring text = Line(L"changes: %d, down:%d, up:%d", static_cast<int>(changes.size()),
                           static_cast<int>(downloads), static_cast<int>(uploads));
  if (withTick) text += Line(L", tick:%u", now);
  text += L"\r\n";
  text += L"--------------changes-----------------\r\n";
  for (const TaskDumpEntry& e : changes) {
    // The name may be longer than the fixed part, so it is appended apart.
    text += Line(L"req:%d, type:%d(%ls), tick:%u, ", static_cast<int>(e.request), static_cast<int>(e.kind),
                 ChangeKindName(e.kind), e.tick);
    text += e.name;
    text += L"\r\n";
  }
  text += L"--------------end-----------------\r\n";
  return text;
}

bool WriteTaskDumpFile(const std::wstring& path, const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  for (wchar_t c : text) {
    auto put = [&bytes](uint32_t unit) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    };
    const uint32_t code = static_cast<uint32_t>(c);
    if (code >= 0x10000) {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
  }
  const std::string narrow = win::WideToUtf8(path);
  if (WriteAll(narrow, bytes)) return true;
  // The second attempt after the file was made writable again.
  struct stat info {};
  if (stat(narrow.c_str(), &info) != 0 || chmod(narrow.c_str(), info.st_mode | S_IWUSR) != 0) return false;
  return WriteAll(narrow, bytes);
}

std::string FormatEnvironmentLine(const EnvironmentFields& f) {
  return "DLL[" + f.libraryVersion + "] DEV[" + f.devType + " " + f.clientVersion + "] os" + f.osVersion + " ie" +
         f.ieVersion + " " + f.devId + " " + f.devName;
}

}  // namespace cloudreq
