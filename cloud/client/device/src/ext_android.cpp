// The phone app service (see ext_android.h).
#include "device/ext_android.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "mfc/cstring.h"
#include "public/public_dll.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/user.h"

namespace device {

namespace {

constexpr const wchar_t* kTag = L"ExtAndroid";
constexpr const wchar_t* kLoggingSwitch = L"--enable-logging";
constexpr const wchar_t* kConfigFile = L"updatecfg.ini";
constexpr const wchar_t* kLastUpdate = L"last_update_info";
constexpr size_t kKeyDigits = 32;

// The process command line, its arguments joined by blanks.
std::wstring ProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  for (char& c : bytes)
    if (c == '\0') c = ' ';
  return win::Utf8ToWide(bytes);
}

std::atomic<int> g_logging{-1};  // -1 not looked at yet
std::atomic<ExtAndroidTraceSink> g_sink{nullptr};
std::atomic<ExtAndroidStartWatch> g_startWatch{nullptr};

std::wstring ProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  wchar_t value[1024] = {};
  GetPrivateProfileStringW(section, key, def, value, 1024, file.c_str());
  return value;
}

std::wstring Trim(const std::wstring& text) {
  const size_t b = text.find_first_not_of(L" \t\r\n");
  if (b == std::wstring::npos) return std::wstring();
  return text.substr(b, text.find_last_not_of(L" \t\r\n") - b + 1);
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsHexKey(const std::wstring& key) {
  if (key.size() != kKeyDigits) return false;
  for (wchar_t c : key)
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'))) return false;
  return true;
}

}  // namespace

// ---- trace ----

bool ExtAndroidLoggingEnabled() {
  int state = g_logging.load();
  if (state < 0) {
    const int found = ProcessCommandLine().find(kLoggingSwitch) != std::wstring::npos ? 1 : 0;
    g_logging.compare_exchange_strong(state, found);
    state = g_logging.load();
  }
  return state == 1;
}

void SetExtAndroidLogging(bool enabled) { g_logging.store(enabled ? 1 : 0); }

void SetExtAndroidTraceSink(ExtAndroidTraceSink sink) { g_sink.store(sink); }

void SetExtAndroidStartWatch(ExtAndroidStartWatch watch) { g_startWatch.store(watch); }

