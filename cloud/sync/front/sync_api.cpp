#include "sync/front/sync_api.h"

#include "sync/tree/status_cache.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "engine/file_system.h"
#include "engine/profile_file.h"
#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/request/sign_params.h"
#include "sync/base/util.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {
namespace {

std::wstring Text(const wchar_t* p) { return p ? std::wstring(p) : std::wstring(); }

// At most chars-1 characters and a zero.
void CopyOut(wchar_t* buffer, int chars, const std::wstring& text) {
  if (!buffer || chars <= 0) return;
  const size_t n = text.size() < static_cast<size_t>(chars) ? text.size() : static_cast<size_t>(chars) - 1;
  std::memcpy(buffer, text.data(), n * sizeof(wchar_t));
  buffer[n] = 0;
}

void CopyOutA(char* buffer, size_t size, const std::string& text) {
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

BOOL Post(UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageW(Engine().threadId.load(), message, wParam, lParam);
}

// A heap copy of a wide path; the engine thread frees it with FreeBuffer's allocator.
wchar_t* HeapPath(const wchar_t* path) {
  const std::wstring text = Text(path);
  auto* copy = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
  if (copy) std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  return copy;
}

}  // namespace

uint32_t RequestTick() { return GetTickCount() + static_cast<uint32_t>(std::rand()); }

EngineLink& Engine() {
  static EngineLink* link = new EngineLink();  // lives until the library unloads
  return *link;
}

void OnJournalError(int code) {
  if (code != SQLITE_CORRUPT && code != SQLITE_CANTOPEN) return;
  EngineLink& link = Engine();
  if (link.stopEvent) SetEvent(link.stopEvent);
  PostThreadMessageW(link.threadId.load(), SYNCMSG_DB_REBUILD, code == SQLITE_CORRUPT ? 0 : 1, 0);
}

namespace {

// The folder of the module that holds this code (skysync.so, or a test program), where the
// HTTP library module lies beside it.
std::wstring OwnModuleFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnModuleFolder), &info) || !info.dli_fname) return win::ProgramDir();
  const std::wstring path = win::Utf8ToWide(info.dli_fname);
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? win::ProgramDir() : path.substr(0, slash);
}

// Whether the engine is logged in with a token: requests on the user's behalf need it.
bool HasLogin() {
  const EngineLink& link = Engine();
  const int32_t state = link.publicState ? link.publicState() : kPublicWaitingForLogin;
  return state != kPublicLoggingIn && state != kPublicWaitingForLogin && !Settings().Token().empty();
}

// Sends a request for the interface; the reply goes to the engine thread.
int StartCommand(SendRequest request) {
  SyncCmdMgr& manager = CommandManager();
  manager.UpdateSession([](SenderSession& session) {
    session.token = Settings().Token();
    session.useHttps = Settings().ssl != 0;
  });
  return static_cast<int>(manager.Send(std::move(request), Engine().threadId.load(), RequestTick()));
}

}  // namespace

std::string StoredLogin() { return win::WideToAnsi(Settings().LoginText()); }

CSync::CSync(const std::wstring& mode, const SettingsPaths& paths) {
  CSyncSettings& settings = Settings();
  settings.Init(mode, paths);
  engine::CSyncLog& log = engine::SyncLog();
  const std::wstring logPath = settings.DataFolder() + L"/sync.log";
  engine::CreateDirectoryTree(logPath, false);
  log.Open(logPath, engine::CSyncLog::kDefaultSizeLimit, true, true, true);
  log.SetCategories(settings.LogCategories());
  SyncCmdMgr& manager = CommandManager();
  manager.protocolFolder = engine::IsDirectory(settings.ProtocolFolder()) ? settings.ProtocolFolder() : L"";
  manager.Bind(paths.moduleFolder.empty() ? OwnModuleFolder() : paths.moduleFolder);
  settings.limitSink = [](const char* option, int value) {
    if (IHttpLibrary* library = CommandManager().LibraryA()) library->SetIntOption(option, value);
  };
  if (settings.ShellIntegration()) {
    FileStatusSource source;
    source.root = [] {
      CFileStatusCache* cache = Engine().statusCache.load();
      return cache ? cache->GetRoot() : std::wstring();
    };
    source.state = [](const std::wstring& path) {
      CFileStatusCache* cache = Engine().statusCache.load();
      return cache ? cache->GetFileStatus(path) : static_cast<int32_t>(kItemUnknow);
    };
    pipeServer_ = std::make_unique<sync_stat_objects_manager>(std::move(source));
    pipeServer_->Start();
  }
}

