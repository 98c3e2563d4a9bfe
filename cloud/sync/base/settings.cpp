#include "sync/base/settings.h"

#include <cwctype>

#include "engine/file_system.h"
#include "engine/profile_file.h"
#include "engine/sign_request.h"
#include "engine/sync_log.h"
#include "sync/base/explorer_registration.h"
#include "sync/base/util.h"
#include "win/crypt.h"
#include "win/folders.h"
#include "win/text.h"

namespace skysync {
namespace {

using engine::ReadProfileInt;
using engine::ReadProfileText;
using engine::WriteProfileInt;
using engine::WriteProfileText;

constexpr const wchar_t* kDefaultTempList = L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|";
constexpr const wchar_t* kDefaultPromptList = L".doc|.docx|.xls|.xlsx|.ppt|.pptx|.txt|.jpg|.jpeg|.pdf|.png|.bmp|";
constexpr const wchar_t* kDefaultZipBlacklist =
    L"|.asf|.wm|.wmv|.ram|.rm|.rmvb|.m2ts|.mpe|.mpeg|.mpg|.tp|.ts|.m4b|.mp4|.3g2|.3gp|.mov|.f4v|.flv|.aac|.ape|.bik|"
    L".dts|.flac|.m4a|.mkv|.mp3|.mts|.ogg|.pmp|.ra|.wma|.wv|.cr2|.crw|.jpeg|.jpg|.orf|.pef|.png|.mpa|.m2v|.scm|.ogm|"
    L".wav|.ac3|.evo|.ivm|.swf|.zip|.rar|.7z|.cab|.xz|";
// Default service hosts and secrets, kept as [server] settings of "sync.ini".
constexpr const wchar_t* kDefaultLoginHost = L"login.vexacloud.example";
constexpr const wchar_t* kDefaultLoginFallback = L"127.0.0.1";
constexpr const wchar_t* kDefaultApiHost = L"api.vexacloud.example";
constexpr const wchar_t* kDefaultDnsHost = L"qdns.vexacloud.example";
constexpr const wchar_t* kDefaultServiceHost = L"gapi.vexacloud.example";
constexpr const wchar_t* kDefaultWebHost = L"w.vexacloud.example";
constexpr const wchar_t* kDefaultStatHost = L"stat.vexacloud.example";

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (folder.back() == L'/' || folder.back() == L'\\') return folder + name;
  return folder + L"/" + name;
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

int ParseInt(const std::wstring& text) {
  try {
    return static_cast<int>(std::stol(text));
  } catch (...) {
    return 0;
  }
}

void EnsureFile(const std::wstring& file) {
  engine::CreateDirectoryTree(file, false);
  engine::EnsureUnicodeProfile(file);
}

void EndWithBar(std::wstring& list) {
  if (!list.empty() && list.back() != L'|') list += L'|';
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

}  // namespace

CSyncSettings& Settings() {
  static CSyncSettings* settings = new CSyncSettings();  // lives until the library unloads
  return *settings;
}

// ---- protected login text ----

std::wstring ProtectLoginText(const std::wstring& text) {
  if (text.empty()) return {};
  std::string utf8 = win::WideToUtf8(text);
  DATA_BLOB in{static_cast<DWORD>(utf8.size()), reinterpret_cast<BYTE*>(utf8.data())};
  DATA_BLOB out{0, nullptr};
  if (!CryptProtectData(&in, L"skysync", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring hex;
  hex.reserve(out.cbData * 2);
  for (DWORD i = 0; i < out.cbData; ++i) {
    hex += digits[out.pbData[i] >> 4];
    hex += digits[out.pbData[i] & 15];
  }
  LocalFree(out.pbData);
  return hex;
}

bool UnprotectLoginText(const std::wstring& stored, std::wstring& text) {
  if (stored.empty() || stored.size() % 2) return false;
  std::string bytes(stored.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexValue(stored[2 * i]), lo = HexValue(stored[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<char>(hi * 16 + lo);
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  text = win::Utf8ToWide(std::string(reinterpret_cast<const char*>(out.pbData), out.cbData));
  LocalFree(out.pbData);
  return true;
}

std::wstring CSyncSettings::ReadLoginText(const wchar_t* section, const wchar_t* key, const std::wstring& file) {
  const std::wstring stored = ReadProfileText(section, key, L"", file);
  std::wstring text;
  if (stored.empty() || UnprotectLoginText(stored, text)) return text;
  // Clear text (or a blob of another user, which is then just as unusable as text): take
  // it as it stands and never leave it in the clear.
  WriteLoginText(section, key, stored, file);
  return stored;
}

void CSyncSettings::WriteLoginText(const wchar_t* section, const wchar_t* key, const std::wstring& text,
                                   const std::wstring& file) {
  WriteProfileText(section, key, ProtectLoginText(text), file);
}

// ---- log switches ----

std::vector<int32_t> ReadSyncLogCategories(const std::wstring& iniPath) {
  static const struct {
    const wchar_t* key;
    int32_t category;
  } switches[] = {{L"request", 1}, {L"response", 2}, {L"block", 3},     {L"shell", 4},     {L"uiquery", 5},
                  {L"speed", 6},   {L"monitor", 7},  {L"diskperf", 8},  {L"queue", 9},     {L"checkver", 10},
                  {L"progress", 11}, {L"allnodes", 12}, {L"debug", 999}};
  std::vector<int32_t> on;
  for (const auto& s : switches)
    if (ReadProfileInt(L"log", s.key, 0, iniPath) != 0) on.push_back(s.category);
  return on;
}

// ---- start-up ----

void CSyncSettings::Init(const std::wstring& mode, const SettingsPaths& paths) {
  mode_ = mode;
  modeAnsi_ = win::WideToAnsi(mode);
  const std::wstring appData = paths.appData.empty() ? win::SpecialFolder(CSIDL_APPDATA) : paths.appData;
  if (mode == L"box") {
    dataFolder_ = Join(appData, L"VexaCloudWin");
    shell_ = true;
  } else {
    dataFolder_ = Join(appData, L"VexaCloudWin" + mode);
    shell_ = mode == L"2";
  }
  globalFile_ = Join(dataFolder_, L"config.ini");
  EnsureFile(globalFile_);
  protocolFolder_ = Join(dataFolder_, L"Protocol");
  tuningFile_ = paths.tuningFile.empty() ? Join(win::ProgramDir(), L"sync.ini") : paths.tuningFile;
  testFile_ = Join(tuningFile_.substr(0, tuningFile_.find_last_of(L"/\\") + 1), L"test.ini");

  const std::wstring& ini = tuningFile_;
  defaults_.loginHttp = ReadProfileText(L"server", L"http", L"", ini);
  defaults_.loginHttps = ReadProfileText(L"server", L"https", L"", ini);
  defaults_.loginHost = ReadProfileText(L"server", L"login", kDefaultLoginHost, ini);
  defaults_.loginFallback = ReadProfileText(L"server", L"login_fallback", kDefaultLoginFallback, ini);
  defaults_.apiHost = ReadProfileText(L"server", L"api", kDefaultApiHost, ini);
  defaults_.dnsHost = ReadProfileText(L"server", L"dns", kDefaultDnsHost, ini);
  defaults_.serviceHost = ReadProfileText(L"server", L"service", kDefaultServiceHost, ini);
  defaults_.webHost = ReadProfileText(L"server", L"web", kDefaultWebHost, ini);
  defaults_.statHost = ReadProfileText(L"server", L"stat", kDefaultStatHost, ini);
  // The salt is the one the service shares with both engines unless a site sets its own.
  defaults_.signSalt = ReadProfileText(L"server", L"sign_salt", engine::GetApiSignSecret(), ini);

  SyncTuning& t = tuning_;
  const struct {
    const wchar_t* key;
    int def;
    int SyncTuning::*field;
  } ints[] = {{L"use_dns", 3, &SyncTuning::useDns},
              {L"change_execute_delay", 2000, &SyncTuning::changeExecuteDelay},
              {L"change_execute_delay_min", 300, &SyncTuning::changeExecuteDelayMin},
              {L"change_execute_delay_mincount", 3, &SyncTuning::changeExecuteDelayMinCount},
              {L"check_ver_interval", 60, &SyncTuning::checkVerInterval},
              {L"calc_space_interval", 60, &SyncTuning::calcSpaceInterval},
              {L"fast_up_filesize", 524288, &SyncTuning::fastUpFileSize},
              {L"max_upload_req", 10, &SyncTuning::maxUploadReq},
              {L"max_download_req", 5, &SyncTuning::maxDownloadReq},
              {L"disk_busy_speed_mb", 15, &SyncTuning::diskBusySpeedMb},
              {L"auto_save_db", 300, &SyncTuning::autoSaveDb},
              {L"explorer_notify_limit", 50, &SyncTuning::explorerNotifyLimit},
              {L"http_keep_alive", 1, &SyncTuning::httpKeepAlive},
              {L"http_gzip", 1, &SyncTuning::httpGzip},
              {L"trans_encrypt", 1, &SyncTuning::transEncrypt},
              {L"zip_lv", 6, &SyncTuning::zipLevel},
              {L"zip_minrate", 85, &SyncTuning::zipMinRate},
              {L"zip_minsize", 512, &SyncTuning::zipMinSize},
              {L"getallnodes_page", 2000, &SyncTuning::getAllNodesPage}};
  for (const auto& e : ints) t.*e.field = ReadProfileInt(L"sync", e.key, e.def, ini);
  if (t.fastUpFileSize > 524287) t.fastUpFileSize = 524288;
  if (t.getAllNodesPage < 1) t.getAllNodesPage = 2000;
  t.maxFileMb = ReadProfileInt(L"sync", L"max_file_mb", 5120, ini);
  t.maxUploadIoMb = ReadProfileInt(L"sync", L"max_upload_io_mb", 16, ini);
  t.tempList = ReadProfileText(L"sync", L"temp_list", kDefaultTempList, ini);
  EndWithBar(t.tempList);
  t.promptList = ReadProfileText(L"sync", L"prompt_list", kDefaultPromptList, ini);
  EndWithBar(t.promptList);
  t.zipBlacklist = ReadProfileText(L"sync", L"zip_blacklist", kDefaultZipBlacklist, ini);
  offlineDeleteOff = ReadProfileInt(L"sync", L"offline_delete", 1, ini) == 0 ? 1 : 0;
  lastSyncOk = 1;
  logCategories_ = ReadSyncLogCategories(ini);

  SetUser(L"", 0);
  {
    std::lock_guard<std::mutex> hold(textLock_);
    lastId_ = ReadProfileText(L"global", L"lastqid", L"", globalFile_);
  }
  const std::wstring lastText = ReadLoginText(L"global", L"lastpwd", globalFile_);
  {
    std::lock_guard<std::mutex> hold(textLock_);
    lastLoginText_ = lastText;
  }
  lastType = ReadProfileInt(L"global", L"lasttype", 0, globalFile_);
  autoLogin = ReadProfileInt(L"global", L"autologin", 1, globalFile_);
  testMode_ = ReadProfileInt(L"test", L"test_mod", 0, ini);
  promoteMobile = ReadProfileInt(L"global", L"promote_mobile", 0, globalFile_);

  SetCallback(nullptr, nullptr);
  promoteTipPending = 0;
  rememberPassword = 1;
  joinPlan = 1;
  denyProxy = 0;
  finishTaskCount = finishTaskHaveCount = finishTaskSaveTime = 0;
  finishTaskHaveSize = bytesSinceSave = 0;
  finishTaskLastUspeed = 200;
}

// ---- the current user ----

void CSyncSettings::SetUser(const std::wstring& id, int type) {
  {
    std::lock_guard<std::mutex> hold(textLock_);
    syncFolder_.clear();
    loginText_.clear();
    userId_ = id;
    lastId_ = id;
  }
  speedLimitUp = speedLimitDown = 0;
  userType = type;
  lastType = type;
  LoadUserConfig();
}

void CSyncSettings::LoadUserConfig() {
  const std::wstring id = UserId();
  if (id.empty()) return;
  const std::wstring file = Join(UserFolder(id), L"config.ini");
  EnsureFile(file);
  {
    std::lock_guard<std::mutex> hold(textLock_);
    userFile_ = file;
  }
  const std::wstring login = ReadLoginText(L"user", L"pwd", file);
  std::wstring folder = ReadProfileText(L"user", L"syncpath", L"", file);

  bool changed = false;
  if (!folder.empty() && engine::IsDirectory(folder)) {
    const std::wstring owner = ReadProfileText(L"Vexacloud", L"qid", L"", Join(folder, L"desktop.ini"));
    changed = !SameNoCase(owner, id);
  } else {
    engine::DeletePath(Join(UserFolder(id), L"filecache.db"));
    changed = true;
    // The file manager's registration of a folder that is gone goes too (not in mode "2",
    // whose clients never register one).
    if (!folder.empty() && mode_ != L"2") UnregisterSyncFolder();
    folder.clear();
  }
  {
    std::lock_guard<std::mutex> hold(textLock_);
    loginText_ = login;
    syncFolder_ = folder;
  }
  if (changed || ReadProfileInt(L"user", L"last_sync_ok", 0, file) == 0 || offlineDeleteOff) {
    lastSyncOk = 0;
    if (mode_ != L"2") WriteProfileInt(L"user", L"last_sync_ok", 0, file);
  }

  firstDeleteTips = ReadProfileInt(L"user", L"first_delete_tips", 0, file);
  vfolder = ReadProfileInt(L"user", L"vfolder", 1, file);
  speedLimitUp = ReadProfileInt(L"user", L"speed_limit_up", 0, file);
  speedLimitDown = ReadProfileInt(L"user", L"speed_limit_down", 0, file);
  ApplyLimit("speed_limit_up", speedLimitUp);
  ApplyLimit("speed_limit_down", speedLimitDown);
  engine::WriteSyncLog(0, L"[config] speed_limit_up = %d KB/s\r\n", speedLimitUp.load());
  engine::WriteSyncLog(0, L"[config] speed_limit_down = %d KB/s\r\n", speedLimitDown.load());

  ssl = ReadProfileInt(L"user", L"ssl", 0, file);
  joinPlan = ReadProfileInt(L"user", L"join_plan", 1, file);
  denyProxy = ReadProfileInt(L"user", L"deny_proxy", 0, file);
  const int notProxy = ReadProfileInt(L"user", L"notproxy_speed", 170, file);
  notProxySpeed = notProxy < 10 ? 170 : notProxy;
  clientIp = ReadProfileText(L"user", L"client_ip", L"", file);
  manualIgnoreList = ReadProfileText(L"user", L"manual_ignore_list", L"", file);
  if (!manualIgnoreList.empty()) {
    if (manualIgnoreList.back() != L';') manualIgnoreList += L';';
    engine::WriteSyncLog(0, L"[config] manual_ignore_list:%s\r\n", manualIgnoreList);
  }
}

int CSyncSettings::SaveUserConfig() {
  std::wstring id, login, folder, lastId, lastLogin;
  {
    std::lock_guard<std::mutex> hold(textLock_);
    id = userId_;
    login = loginText_;
    folder = syncFolder_;
    lastId = lastId_;
    lastLogin = lastLoginText_;
  }
  if (id.empty()) return 0;
  const bool remember = rememberPassword != 0;
  EnsureFile(globalFile_);
  WriteProfileInt(L"global", L"autologin", autoLogin, globalFile_);
  WriteProfileText(L"global", L"lastqid", id, globalFile_);
  WriteProfileInt(L"global", L"lasttype", userType, globalFile_);
  WriteLoginText(L"global", L"lastpwd", remember ? lastLogin : L"", globalFile_);
  const std::wstring file = Join(UserFolder(id), L"config.ini");
  EnsureFile(file);
  WriteProfileText(L"user", L"name", id, file);
  WriteProfileInt(L"user", L"type", userType, file);
  WriteLoginText(L"user", L"pwd", remember ? login : L"", file);
  WriteProfileText(L"user", L"syncpath", folder, file);
  return 1;
}

int CSyncSettings::SetSaveFlags(int remember, int autoLoginFlag) {
  rememberPassword = remember;
  autoLogin = autoLoginFlag;
  return SaveUserConfig();
}

void CSyncSettings::SetLoginText(const std::wstring& text) {
  {
    std::lock_guard<std::mutex> hold(textLock_);
    if (userId_.empty()) return;
    loginText_ = text;
    lastLoginText_ = text;
  }
  SaveUserConfig();
}

void CSyncSettings::SetSyncPath(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  {
    std::lock_guard<std::mutex> hold(textLock_);
    if (userId_.empty()) return;
    syncFolder_ = path;
  }
  SaveUserConfig();
}

void CSyncSettings::SetNimbalSyncPath(const std::wstring& root, const std::wstring& folderList) {
  SetSyncPath(root);
  const std::wstring file = UserConfigFile();
  if (!file.empty()) WriteProfileText(L"user", L"syncpathnimbal", folderList + L"|" + root, file);
  {
    std::lock_guard<std::mutex> hold(textLock_);
    size_t start = 0;
    for (;;) {
      const size_t bar = folderList.find(L'|', start);
      rootFolders_.push_back(folderList.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
      if (bar == std::wstring::npos) break;
      start = bar + 1;
    }
  }
  lastSyncOk = 1;
  if (!file.empty() && (ReadProfileInt(L"user", L"last_sync_ok", 0, file) == 0 || offlineDeleteOff)) {
    lastSyncOk = 0;
    WriteProfileInt(L"user", L"last_sync_ok", 0, file);
  }
}

int CSyncSettings::IsUserConfiged(const std::wstring& id, int) {
  if (!autoLogin) return 0;
  const std::wstring file = Join(UserFolder(id), L"config.ini");
  EnsureFile(file);
  {
    std::lock_guard<std::mutex> hold(textLock_);
    userFile_ = file;
  }
  const std::wstring login = ReadLoginText(L"user", L"pwd", file);
  const std::wstring folder = ReadProfileText(L"user", L"syncpath", L"", file);
  std::string q, t;
  const bool hasCookies = FindQTFromPwd(win::WideToAnsi(login), q, t);
  if (!id.empty() && hasCookies && !folder.empty() && engine::IsDirectory(folder)) return 1;
  engine::WriteSyncLog(0, L"path=%s, uid=%s, pwd=%s, \r\n", folder, id, L"******");
  return 0;
}

int CSyncSettings::GetLastUser(std::wstring& id, std::wstring& loginText, int& type) {
  std::lock_guard<std::mutex> hold(textLock_);
  if (lastId_.empty()) return 0;
  id = lastId_;
  loginText = lastLoginText_;
  type = lastType;
  return 1;
}

std::wstring CSyncSettings::UserFolder(const std::wstring& id) const { return Join(dataFolder_, id); }

void CSyncSettings::DeleteJournalFile() {
  const std::wstring id = UserId();
  if (!id.empty()) engine::DeletePath(Join(UserFolder(id), L"filecache.db"));
}

// ---- [user] and [global] values ----

std::wstring CSyncSettings::UserConfigFile() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return userId_.empty() ? std::wstring() : userFile_;
}

int CSyncSettings::GetUserInt(const std::wstring& key, int def) {
  const std::wstring file = UserConfigFile();
  return file.empty() ? 0 : ReadProfileInt(L"user", key, def, file);
}

int64_t CSyncSettings::GetUserInt64(const std::wstring& key) {
  const std::wstring text = GetUserString(key, L"0");
  try {
    return std::stoll(text);
  } catch (...) {
    return 0;
  }
}

std::wstring CSyncSettings::GetUserString(const std::wstring& key, const std::wstring& def) {
  const std::wstring file = UserConfigFile();
  return file.empty() ? std::wstring() : ReadProfileText(L"user", key, def, file);
}

void CSyncSettings::ApplyLimit(const char* option, int value) {
  if (limitSink) limitSink(option, value);
}

int CSyncSettings::SetUserString(const std::wstring& key, const std::wstring& text) {
  const std::wstring file = UserConfigFile();
  if (file.empty()) return 0;
  const int v = ParseInt(text);
  if (SameNoCase(key, L"ssl")) {
    ssl = v;
    engine::WriteSyncLog(0, L"[config] %s = %d \r\n", key, v);
  } else if (SameNoCase(key, L"speed_limit_up") || SameNoCase(key, L"speed_limit_down")) {
    const bool up = SameNoCase(key, L"speed_limit_up");
    (up ? speedLimitUp : speedLimitDown) = v;
    engine::WriteSyncLog(0, L"[config] %s = %d KB/s\r\n", key, v);
    ApplyLimit(up ? "speed_limit_up" : "speed_limit_down", v);
  } else if (SameNoCase(key, L"vfolder") || SameNoCase(key, L"join_plan")) {
    (SameNoCase(key, L"vfolder") ? vfolder : joinPlan) = v;
    engine::WriteSyncLog(0, L"[config] %s = %d \r\n", key, v);
  }
  return WriteProfileText(L"user", key, text, file);
}

int CSyncSettings::SetUserInt(const std::wstring& key, int value) { return SetUserString(key, std::to_wstring(value)); }

int CSyncSettings::SetUserInt64(const std::wstring& key, int64_t value) {
  return SetUserString(key, std::to_wstring(value));
}

int CSyncSettings::GetGlobalInt(const std::wstring& key, int def) {
  return ReadProfileInt(L"global", key, def, globalFile_);
}

int CSyncSettings::SetGlobalInt(const std::wstring& key, int value) {
  return WriteProfileInt(L"global", key, value, globalFile_);
}

std::wstring CSyncSettings::GetGlobalString(const std::wstring& key, const std::wstring& def) {
  return ReadProfileText(L"global", key, def, globalFile_);
}

int CSyncSettings::SetGlobalString(const std::wstring& key, const std::wstring& text) {
  return WriteProfileText(L"global", key, text, globalFile_);
}

// ---- test.ini ----

int CSyncSettings::WriteTestChanged() {
  if (!testMode_) return 1;
  return WriteProfileText(L"test", L"changed", L"1", testFile_);
}

int CSyncSettings::WriteTestStatus(int state, const std::wstring& text) {
  if (!testMode_) return 1;
  WriteProfileInt(L"test", L"status", state, testFile_);
  return WriteProfileText(L"test", L"status_description", text, testFile_);
}

// ---- callback ----

void CSyncSettings::SetCallback(SyncCallback callback, void* context) {
  std::lock_guard<std::mutex> hold(callbackLock_);
  callback_ = callback;
  callbackContext_ = context;
}

int CSyncSettings::NotifySyncClient(int32_t code, int32_t size, const void* data) {
  SyncCallback callback;
  void* context;
  {
    std::lock_guard<std::mutex> hold(callbackLock_);
    callback = callback_;
    context = callbackContext_;
  }
  // No lock is held while the client runs.
  return callback ? callback(context, code, size, data) : 0;
}

// ---- shared texts ----

std::wstring CSyncSettings::UserId() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return userId_;
}

std::wstring CSyncSettings::LoginText() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return loginText_;
}

std::wstring CSyncSettings::SyncFolder() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return syncFolder_;
}

std::vector<std::wstring> CSyncSettings::SyncRootFolders() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return rootFolders_;
}

std::wstring CSyncSettings::ServiceHost(const std::wstring& group) const {
  std::lock_guard<std::mutex> hold(textLock_);
  for (const auto& [name, host] : serviceHosts_)
    if (name == group) return host;
  return {};
}

void CSyncSettings::SetServiceHost(const std::wstring& group, const std::wstring& host) {
  std::lock_guard<std::mutex> hold(textLock_);
  for (auto& [name, value] : serviceHosts_)
    if (name == group) {
      value = host;
      return;
    }
  serviceHosts_.emplace_back(group, host);
}

std::string CSyncSettings::Token() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return token_;
}

void CSyncSettings::SetToken(const std::string& token) {
  std::lock_guard<std::mutex> hold(textLock_);
  token_ = token;
}

bool CSyncSettings::HasUser() const {
  std::lock_guard<std::mutex> hold(textLock_);
  return !userId_.empty();
}

}  // namespace skysync