void WriteExtAndroidLog(const wchar_t* tag, const wchar_t* format, ...) {
  if (!ExtAndroidLoggingEnabled()) return;
  va_list args;
  va_start(args, format);
  CString text;
  text.FormatV(format, args);
  va_end(args);
  if (text.GetLength() > 8192) text = text.Left(8192);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  wchar_t stamp[32] = {};
  std::wcsftime(stamp, 32, L"%Y-%m-%d %H:%M:%S", &local);
  CString line;
  line.Format(L"[%s] %s %s\r\n", tag, stamp, text.GetString());
  if (ExtAndroidTraceSink sink = g_sink.load()) {
    sink(line.GetString());
    return;
  }
  const std::string bytes = win::WideToUtf8(line.GetString());
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

// ---- the installer program's answer ----

std::vector<std::uint8_t> EncodeExtAndroidResult(std::int32_t code, const std::wstring& deviceKey) {
  std::vector<std::uint8_t> bytes(kExtAndroidResultSize, 0);
  const auto value = static_cast<std::uint32_t>(code);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  for (size_t i = 0; i < deviceKey.size() && i < kKeyDigits; ++i) {
    const auto unit = static_cast<std::uint16_t>(deviceKey[i]);
    bytes[4 + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
    bytes[5 + 2 * i] = static_cast<std::uint8_t>(unit >> 8);
  }
  return bytes;
}

bool DecodeExtAndroidResult(const void* data, size_t size, ExtAndroidResult& out) {
  if (data == nullptr || size != kExtAndroidResultSize) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  std::wstring key;
  for (size_t i = 0; i <= kKeyDigits; ++i) {
    const wchar_t unit = static_cast<wchar_t>(bytes[4 + 2 * i] | (bytes[5 + 2 * i] << 8));
    if (i == kKeyDigits) {
      if (unit != 0) return false;
    } else {
      key += unit;
    }
  }
  if (!IsHexKey(key)) return false;
  out.code = static_cast<std::int32_t>(value);
  out.deviceKey = std::move(key);
  return true;
}

LRESULT OnExtAndroidCopyData(const COPYDATASTRUCT& data, CUIConfig& config) {
  ExtAndroidResult result;
  if (data.dwData != kExtAndroidResultCode || !DecodeExtAndroidResult(data.lpData, data.cbData, result)) return FALSE;
  WriteExtAndroidLog(kTag, L"OnInstallResult -code=%d, device=%s", result.code, result.deviceKey.c_str());
  if (result.code < kExtAndroidInstalledFirst || result.code > kExtAndroidInstalledLast) return FALSE;
  config.SetHasInstallAndroidPellor(CString(result.deviceKey.c_str()));
  return TRUE;
}

// ---- CExtAndroidUpdate ----

CExtAndroidUpdate::CExtAndroidUpdate(Delegate* delegate, const ExtAndroidSettings& settings)
    : workFolder_(settings.workFolder.empty() ? std::wstring(GetAppDataDir(true).GetString()) + L"/update"
                                              : settings.workFolder),
      delegate_(delegate) {
  runner_.SetCallback(this);
  runner_.SetParams(kPellorKind, settings.listUrl, kPellorListFile, maker::kModuleMode);
  runner_.SetWorkFolder(workFolder_);
  if (!settings.enginePath.empty()) runner_.SetEnginePath(settings.enginePath);
}

CExtAndroidUpdate::~CExtAndroidUpdate() {
  Stop();
  runner_.SetCallback(nullptr);
}

std::wstring CExtAndroidUpdate::ConfigFile() const { return workFolder_ + L"/" + kConfigFile; }

int CExtAndroidUpdate::Start() {
  stopped_.store(0);
  listFile_.clear();
  file_.clear();
  version_.clear();
  if (m_hWnd == nullptr) Create(nullptr, L"ExtAndroidUpdate", WS_POPUP, 0, 0, 0, 0, 0);
  target_.store(m_hWnd);
  const int r = runner_.Start() ? 1 : 0;
  if (r != 0) Notify(WM_EXTANDROID_BEGUN, 0, 0, false);
  return r;
}

void CExtAndroidUpdate::Stop() {
  // The flag first: from here on the runner's thread neither calls on nor posts to anyone.
  stopped_.fetch_add(1);
  target_.store(nullptr);
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  runner_.Stop();
}

void CExtAndroidUpdate::Notify(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
  if (IsStopped()) return;
  const HWND window = target_.load();
  if (window == nullptr) return;
  if (send) SendMessageW(window, msg, wParam, lParam);
  else PostMessageW(window, msg, wParam, lParam);
}

LRESULT CExtAndroidUpdate::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_EXTANDROID_BEGUN:
      if (delegate_) delegate_->OnUpdateStatus(0, 1, std::wstring());
      return 0;
    case WM_EXTANDROID_RESULT: {
      std::wstring text;
      {
        std::lock_guard<std::mutex> hold(resultLock_);
        text.swap(result_);
      }
      if (delegate_) delegate_->OnUpdateStatus(1, static_cast<int>(wParam), text);
      return 0;
    }
    case WM_EXTANDROID_STOP:
      Stop();
      return 0;
    default:
      return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
}

void CExtAndroidUpdate::Log(const std::wstring& line) { runner_.Log().Write(0, L"%s", line.c_str()); }

int CExtAndroidUpdate::OnBegin() {
  Log(L"V3开始");
  if (IsStopped()) return 0;
  file_ = ProfileText(ConfigFile(), kLastUpdate, L"file", kPellorDefaultFile);
  version_ = ProfileText(ConfigFile(), kLastUpdate, L"version", L"");
  return 1;
}

int CExtAndroidUpdate::OnVersionFileDownloadBegin(const wchar_t* url) {
  Log(std::wstring(L"V3开始下载ini: ") + (url ? url : L""));
  return IsStopped() ? 0 : 1;
}

int CExtAndroidUpdate::OnVersionFileDownloadEnd(const wchar_t* path, int succeeded) {
  CString line;
  line.Format(L"V3结束下载ini file=[%s],succeed=[%d]", path ? path : L"", succeeded);
  Log(line.GetString());
  if (!succeeded || path == nullptr || !IsFile(path)) return 0;
  listFile_ = path;
  // The host hands the app out only with "auto" set: 0 (or none) ends the run after the list.
  if (GetPrivateProfileIntW(L"auto", L"auto", 0, path) == 0) return 0;
  return IsStopped() ? 0 : 1;
}

int CExtAndroidUpdate::OnVersionCheckBegin() {
  Log(L"V3开始检查版本");
  return IsStopped() ? 0 : 1;
}

int CExtAndroidUpdate::OnNewerItemFound(const wchar_t* item) {
  Log(std::wstring(L"文件比对 Item=[") + (item ? item : L"") + L"]");
  return IsStopped() ? 0 : -1;
}

int CExtAndroidUpdate::OnFileDownloadBegin(const wchar_t* list, int isApplication) {
  CString line;
  line.Format(L"V3开始下载文件 list=[%s],isapp=[%d]", list ? list : L"", isApplication);
  Log(line.GetString());
  if (IsStopped()) return 0;
  const std::wstring items = list ? list : L"";
  const std::wstring first = Trim(items.substr(0, items.find(L',')));
  if (!first.empty()) {
    file_ = first;
    version_ = Trim(ProfileText(workFolder_ + L"/" + kPellorListFile, file_.c_str(), L"ver", L""));
  }
  return 1;
}

int CExtAndroidUpdate::OnDownloadProgress(const maker::UpdateProgress& p) {
  const int position = p.total == 0 ? 0 : static_cast<int>(static_cast<std::uint64_t>(p.done) * 100 / p.total);
  CString line;
  line.Format(L"V3下载文件 count=[%d],index=[%d],progress=[%u/%u], nPos=%d", p.fileCount, p.fileIndex, p.done, p.total,
              position);
  Log(line.GetString());
  return IsStopped() ? 0 : 1;
}

int CExtAndroidUpdate::OnFileDownloadEnd(int succeeded, int isApplication) {
  CString line;
  line.Format(L"V3结束下载文件 succeed=[%d],isapp=[%d]", succeeded, isApplication);
  Log(line.GetString());
  if (IsStopped()) return 0;
  WritePrivateProfileStringW(kLastUpdate, L"file", file_.c_str(), ConfigFile().c_str());
  WritePrivateProfileStringW(kLastUpdate, L"version", version_.c_str(), ConfigFile().c_str());
  return 1;
}

int CExtAndroidUpdate::OnNewFilesDetected() {
  Log(L"V3检测到新版本文件");
  return 1;
}

int CExtAndroidUpdate::OnFileUpdated(const wchar_t* file, int rebootNeeded) {
  CString line;
  line.Format(L"V3更新文件 file=[%s],reboot=[%d]", file ? file : L"", rebootNeeded);
  Log(line.GetString());
  return 1;
}

int CExtAndroidUpdate::OnEnd(int succeeded, int rebootNeeded) {
  CString line;
  line.Format(L"V3结束 succeed=[%d],reboot=[%d]", succeeded, rebootNeeded);
  Log(line.GetString());
  if (!listFile_.empty() && IsFile(listFile_)) DeleteFileW(listFile_.c_str());
  bool ok = succeeded != 0 && !file_.empty() && !version_.empty();
  std::wstring package;
  if (ok) {
    package = workFolder_ + L"/modules/" + file_;
    ok = IsFile(package);
  }
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    result_ = ok ? package + L"|" + version_ : std::wstring();
  }
  Notify(WM_EXTANDROID_RESULT, ok ? 1 : 0, 0, false);
  Notify(WM_EXTANDROID_STOP, 0, 0, false);
  return 1;
}