CSync::~CSync() {
  const uint32_t start = GetTickCount();
  pipeServer_.reset();  // before the engine: its threads read the engine's cache
  // Without an engine thread the interface ends the requests and the HTTP library itself.
  CommandManager().Unbind();
  Settings().limitSink = nullptr;
  engine::WriteSyncLog(0, L"sync core uninit. cost %d ms\r\n", static_cast<int>(GetTickCount() - start));
}


// ---- settings ----

int CSync::GetUserInt(const wchar_t* key, int def) { return Settings().GetUserInt(Text(key), def); }
int CSync::SetUserInt(const wchar_t* key, int value) { return Settings().SetUserInt(Text(key), value); }
void CSync::GetUserString(const wchar_t* key, wchar_t* buffer, int chars, const wchar_t* def) {
  CopyOut(buffer, chars, Settings().GetUserString(Text(key), Text(def)));
}
int CSync::SetUserString(const wchar_t* key, const wchar_t* text) { return Settings().SetUserString(Text(key), Text(text)); }
int CSync::SetGlobalInt(const wchar_t* key, int value) { return Settings().SetGlobalInt(Text(key), value); }
int CSync::SetGlobalString(const wchar_t* key, const wchar_t* text) {
  return Settings().SetGlobalString(Text(key), Text(text));
}
int CSync::GetGlobalInt(const wchar_t* key, int def) { return Settings().GetGlobalInt(Text(key), def); }
void CSync::GetGlobalString(const wchar_t* key, wchar_t* buffer, int chars, const wchar_t* def) {
  CopyOut(buffer, chars, Settings().GetGlobalString(Text(key), Text(def)));
}
int CSync::GetUserDataDir(wchar_t* buffer, int chars) {
  const std::wstring& folder = Settings().DataFolder();
  CopyOut(buffer, chars, folder);
  return folder.empty() ? 0 : 1;
}
int CSync::WriteLog(int category, const wchar_t* text) { return engine::WriteSyncLog(category, L"%s", Text(text)); }
void CSync::SetCallback(SyncCallback callback, void* context) { Settings().SetCallback(callback, context); }

// ---- requests to the engine thread ----

int CSync::UserRequest(int code) {
  EngineLink& link = Engine();
  if (link.stopEvent) {
    if (code == 2) ResetEvent(link.stopEvent);
    if (code == 1 || code == 3) SetEvent(link.stopEvent);
  }
  if (Post(SYNCMSG_USER_REQUEST, static_cast<WPARAM>(code), 0)) return 1;
  DWORD error = GetLastError();
  engine::WriteSyncLog(0, L"Request failed,type=%d, ret=%d,ThreadID=%d", code, static_cast<int>(error),
                       static_cast<int>(link.threadId.load()));
  if (error != ERROR_INVALID_THREAD_ID) {
    engine::WriteSyncLog(0, L"Request failed, err=%d, type=%d, ThreadID=%d", static_cast<int>(error), code,
                         static_cast<int>(link.threadId.load()));
    return 0;
  }
  // The engine thread has no message queue yet: it is starting.
  for (int attempt = 1; attempt <= 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(link.retrySleepMs.load()));
    engine::WriteSyncLog(0, L"Request again[%d], type=%d ", attempt, code);
    if (Post(SYNCMSG_USER_REQUEST, static_cast<WPARAM>(code), 0)) return 1;
  }
  return 0;
}

int CSync::RefreshNodeList() { return Post(SYNCMSG_NODE_LIST, 0, 0); }

