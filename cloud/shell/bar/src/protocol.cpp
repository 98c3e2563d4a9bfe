// Records of the bar window protocol and their sending.
#include "bar/protocol.h"

#include <cstring>

#include "shell/path_list.h"
#include "win/error.h"
#include "win/process.h"
#include "win/text.h"
#include "win/time.h"

namespace bar {

namespace {

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// Writes at most `maxUnits` UTF-16 units of the text; a pair cut in half is left out. The
// units after it stay zero.
void PutText(Bytes& b, size_t at, size_t maxUnits, const std::wstring& text) {
  std::string units = win::WideToUtf16Le(text);
  if (units.size() > maxUnits * 2) {
    units.resize(maxUnits * 2);
    const unsigned last = static_cast<uint8_t>(units[units.size() - 2]) | static_cast<uint8_t>(units.back()) << 8;
    if (last >= 0xD800 && last <= 0xDBFF) units.resize(units.size() - 2);
  }
  std::memcpy(b.data() + at, units.data(), units.size());
}

// The text of at most `maxUnits` units, up to the first NUL.
std::wstring GetText(const uint8_t* p, size_t maxUnits) {
  size_t n = 0;
  while (n < maxUnits && (p[2 * n] != 0 || p[2 * n + 1] != 0)) ++n;
  return win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(p), 2 * n));
}

const uint8_t* Fixed(const void* data, size_t size, size_t need) {
  return data != nullptr && size >= need ? static_cast<const uint8_t*>(data) : nullptr;
}

Bytes WithAccount(size_t size, const std::wstring& accountId) {
  Bytes b(size, 0);
  PutText(b, 0, kAccountIdMax, accountId);
  return b;
}

// Splits UTF-16LE path text (each path and a NUL, then a NUL) into its paths.
bool SplitPathText(const uint8_t* p, uint64_t n, std::vector<std::wstring>& out) {
  out.clear();
  if (n < 4 || n % 2 != 0 || p[n - 1] != 0 || p[n - 2] != 0) return false;
  size_t start = 0;
  for (size_t i = 0; i + 1 < n; i += 2) {
    if (p[i] != 0 || p[i + 1] != 0) continue;
    if (i == start) break;  // the closing NUL
    out.push_back(win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(p + start), i - start)));
    start = i + 2;
  }
  return true;
}

}  // namespace

bool AccountIdEquals(const std::wstring& a, const std::wstring& b) {
  const std::wstring x = a.substr(0, kAccountIdMax), y = b.substr(0, kAccountIdMax);
  if (x.size() != y.size()) return false;
  auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
  for (size_t i = 0; i < x.size(); ++i)
    if (fold(x[i]) != fold(y[i])) return false;
  return true;
}

std::string PathText(const std::vector<std::wstring>& paths) {
  std::string text;
  for (const std::wstring& p : paths) {
    text += win::WideToUtf16Le(p);
    text.append(2, '\0');
  }
  text.append(2, '\0');
  if (paths.empty()) text.append(2, '\0');
  return text;
}

uint64_t HandleField(HWND window) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window)); }
HWND WindowOf(uint64_t field) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(field & 0xFFFFFFFFu)); }

// ---- records -------------------------------------------------------------------------------

Bytes Encode(const CreateInfo& r) {
  Bytes b(kCreateInfoSize, 0);
  Put64(b, 0, r.barWindow);
  PutText(b, 8, kAccountIdMax, r.accountId);
  PutText(b, 72, kUserNameUnits - 1, r.userName);
  Put32(b, 2120, r.userType);
  Put32(b, 2124, r.startFlag);
  Put64(b, 2128, r.hostWindow);
  return b;
}
bool Decode(const void* data, size_t size, CreateInfo& r) {
  const uint8_t* p = Fixed(data, size, kCreateInfoSize);
  if (!p) return false;
  r.barWindow = Get64(p);
  r.accountId = GetText(p + 8, kAccountIdMax);
  r.userName = GetText(p + 72, kUserNameUnits - 1);
  r.userType = Get32(p + 2120);
  r.startFlag = Get32(p + 2124);
  r.hostWindow = Get64(p + 2128);
  return true;
}

Bytes Encode(const DialogInfo& r) {
  Bytes b = WithAccount(kDialogInfoSize, r.accountId);
  Put64(b, 64, r.dialog);
  return b;
}
bool Decode(const void* data, size_t size, DialogInfo& r) {
  const uint8_t* p = Fixed(data, size, kDialogInfoSize);
  if (!p) return false;
  r.accountId = GetText(p, kAccountIdMax);
  r.dialog = Get64(p + 64);
  return true;
}

Bytes Encode(const ShowInfo& r) {
  Bytes b(kShowInfoSize, 0);
  Put32(b, 64, r.show);
  return b;
}
bool Decode(const void* data, size_t size, ShowInfo& r) {
  const uint8_t* p = Fixed(data, size, kShowInfoSize);
  if (!p) return false;
  r.show = Get32(p + 64);
  return true;
}

Bytes Encode(const AccountInfo& r) { return WithAccount(kAccountInfoSize, r.accountId); }
bool Decode(const void* data, size_t size, AccountInfo& r) {
  const uint8_t* p = Fixed(data, size, kAccountInfoSize);
  if (!p) return false;
  r.accountId = GetText(p, kAccountIdMax);
  return true;
}

