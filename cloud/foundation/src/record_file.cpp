#include "foundation/record_file.h"

#include <cstring>
#include <string>

#include "foundation/client_secrets.h"
#include "foundation/file_util.h"
#include "foundation/hash.h"
#include "foundation/text_format.h"
#include "win/error.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

void PutLe32(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetLe32(const BYTE* in) {
  return static_cast<DWORD>(in[0]) | (static_cast<DWORD>(in[1]) << 8) | (static_cast<DWORD>(in[2]) << 16) |
         (static_cast<DWORD>(in[3]) << 24);
}

// Creates a temporary file beside `path` that no other writer uses.
HANDLE CreateSiblingTemp(const std::wstring& path, std::wstring& tempPath) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + L".~" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64()) +
               L"_" + std::to_wstring(attempt);
    HANDLE file = CreateFileW(tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void EncodeArchiveHeader(const ArchiveHeader& header, BYTE out[kArchiveHeaderSize]) {
  PutLe32(out, header.magic);
  PutLe32(out + 4, header.checksum);
  for (int i = 0; i < 4; ++i) PutLe32(out + 8 + 4 * i, header.values[i]);
  PutLe32(out + 24, header.length);
}

ArchiveHeader DecodeArchiveHeader(const BYTE in[kArchiveHeaderSize]) {
  ArchiveHeader header;
  header.magic = GetLe32(in);
  header.checksum = GetLe32(in + 4);
  for (int i = 0; i < 4; ++i) header.values[i] = GetLe32(in + 8 + 4 * i);
  header.length = GetLe32(in + 24);
  return header;
}

int WriteArchiveFile(const wchar_t* path, const void* payload, int length, DWORD value1, DWORD value2,
                     DWORD value3, DWORD value4) {
  if (path == nullptr || *path == 0) return 0;
  if (payload == nullptr || length <= 0) {
    DeleteFileForce(path);
    return 0;
  }
  std::wstring target(path);
  if (target.find(L'/') != std::wstring::npos && !EnsureFolderOfPath(path, false)) return 0;

  const size_t total = static_cast<size_t>(length) + kArchiveHeaderSize;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[total]);
  if (!block) return 0;
  ArchiveHeader header;
  header.checksum = Crc32(payload, static_cast<size_t>(length));
  header.values[0] = value1;
  header.values[1] = value2;
  header.values[2] = value3;
  header.values[3] = value4;
  header.length = static_cast<DWORD>(length);
  EncodeArchiveHeader(header, block.get());
  std::memcpy(block.get() + kArchiveHeaderSize, payload, static_cast<size_t>(length));
  std::string key = GetRecordFileKey();
  ScrambleBytes(block.get() + kArchiveHeaderSize, static_cast<size_t>(length), key.c_str());

  std::wstring tempPath;
  HANDLE file = CreateSiblingTemp(target, tempPath);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  BOOL ok = WriteFile(file, block.get(), static_cast<DWORD>(total), &written, nullptr);
  ok = ok && written == total && FlushFileBuffers(file);
  CloseHandle(file);
  if (ok) {
    // A read-only record file is replaced like a writable one.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    ok = MoveFileExW(tempPath.c_str(), path, MOVEFILE_REPLACE_EXISTING);
  }
  if (!ok) {
    DeleteFileW(tempPath.c_str());
    return 0;
  }
  return 1;
}

std::unique_ptr<BYTE[]> ReadArchiveFile(const wchar_t* path, size_t* imageSize) {
  if (imageSize) *imageSize = 0;
  if (path == nullptr) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{file};

  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 31) return nullptr;
  BYTE raw[kArchiveHeaderSize];
  DWORD got = 0;
  if (!ReadFile(file, raw, kArchiveHeaderSize, &got, nullptr) || got != kArchiveHeaderSize) return nullptr;
  ArchiveHeader header = DecodeArchiveHeader(raw);
  if (header.magic != kArchiveMagic) return nullptr;
  if (static_cast<LONGLONG>(header.length) != size.QuadPart - kArchiveHeaderSize) return nullptr;

  const size_t total = static_cast<size_t>(header.length) + kArchiveHeaderSize;
  std::unique_ptr<BYTE[]> image(new (std::nothrow) BYTE[total + 4]);
  if (!image) return nullptr;
  std::memcpy(image.get(), raw, kArchiveHeaderSize);
  BYTE* payload = image.get() + kArchiveHeaderSize;
  if (!ReadFile(file, payload, header.length, &got, nullptr) || got != header.length) return nullptr;
  std::string key = GetRecordFileKey();
  UnscrambleBytes(payload, header.length, key.c_str());
  if (Crc32(payload, header.length) != header.checksum) return nullptr;
  std::memset(payload + header.length, 0, 4);
  if (imageSize) *imageSize = total;
  return image;
}

void SetIniFile(CIniFile& ini, const wchar_t* path) {
  ini.path = path ? path : L"";
  if (!ini.path.IsEmpty()) CreateUnicodeFileIfMissing(ini.path);
}

std::vector<CString> ReadIniSection(const CIniFile& ini, const wchar_t* section) {
  std::vector<CString> lines;
  std::unique_ptr<wchar_t[]> block(new wchar_t[kIniSectionChars]());
  DWORD length = GetPrivateProfileSectionW(section, block.get(), kIniSectionChars, ini.path);
  const wchar_t* cursor = block.get();
  const wchar_t* end = block.get() + length;
  while (cursor < end && *cursor) {
    CString line(cursor);
    cursor += line.GetLength() + 1;
    line.Trim();
    if (!line.IsEmpty()) lines.push_back(line);
  }
  return lines;
}

BOOL WriteIniSection(const CIniFile& ini, const wchar_t* section, const std::map<CString, CString>& entries,
                     const wchar_t* separator) {
  std::wstring block;
  const std::wstring sep = separator ? separator : L"";
  for (const auto& [key, value] : entries) {
    block += key.GetString();
    block += sep;
    block += value.GetString();
    block += L'\0';
  }
  block += L'\0';
  if (block.size() > kIniSectionChars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return WritePrivateProfileSectionW(section, block.c_str(), ini.path);
}