int CSync::SetSelectSync(const SelectSyncEntry* entries, int count, int extra) {
  EngineLink& link = Engine();
  if (link.selectDoneEvent) ResetEvent(link.selectDoneEvent);
  auto* request = new SelectSyncRequest();
  if (entries || count != 0) {
    std::map<std::u16string, int32_t> byPath;  // ordinal order of the UTF-16 code units
    for (int i = 0; entries && i < count; ++i) {
      const char16_t* p = entries[i].path;
      size_t n = 0;
      while (n < 511 && p[n]) ++n;
      byPath[std::u16string(p, n)] = entries[i].flag;
    }
    auto* array = static_cast<SelectSyncEntry*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(SelectSyncEntry)));
    if (!array) {
      delete request;
      return 0;
    }
    size_t at = 0;
    for (const auto& [path, flag] : byPath) {
      std::memcpy(array[at].path, path.data(), path.size() * sizeof(char16_t));
      array[at].flag = flag;
      ++at;
    }
    request->entries = array;
    request->count = count;
    request->extra = extra;
  }
  if (!Post(SYNCMSG_SELECT_SYNC, reinterpret_cast<WPARAM>(request), 0)) {
    // Nobody will free the record: it was never delivered.
    std::free(request->entries);
    delete request;
    return 1;
  }
  if (link.selectDoneEvent) WaitForSingleObject(link.selectDoneEvent, 2000);
  return 1;
}

int CSync::FastUpload(const wchar_t* path) {
  wchar_t* copy = HeapPath(path);
  if (!Post(SYNCMSG_FAST_UPLOAD, reinterpret_cast<WPARAM>(copy), 0)) std::free(copy);
  return 1;
}

int CSync::FastDown(const wchar_t* path) {
  wchar_t* copy = HeapPath(path);
  if (!Post(SYNCMSG_FAST_DOWN, reinterpret_cast<WPARAM>(copy), 0)) std::free(copy);
  return 1;
}

int CSync::RequestTaskList(int kind) { return Post(SYNCMSG_TASK_LIST, static_cast<WPARAM>(kind), 0); }
int CSync::ClearFinishCount() { return Post(SYNCMSG_FINISH_COUNT, 0, 0); }

int CSync::RequestNodeList(const wchar_t* folder) {
  auto* request = new NodeListRequest{Text(folder), 1};
  const BOOL posted = Post(SYNCMSG_NODE_LIST, reinterpret_cast<WPARAM>(request), 0);
  if (!posted) delete request;
  return posted;
}

void CSync::FreeBuffer(void* pointer) { std::free(pointer); }

// ---- user ----

int CSync::GetLastUser(wchar_t* user, int userChars, wchar_t* password, int passwordChars, int* type) {
  CSyncSettings& settings = Settings();
  std::wstring id, login;
  int kind = 0;
  if (settings.HasUser()) {
    id = settings.UserId();
    login = settings.LoginText();
    kind = settings.userType;
  } else if (!settings.GetLastUser(id, login, kind)) {
    return 0;
  }
  if (!settings.autoLogin) login.clear();
  if (id.empty()) return 0;
  CopyOut(user, userChars, id);
  CopyOut(password, passwordChars, login);
  if (type) *type = kind;
  engine::WriteSyncLog(engine::kLogDebug, L"GetLastUser %s, type=%d\r\n", id, kind);
  return 1;
}

void CSync::SetUser(const wchar_t* user, int type) {
  engine::WriteSyncLog(0, L"SetUser %s, type %d\r\n", Text(user), type);
  Settings().SetUser(Text(user), type);
}

void CSync::SetPwd(const wchar_t* loginText) {
  engine::WriteSyncLog(0, L"SetPwd ******\r\n");
  Settings().SetLoginText(Text(loginText));
}

int CSync::IsUserConfiged(const wchar_t* user, int type) {
  const int result = Settings().IsUserConfiged(Text(user), type);
  engine::WriteSyncLog(0, L"IsUserConfiged %s, type %d, ret=%d\r\n", Text(user), type, result);
  return result;
}