// ---- CExtAndroidService ----

CExtAndroidService::CExtAndroidService(const ExtAndroidSettings& settings) : updater_(this, settings) {}

CExtAndroidService::~CExtAndroidService() { Disable(); }

bool CExtAndroidService::Enable() {
  enabled_ = true;
  return true;
}

void CExtAndroidService::Disable() {
  if (!enabled_) return;
  updater_.Stop();
  status_ = kIdle;
  enabled_ = false;
}

int CExtAndroidService::UpdateVexaPellor(const std::wstring& deviceKey) {
  if (status_ != kIdle) return 1;
  const int r = updater_.Start();
  deviceKey_ = r != 0 ? deviceKey : std::wstring();
  WriteExtAndroidLog(kTag, L"UpdateVexaPellor -ret=%d, device=%s", r, deviceKey_.c_str());
  return r;
}

void CExtAndroidService::OnUpdateStatus(int status, int result, const std::wstring& text) {
  WriteExtAndroidLog(kTag, L"OnUpdateStatus -status=%d, ret=%d", status, result);
  if (status == 0) {
    status_ = kRunning;
    return;
  }
  if (status == 1 && result != 0) InstallVexaPellor(text);
  status_ = kIdle;
}

bool CExtAndroidService::InstallVexaPellor(const std::wstring& packageText) {
  const size_t bar = packageText.find(L'|');
  if (bar == std::wstring::npos) return false;
  // The host's version text travels inside the quoted argument: a quote in it would end the
  // argument early and add switches of the host's choosing.
  if (packageText.find(L'"') != std::wstring::npos || deviceKey_.find(L'"') != std::wstring::npos) return false;
  const std::wstring package = packageText.substr(0, bar);
  // The package is handed on only as the engine kept it: with the maker's signature.
  if (!IsFile(package) || !pub::IsModuleTrusted(package.c_str())) return false;
  const std::wstring exe = win::ProgramDir() + L"/" + kExtAndroidProgram;
  if (!IsFile(exe) || !pub::IsModuleTrusted(exe.c_str())) return false;
  std::wstring argument = L"\"" + packageText + L"|" + deviceKey_ + L"\"";
  if (ExtAndroidLoggingEnabled()) argument += std::wstring(L" ") + kLoggingSwitch;
  if (ExtAndroidStartWatch watch = g_startWatch.load()) watch(exe, argument);
  const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, exe.c_str(), argument.c_str(), nullptr, SW_HIDE));
  WriteExtAndroidLog(kTag, L"_InstallVexaPellor -ret=%d", static_cast<int>(r));
  return r > 32;
}

}  // namespace device