Bytes Encode(const MoveInfo& r) {
  Bytes b = WithAccount(kMoveInfoSize, r.accountId);
  Put64(b, 64, r.dialog);
  Put32(b, 72, static_cast<uint32_t>(r.left));
  Put32(b, 76, static_cast<uint32_t>(r.top));
  Put32(b, 80, static_cast<uint32_t>(r.right));
  Put32(b, 84, static_cast<uint32_t>(r.bottom));
  return b;
}
bool Decode(const void* data, size_t size, MoveInfo& r) {
  const uint8_t* p = Fixed(data, size, kMoveInfoSize);
  if (!p) return false;
  r.accountId = GetText(p, kAccountIdMax);
  r.dialog = Get64(p + 64);
  r.left = static_cast<int32_t>(Get32(p + 72));
  r.top = static_cast<int32_t>(Get32(p + 76));
  r.right = static_cast<int32_t>(Get32(p + 80));
  r.bottom = static_cast<int32_t>(Get32(p + 84));
  return true;
}

Bytes Encode(const StateInfo& r) {
  Bytes b = WithAccount(kStateInfoSize, r.accountId);
  Put32(b, 64, r.state);
  Put32(b, 68, r.value);
  return b;
}
bool Decode(const void* data, size_t size, StateInfo& r) {
  const uint8_t* p = Fixed(data, size, kStateInfoSize);
  if (!p) return false;
  r.accountId = GetText(p, kAccountIdMax);
  r.state = Get32(p + 64);
  r.value = Get32(p + 68);
  return true;
}

Bytes Encode(const SelectionPaths& r) {
  const std::string text = PathText(r.paths);
  Bytes b = WithAccount(kSelectionPathsHeader + text.size() + 1, r.accountId);
  Put64(b, 64, r.dialog);
  Put64(b, 72, text.size());
  std::memcpy(b.data() + kSelectionPathsHeader, text.data(), text.size());
  return b;
}
bool Decode(const void* data, size_t size, SelectionPaths& r) {
  const uint8_t* p = Fixed(data, size, kSelectionPathsHeader);
  if (!p) return false;
  const uint64_t n = Get64(p + 72);
  if (n > size - kSelectionPathsHeader) return false;
  r.accountId = GetText(p, kAccountIdMax);
  r.dialog = Get64(p + 64);
  return SplitPathText(p + kSelectionPathsHeader, n, r.paths);
}

Bytes Encode(const SelectionCount& r) {
  Bytes b = WithAccount(kSelectionCountSize, r.accountId);
  Put64(b, 64, r.explorerWindow);
  Put32(b, 72, r.count);
  return b;
}
bool Decode(const void* data, size_t size, SelectionCount& r) {
  const uint8_t* p = Fixed(data, size, kSelectionCountSize);
  if (!p) return false;
  r.accountId = GetText(p, kAccountIdMax);
  r.explorerWindow = Get64(p + 64);
  r.count = Get32(p + 72);
  return true;
}

Bytes Encode(const ProbeInfo& r) {
  Bytes b(kProbeInfoSize, 0);
  Put32(b, 8, r.field);
  return b;
}
bool Decode(const void* data, size_t size, ProbeInfo& r) {
  const uint8_t* p = Fixed(data, size, kProbeInfoSize);
  if (!p) return false;
  r.field = Get32(p + 8);
  return true;
}

Bytes EncodePathList(const std::vector<std::wstring>& paths) { return shell::EncodePathListBlock(paths, 1); }

Bytes Encode(const ShareInfo& r) {
  Bytes list = EncodePathList(r.paths);
  Bytes b(8, 0);
  Put64(b, 0, r.window);
  b.insert(b.end(), list.begin(), list.end());
  return b;
}
bool Decode(const void* data, size_t size, ShareInfo& r) {
  const uint8_t* p = Fixed(data, size, kShareInfoHeader);
  if (!p) return false;
  const uint64_t n = Get64(p + 8);
  if (n > size - kShareInfoHeader) return false;
  r.window = Get64(p);
  return SplitPathText(p + kShareInfoHeader, n, r.paths);
}

// ---- sending -----------------------------------------------------------------------------

bool RetriesOnTimeout(ULONG_PTR code) {
  switch (code) {
    case ZIZUDODU_CMD_CREATE_DIALOG_SYNC:
    case ZIZUDODU_CMD_CREATE_DIALOG:
    case ZIZUDODU_CMD_SELECTION:
    case ZIZUDODU_CMD_SHARE:
    case ZIZUDODU_CMD_SELECTION_CHANGED:
      return true;
    default:
      return false;
  }
}

bool SendRecord(HWND to, ULONG_PTR code, const Bytes& record) {
  COPYDATASTRUCT data{code, static_cast<DWORD>(record.size()),
                      record.empty() ? nullptr : const_cast<uint8_t*>(record.data())};
  DWORD_PTR reply = 0;
  return SendMessageTimeoutW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kSendTimeoutMs,
                             &reply) != 0;
}

bool SendToClient(ULONG_PTR code, const Bytes& record) {
  HWND client = FindWindowW(kClientWindowClass, nullptr);
  if (client == nullptr) return false;
  if (SendRecord(client, code, record)) return true;
  if (!RetriesOnTimeout(code) || GetLastError() != ERROR_TIMEOUT) return false;
  Sleep(kRetryPauseMs);
  return SendRecord(client, code, record);
}

std::wstring OlderClientCommand(const std::wstring& program, uint64_t barWindow, const std::wstring& accountId,
                                const std::wstring& userName) {
  // The bar window as the signed 64-bit number the older client reads.
  const auto signedBar = static_cast<int64_t>(barWindow);
  return win::JoinCommandLine({program, L"/createcloudbar", L"/cbnw=" + std::to_wstring(signedBar),
                               L"/qid=" + accountId, L"/username=" + userName, L"/usertype=1"});
}

}  // namespace bar
