#include "front/util.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "front/time_util.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {
namespace {
std::atomic<bool> g_fat32{false};

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

void ReplaceAll(std::wstring& s, const std::wstring& from, const std::wstring& to) {
  for (size_t at = s.find(from); at != std::wstring::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}
}  // namespace

void SetFat32(bool on) { g_fat32 = on; }
bool IsFat32() { return g_fat32; }

bool TimesMatch(uint32_t a, uint32_t b, bool loose) {
  if (!g_fat32 && !loose) return a == b;
  return a == b || a == b + 1 || b == a + 1;
}

// ---- thread ----

thread::thread() : stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), done_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

thread::~thread() {
  if (worker_ && worker_->joinable()) worker_->join();
  CloseHandle(stopEvent_);
  CloseHandle(done_);
}

void thread::Start() {
  if (worker_ && WaitForSingleObject(done_, 0) != WAIT_OBJECT_0)
    throw std::logic_error("last thread not stopped, now startanother thread at one thread obj");
  if (worker_ && worker_->joinable()) worker_->join();
  ResetEvent(stopEvent_);
  ResetEvent(done_);
  worker_ = std::make_unique<std::thread>([this] {
    std::srand(GetTickCount() + static_cast<unsigned>(GetCurrentThreadId()));
    Run();
    SetEvent(done_);
  });
}

void thread::SignalStop() {
  if (!worker_) throw std::logic_error("try to stop a unstart thread");
  SetEvent(stopEvent_);
}

void thread::Stop() {
  if (!worker_) return;
  SignalStop();
  if (worker_->joinable()) worker_->join();
  worker_.reset();
}

bool thread::StopRequested() const { return WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0; }

namespace util {

bool FindQTFromPwd(const std::string& text, std::string& q, std::string& t) {
  q.clear();
  t.clear();
  if (text.empty()) return false;
  // Each value is taken on its own, so a caller that needs only one still gets it.
  const char* missing = nullptr;
  const size_t qAt = text.find("Q=");
  const size_t qEnd = qAt == std::string::npos ? std::string::npos : text.find(';', qAt);
  if (qAt == std::string::npos) missing = "no Q parameter";
  else if (qEnd == std::string::npos) missing = "no ';' after Q";
  else q = text.substr(qAt + 2, qEnd - qAt - 2);
  const size_t tAt = text.find("T=");
  const size_t tEnd = tAt == std::string::npos ? std::string::npos : text.find(';', tAt);
  if (tAt != std::string::npos && tEnd != std::string::npos) t = text.substr(tAt + 2, tEnd - tAt - 2);
  else if (!missing) missing = tAt == std::string::npos ? "no T parameter" : "no ';' after T";
  if (missing) {
    engine::WriteSyncLog(0, L"Util::FindQTFromPwd error: %s\r\n", win::Utf8ToWide(missing));
    return false;
  }
  return true;
}

std::wstring JoinPath(std::wstring a, std::wstring b) {
  ReplaceAll(a, L"//", L"/");
  ReplaceAll(b, L"//", L"/");
  while (!a.empty() && a.back() == L'/') a.pop_back();
  size_t lead = 0;
  while (lead < b.size() && b[lead] == L'/') ++lead;
  return a + L"/" + b.substr(lead);
}

std::wstring ToSlashPath(std::wstring path, bool trim) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  ReplaceAll(path, L"//", L"/");
  if (trim && !path.empty() && path.back() == L'/') path.pop_back();
  return path;
}

int SplitText(wchar_t* text, wchar_t separator, wchar_t** pieces, int capacity, bool sanitize) {
  if (!text || capacity <= 0) return 0;
  for (int i = 0; i < capacity; ++i) pieces[i] = nullptr;
  int count = 1;
  pieces[0] = text;
  for (wchar_t* p = text; *p; ++p) {
    if (*p == separator) {
      *p = 0;
      if (count < capacity) pieces[count++] = p + 1;
      else break;  // the last stored piece ends here; the rest is dropped
    } else if (sanitize && (*p == L'&' || *p == L'<' || *p == L'>' || *p == L'"')) {
      *p = L'_';
    }
  }
  return count;
}