int CSync::SaveUserConfig(int rememberPassword, int autoLogin) {
  Settings().SetSaveFlags(rememberPassword, autoLogin);
  return 1;
}

void CSync::SetSyncPath(const wchar_t* path) {
  engine::WriteSyncLog(0, L"SetSyncPath %s\r\n", Text(path));
  Settings().SetSyncPath(Text(path));
}

int CSync::GetSyncPath(wchar_t* buffer, int chars) {
  if (!buffer || chars <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(chars) * sizeof(wchar_t));
  const std::wstring folder = Settings().SyncFolder();
  if (folder.empty()) return 0;
  CopyOut(buffer, chars, folder);
  return 1;
}

SyncStatusRecord* CSync::GetSyncStatus(SyncStatusRecord* record) {
  if (!record) return record;
  std::memset(record, 0, sizeof(SyncStatusRecord));
  const EngineLink& link = Engine();
  if (link.fillStatus) link.fillStatus(*record);
  else record->publicState = kPublicWaitingForLogin;
  return record;
}

int CSync::ClearUserData(const wchar_t* user, int type, int clearFiles) {
  CSyncSettings& settings = Settings();
  settings.SetGlobalString(L"lastqid", L"");
  settings.SetGlobalString(L"lastpwd", L"");
  settings.SetGlobalString(L"lasttype", L"");
  int result = 1;
  const std::wstring id = Text(user);
  if (clearFiles && !id.empty()) {
    UserRequest(1);
    EngineLink& link = Engine();
    if (link.publicState)  // without an engine there is no session to end
      while (link.publicState() != kPublicStopped && link.publicState() != kPublicWaitingForLogin)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine::CSyncLog& log = engine::SyncLog();
    const std::wstring logPath = log.Path();
    log.Close();
    engine::DeletePath(logPath + L".last");
    engine::DeletePath(logPath);
    log.Open(logPath, engine::CSyncLog::kDefaultSizeLimit, true, true, true);
    engine::WriteSyncLog(0, L"[ClearUserData] begin clear file");
    if (link.closeJournal) link.closeJournal();
    const std::wstring userFolder = settings.UserFolder(id);
    const std::wstring folder = engine::ReadProfileText(L"user", L"syncpath", L"", userFolder + L"/config.ini");
    if (!folder.empty()) {
      engine::WriteSyncLog(0, L"[ClearUserData] deleting disk area %s", folder);
      engine::DeleteTree(folder);
    }
    if (!engine::DeleteTree(userFolder) && engine::PathExists(userFolder)) result = 0;
  }
  (void)type;
  engine::WriteSyncLog(0, L"[ClearUserData] ok(%d), clear file:%d", result, clearFiles);
  return result;
}

int CSync::IsIgnoredPath(const wchar_t* path) {
  const std::wstring p = Text(path);
  return IsIgnoredFile(p) || IsCacheFolderPath(p) ? 1 : 0;
}

int CSync::GetSelectSyncCount(int* count) {
  if (!count) return 0;
  const EngineLink& link = Engine();
  *count = link.selectSyncCount ? link.selectSyncCount() : 0;
  return 1;
}

int CSync::SetNimbalSyncPath(const wchar_t* root, const wchar_t* folderList) {
  engine::WriteSyncLog(0, L"SetNimbalSyncPath %s->%s \r\n", Text(folderList), Text(root));
  Settings().SetNimbalSyncPath(Text(root), Text(folderList));
  return 1;
}

void CSync::GetQTCookie(QTCookieRecord* record) {
  if (!record) return;
  std::memset(record, 0, sizeof(QTCookieRecord));
  std::string q, t;
  FindQTFromPwd(win::WideToAnsi(Settings().LoginText()), q, t);
  CopyOutA(record->q, sizeof record->q, q);
  CopyOutA(record->t, sizeof record->t, t);
  CopyOutA(record->token, sizeof record->token, Settings().Token());
}

// ---- signed URLs ----

