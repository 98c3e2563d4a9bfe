#include "public/public_util.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "public/zr_error.h"
#include "public/zr_image.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/version.h"

namespace pub {
namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

 private:
  HANDLE h_;
};

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

size_t AppendFormatText(std::wstring& text, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring formatted = zr::FormatWideV(format, args);
  va_end(args);
  if (formatted.size() > 2046) formatted.resize(2046);
  text += formatted;
  return text.size();
}

std::wstring Utf8ToCString(const char* utf8) {
  if (!utf8 || !*utf8) return L"";
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return L"";
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::wstring FormatSizeShort(std::int64_t size) {
  wchar_t buf[64];
  if (size >= (std::int64_t{1} << 30))
    std::swprintf(buf, 64, L"%.2fGB", static_cast<double>(size) / (1 << 30));
  else if (size >= (std::int64_t{1} << 20))
    std::swprintf(buf, 64, L"%3.2fMB", static_cast<double>(size) / (1 << 20));
  else if (size < 1024)
    std::swprintf(buf, 64, L"%d B", static_cast<int>(static_cast<std::uint32_t>(size)));
  else
    std::swprintf(buf, 64, L"%3.2fKB", static_cast<double>(size) / 1024);
  return buf;
}

std::wstring ToHexString(const std::uint8_t* bytes, size_t length, const wchar_t* separator) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  for (size_t i = 0; i < length; ++i) {
    if (i && separator) out += separator;
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

bool HexToBytes(const wchar_t* hex, std::uint8_t* out, size_t capacity, int separatorWidth) {
  if (!hex || !out) return false;
  const size_t length = wcsnlen(hex, 100000);
  const size_t step = 2 + static_cast<size_t>(std::max(separatorWidth, 0));
  size_t written = 0;
  for (size_t i = 0; i < length; i += step) {
    if (written == capacity) return false;
    int value = 0;
    for (size_t j = i; j < i + 2 && j < length; ++j) {
      int d = win::HexDigitValue(hex[j]);
      if (d < 0) break;
      value = value * 16 + d;
    }
    out[written++] = static_cast<std::uint8_t>(value);
  }
  return true;
}

bool GetFileSizeNoRedirect(const wchar_t* path, std::uint64_t* size) {
  FileHandle f(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  if (!f.valid()) return false;
  LARGE_INTEGER s;
  if (!GetFileSizeEx(f.get(), &s)) return false;
  *size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

std::wstring GetExtensionWithDot(const std::wstring& text) {
  size_t dot = text.rfind(L'.');
  return dot == std::wstring::npos ? L"" : text.substr(dot);
}

std::wstring RemoveExtension(const std::wstring& text) {
  size_t dot = text.rfind(L'.');
  return dot == std::wstring::npos ? text : text.substr(0, dot);
}

int Md5Buffer(const void* bytes, size_t length, std::uint8_t digest[16]) {
  unsigned int n = 0;
  EVP_Digest(bytes, length, digest, &n, EVP_md5(), nullptr);
  return 1;
}

bool Md5File(const wchar_t* path, std::uint8_t digest[16]) {
  FileHandle f(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!f.valid()) return false;
  LARGE_INTEGER s;
  if (!GetFileSizeEx(f.get(), &s)) return false;
  std::uint64_t remaining = static_cast<std::uint64_t>(s.QuadPart);
  constexpr std::uint64_t kPiece = 1 << 20;
  std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min(remaining, kPiece)) + 1);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return false;
  while (remaining > 0) {
    DWORD want = static_cast<DWORD>(std::min(remaining, kPiece));
    DWORD got = 0;
    if (!ReadFile(f.get(), buffer.data(), want, &got, nullptr) || got != want) return false;
    EVP_DigestUpdate(ctx.get(), buffer.data(), got);
    remaining -= got;
  }
  unsigned int n = 0;
  return EVP_DigestFinal_ex(ctx.get(), digest, &n) == 1;
}

bool Md5FileHex(const wchar_t* path, std::wstring& hex) {
  std::uint8_t digest[16];
  if (!Md5File(path, digest)) return false;
  hex = ToHexString(digest, 16, nullptr);
  return true;
}

std::wstring Md5HexOfNarrowText(const std::string& text) {
  std::uint8_t digest[16];
  Md5Buffer(text.data(), text.size(), digest);
  return ToHexString(digest, 16, nullptr);
}

std::wstring Md5HexOfText(const std::wstring& text) { return Md5HexOfNarrowText(win::WideToAnsi(text)); }

std::wstring GetAppDataPathCreate() {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE)) return L"";
  return path;
}

namespace {

// "%d.%d.%d.%d" of the file version's halves, cut to the capacity.
bool WriteVersionText(std::uint32_t ms, std::uint32_t ls, wchar_t* out, size_t capacity) {
  std::fill(out, out + capacity, L'\0');
  wchar_t text[64];
  std::swprintf(text, 64, L"%d.%d.%d.%d", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  std::wcsncpy(out, text, capacity - 1);
  return true;
}

}  // namespace

bool GetFileVersionText(const wchar_t* modulePath, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  FileHandle f(CreateFileW(modulePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f.valid()) return false;
  std::unique_ptr<zr::ImageSource> source = zr::MakeHandleSource(f.get());
  std::unique_ptr<zr::ImageInfo> image = zr::OpenImage(*source);
  if (image && image->elf) {
    // Our programs and modules carry the record stamped at build time instead of a
    // version resource.
    const DWORD size = GetFileVersionInfoSizeW(modulePath, nullptr);
    std::vector<std::uint8_t> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(modulePath, 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length) || length < sizeof *info ||
        info->dwSignature != VS_FFI_SIGNATURE)
      return false;
    return WriteVersionText(info->dwFileVersionMS, info->dwFileVersionLS, out, capacity);
  }
  if (!image || image->resourceRva == 0) return false;
  std::uint64_t root = zr::RvaToFileOffset(*image, image->resourceRva, 16);
  DWORD data = 0;
  if (!root || !zr::FindResourceEntry(*image, root, 16, &data) || !(data & 0x80000000u)) return false;
  if (!zr::FindResourceEntry(*image, root + (data & 0x7FFFFFFFu), 0, &data) || !(data & 0x80000000u)) return false;
  if (!zr::FindResourceEntry(*image, root + (data & 0x7FFFFFFFu), 0, &data) || (data & 0x80000000u)) return false;
  std::uint8_t record[16];
  DWORD got = 0;
  if (!source->Seek(root + data) || !source->Read(record, 16, &got) || got != 16) return false;
  const DWORD size = Le32(record + 4);
  if (size >= 16384 || size < 92) return false;
  std::uint64_t offset = zr::RvaToFileOffset(*image, Le32(record), size);
  std::vector<std::uint8_t> block(size);
  if (!offset || !source->Seek(offset) || !source->Read(block.data(), size, &got) || got != size) return false;
  // Root block: length, value length, type, "VS_VERSION_INFO" in UTF-16, padding to
  // 4 bytes, then the fixed file information starting with its signature.
  const std::uint8_t* fixed = block.data() + 40;
  if ((block[2] | (block[3] << 8)) < 52 || Le32(fixed) != 0xFEEF04BDu) return false;
  const std::uint32_t ms = Le32(fixed + 8), ls = Le32(fixed + 12);
  return WriteVersionText(ms, ls, out, capacity);
}

}  // namespace pub