int SplitToVector(std::wstring text, wchar_t separator, std::vector<std::wstring>& pieces, bool sanitize) {
  std::wstring piece;
  int count = 0;
  for (wchar_t c : text) {
    if (c == separator) {
      pieces.push_back(piece);
      piece.clear();
      ++count;
    } else {
      piece += (sanitize && (c == L'&' || c == L'<' || c == L'>' || c == L'"')) ? L'_' : c;
    }
  }
  pieces.push_back(piece);
  return count + 1;
}

int SplitByString(const std::wstring& separator, const std::wstring& text, std::vector<std::wstring>& pieces) {
  int count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t at = separator.empty() ? std::wstring::npos : text.find(separator, start);
    const std::wstring piece = text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start);
    if (!piece.empty()) {
      pieces.push_back(piece);
      ++count;
    }
    if (at == std::wstring::npos) break;
    start = at + separator.size();
  }
  return count;
}

void EnsureUnicodeFile(const std::wstring& path) {
  if (engine::PathExists(path)) return;
  HANDLE h = engine::CreateFileLongPath(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, "\xFF\xFE", 2, &written, nullptr);
  CloseHandle(h);
}

size_t GetFileNamePart(const std::wstring& path, bool* ascii) {
  const size_t at = path.find_last_of(L"/\\");
  const size_t start = at == std::wstring::npos ? 0 : at + 1;
  if (ascii) {
    *ascii = true;
    for (size_t i = start; i < path.size(); ++i)
      if (static_cast<uint32_t>(path[i]) >= 128) *ascii = false;
  }
  return start;
}

std::wstring FileNameOfText(const std::wstring& path) {
  std::wstring name = path.substr(path.rfind(L'/') == std::wstring::npos ? 0 : path.rfind(L'/') + 1);
  const size_t back = name.rfind(L'\\');
  return back == std::wstring::npos ? name : name.substr(back + 1);
}

std::wstring GetExtensionLower(const std::wstring& path, bool withDot) {
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == L'/' || path[i] == L'\\') return {};
    if (path[i] == L'.') {
      std::wstring ext = path.substr(withDot ? i : i + 1);
      for (wchar_t& c : ext) c = LowerAscii(c);
      return ext;
    }
  }
  return {};
}

void CopyExtensionLower(const std::wstring& path, bool withDot, wchar_t* buffer, size_t length) {
  if (!buffer || length == 0) return;
  const std::wstring ext = GetExtensionLower(path, withDot);
  const size_t n = ext.size() < length ? ext.size() : length - 1;
  for (size_t i = 0; i < n; ++i) buffer[i] = ext[i];
  buffer[n] = 0;
}

std::wstring MajorVersionOf(const std::wstring& version) { return version.substr(0, version.find(L'.')); }

std::wstring FormatThousands(int64_t value) {
  std::wstring digits = std::to_wstring(value < 0 ? -(value + 1) + 1ull : static_cast<uint64_t>(value));
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return value < 0 ? L"-" + out : out;
}

