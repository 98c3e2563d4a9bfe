#include "foundation/log_writer.h"

#include <algorithm>

#include "mfc/cstring.h"
#include "win/file.h"
#include "win/text.h"
#include "win/time.h"

namespace {
const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};

void WriteMark(HANDLE file) {
  DWORD written = 0;
  WriteFile(file, kByteOrderMark, sizeof kByteOrderMark, &written, nullptr);
}

class SectionLock {
 public:
  explicit SectionLock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~SectionLock() { LeaveCriticalSection(cs_); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};
}  // namespace

CLogWriter::CLogWriter() { InitializeCriticalSection(&m_lock); }

CLogWriter::~CLogWriter() {
  if (m_file != nullptr) CloseHandle(m_file);
  DeleteCriticalSection(&m_lock);
}

int CLogWriter::Open(const wchar_t* path, DWORD maxSize, int append, int utf16, int timePrefix) {
  if (path == nullptr) return 0;
  SectionLock lock(&m_lock);
  m_timePrefix = timePrefix;
  m_maxSize = maxSize;
  m_utf16 = utf16;
  if (m_file != nullptr) {
    CloseHandle(m_file);
    m_file = nullptr;
  }
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  m_file = file;
  LARGE_INTEGER size{};
  if (utf16 && GetFileSizeEx(m_file, &size) && size.QuadPart == 0) WriteMark(m_file);
  if (append) SetFilePointer(m_file, 0, nullptr, FILE_END);
  return 1;
}

int CLogWriter::WriteRaw(const void* bytes, DWORD count) {
  SectionLock lock(&m_lock);
  if (m_file == nullptr) return 0;
  LARGE_INTEGER size{};
  if (m_maxSize != 0 && GetFileSizeEx(m_file, &size) && static_cast<ULONGLONG>(size.QuadPart) > m_maxSize) {
    SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(m_file);
    if (m_utf16) WriteMark(m_file);
  }
  DWORD written = 0;
  WriteFile(m_file, bytes, count, &written, nullptr);
  return 1;
}

bool CLogWriter::IsModuleEnabled(int module) const {
  return module == 0 || std::find(m_modules.begin(), m_modules.end(), module) != m_modules.end();
}

int CLogWriter::WriteV(int module, const wchar_t* format, va_list args) {
  if (format == nullptr || !IsModuleEnabled(module) || !m_utf16) return 0;
  {
    SectionLock lock(&m_lock);
    if (m_file == nullptr) return 0;
  }
  CString line;
  if (m_timePrefix) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    line.Format(L"[%04d-%02d-%02d %02d:%02d:%02d.%03d] ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond, now.wMilliseconds);
  }
  line.AppendFormatV(format, args);
  line += L"\r\n";
  std::string bytes = win::WideToUtf16Le(line.view());
  return WriteRaw(bytes.data(), static_cast<DWORD>(bytes.size()));
}

int CLogWriter::WriteFormatted(int module, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = WriteV(module, format, args);
  va_end(args);
  return result;
}