int CSync::GetLoginJumpUrl(wchar_t* buffer, int chars, const wchar_t* destination) {
  if (buffer && chars > 0) std::memset(buffer, 0, static_cast<size_t>(chars) * sizeof(wchar_t));
  CopyOut(buffer, chars, LoginJumpUrl(Text(destination), RequestTick()));
  return 1;
}

void CSync::GetSignedApiUrl(int hostKind, const wchar_t* method, wchar_t* buffer, int chars) {
  const std::wstring url = SignedApiUrl(hostKind, Text(method), RequestTick());
  if (!url.empty()) CopyOut(buffer, chars, url);
}

// ---- service requests; their replies reach the engine thread ----

int CSync::RequestUserTask() {
  if (!HasLogin()) return 0;
  int sent = 0;
  if (!CommandManager().Throttled(kCmdDevices, 5000)) sent |= StartCommand(catalogue::GetDevices()) != 0;
  if (!CommandManager().Throttled(kCmdLevelInfo, 5000)) sent |= StartCommand(catalogue::GetLevelInfo()) != 0;
  return sent;
}

int CSync::RequestTaskReward(const wchar_t* taskId, const wchar_t* second) {
  if (!HasLogin()) return 0;
  return StartCommand(catalogue::TaskReward(Text(taskId), Text(second), StoredLogin())) != 0;
}

int CSync::GetFileStatus(const wchar_t* path) {
  CFileStatusCache* cache = Engine().statusCache.load();
  return cache && path ? cache->GetFileStatus(path) : kItemUnknow;
}

int CSync::RequestSmsCode(const wchar_t* mobile, int contactType) {
  if (!HasLogin()) return 0;
  return StartCommand(catalogue::SendSms(Text(mobile), std::to_wstring(contactType))) != 0;
}

int CSync::DoSign() {
  if (!HasLogin()) return 0;
  return StartCommand(catalogue::SignIn()) != 0;
}

int CSync::DoClientTask(const wchar_t* taskId, int) {
  if (CommandManager().Throttled(kCmdClientTask, 3600000)) return 1;
  StartCommand(catalogue::DoClientTask(Text(taskId)));
  return 1;
}

void* CSync::CreateHttpTask() {
  IHttpLibrary* library = CommandManager().LibraryA();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return nullptr;
  CSyncSettings& settings = Settings();
  task->SetHeaderA("User-Agent", (settings.ModeAnsi() + "/" + settings.version).c_str());
  if (!settings.Tuning().httpKeepAlive) task->SetHeaderA("Connection", "close");
  if (!settings.Tuning().httpGzip) task->SetOption("ungzip", "0");
  task->SetOptionInt("timeout", 240);
  task->SetOptionInt("retry_delay", 15000);
  task->SetOptionInt("retry_delay_next", 20);
  task->SetOptionInt("redirect_mode", 1);
  return task;
}

int CSync::CreateShare(const wchar_t* const* paths, int count) {
  const std::wstring root = Settings().SyncFolder();
  std::vector<std::wstring> relative;
  for (int i = 0; paths && i < count; ++i) {
    const std::wstring path = Text(paths[i]);
    if (root.empty() || !IsSubPath(root, path) || path.size() == root.size()) return -1;
    std::wstring rel = path.substr(root.size());
    const bool folder = engine::IsDirectory(path);
    relative.push_back(ToServerPath(rel, folder));
  }
  return StartCommand(catalogue::CreateShare(relative, StoredLogin()));
}

int CSync::CancelShare(const wchar_t* shortUrl) { return StartCommand(catalogue::CancelShare(Text(shortUrl), StoredLogin())); }

int CSync::SetSharePassword(const wchar_t* shortUrl, int on) {
  return StartCommand(catalogue::SetSharePassword(Text(shortUrl), on != 0, StoredLogin()));
}

int CSync::SendShareLink(const wchar_t* url, const wchar_t* notes, const wchar_t* const* recipients, int count) {
  ShareLinkRequest link{Text(url), Text(notes), {}};
  for (int i = 0; recipients && i < count; ++i) link.recipients.insert(Text(recipients[i]));
  return StartCommand(catalogue::SendShareLink(link, StoredLogin()));
}

}  // namespace skysync