std::string UrlEncodeBytes(const void* bytes, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = p[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string UrlEncodeUtf8(const std::wstring& text) {
  const std::string utf8 = win::WideToUtf8(text);
  return UrlEncodeBytes(utf8.data(), utf8.size());
}

bool Base64Decode(const char* text, size_t length, uint8_t* out, size_t* capacity) {
  if (!text || !capacity) return false;
  const size_t room = *capacity;
  size_t produced = 0;
  uint32_t acc = 0;
  int bits = 0;
  bool fits = true;
  for (size_t i = 0; i < length && text[i]; ++i) {
    const char c = text[i];
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (produced < room && out) out[produced] = static_cast<uint8_t>(acc >> bits);
      else fits = false;
      ++produced;
    }
  }
  *capacity = produced;
  return fits;
}

int64_t DecodeBase64Number(const char* text) {
  uint8_t buffer[128] = {};
  size_t length = 127;
  if (!text || !Base64Decode(text, std::string_view(text).size(), buffer, &length)) return 0;
  return std::strtoll(reinterpret_cast<const char*>(buffer), nullptr, 10);
}

std::wstring UrlHost(const std::wstring& address) {
  const size_t scheme = address.find(L"://");
  if (scheme == std::wstring::npos) {
    const size_t slash = address.find(L'/');
    return slash == std::wstring::npos ? std::wstring() : address.substr(0, slash);
  }
  const size_t start = scheme + 3;
  const size_t slash = address.find(L'/', start);
  if (slash == std::wstring::npos) return {};
  std::wstring host = address.substr(start, slash - start);
  const size_t colon = host.find(L':');
  return colon == std::wstring::npos ? host : host.substr(0, colon);
}

void NormalizeHttpUrl(std::wstring& address) {
  for (wchar_t& c : address) c = LowerAscii(c);
  if (address.compare(0, 4, L"http") != 0) address = L"http://" + address;
  const size_t b = address.find_first_not_of(L' ');
  const size_t e = address.find_last_not_of(L' ');
  address = b == std::wstring::npos ? std::wstring() : address.substr(b, e - b + 1);
}

bool IsDirectChildOf(const std::wstring& folder, const std::wstring& path) {
  const size_t at = path.rfind(L'/');
  std::wstring parent = at == std::wstring::npos ? std::wstring() : path.substr(0, at);
  std::wstring f = folder;
  while (!f.empty() && f.back() == L'/') f.pop_back();
  while (!parent.empty() && parent.back() == L'/') parent.pop_back();
  return f == parent;
}

std::wstring FirstLevelUnder(std::wstring folder, const std::wstring& path) {
  if (folder.empty() || path.empty()) return {};
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  if (path.size() <= folder.size() + 1) return {};
  if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != L'/') return {};
  const size_t next = path.find(L'/', folder.size() + 1);
  if (next == std::wstring::npos) return {};
  return path.substr(0, next);
}

uint8_t RotateByteLeft(uint8_t value, unsigned bits) {
  bits %= 8;
  return bits ? static_cast<uint8_t>((value << bits) | (value >> (8 - bits))) : value;
}

static unsigned RotationAt(size_t i) { return static_cast<unsigned>(i % 7) + 1; }

void ScrambleBytes(uint8_t* bytes, size_t length, const std::string& key) {
  for (size_t i = 0; i < length; ++i) {
    if (!key.empty()) bytes[i] ^= static_cast<uint8_t>(key[i % key.size()]);
    bytes[i] = RotateByteLeft(bytes[i], RotationAt(i));
  }
}

void UnscrambleBytes(uint8_t* bytes, size_t length, const std::string& key) {
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = RotateByteLeft(bytes[i], 8 - RotationAt(i));
    if (!key.empty()) bytes[i] ^= static_cast<uint8_t>(key[i % key.size()]);
  }
}

std::wstring GetFileSystemName(const std::wstring& path) {
  wchar_t name[261] = {};
  if (GetVolumeInformationW(path.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, 261)) return name;
  const DWORD error = GetLastError();
  return (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) ? L"NotFound" : L"Unknown";
}

std::wstring GetExePath() { return win::ProgramPath(); }

std::wstring PathBesideExe(const std::wstring& name) { return JoinPath(win::ProgramDir(), name); }

std::string GetOsVersionText() {
  utsname info{};
  if (uname(&info) != 0) return {};
  int major = 0, minor = 0;
  std::sscanf(info.release, "%d.%d", &major, &minor);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d", major, minor);
  return text;
}

}  // namespace util
}  // namespace skyapi
