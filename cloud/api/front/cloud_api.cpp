/*
 * Implements the client's interface object on top of one process-wide module that holds the
 * engine, its parts, the status cache, the views, the thumbnails and the queues between them. A
 * call usually turns the client's path into a local or cloud form, then reads the cache, pushes
 * onto a queue, posts a message to the engine or sends a service command; a good return value
 * often means only that the work was handed over. Creating the object runs Init, SetUser starts
 * the workers, and destroying it runs Shutdown. The module outlives the object, so Shutdown clears
 * whatever the next object must not inherit.
 */
#include "front/cloud_api.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/file_system.h"
#include "engine/sign_request.h"
#include "engine/sync_log.h"
#include "front/callback.h"
#include "front/path_rules.h"
#include "front/time_util.h"
#include "front/util.h"
#include "request/account_requests.h"
#include "request/command_table.h"
#include "request/fileop_requests.h"
#include "request/http_binding.h"
#include "request/reply_records.h"
#include "request/usage_counters.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {
namespace {

// Log category of the calls that the interface makes to read state, such as GetFileInfo and
// GetTaskList.
constexpr int kLogUi = 5;

// Null becomes an empty string, so the methods below can take optional texts without a test of
// their own. Where null and empty must differ, the pointer has to be tested first.
std::wstring Text(const wchar_t* p) { return p ? std::wstring(p) : std::wstring(); }

// The limit counts wide characters, not bytes. A null buffer or a limit of 0 writes nothing.
void CopyOut(wchar_t* buffer, uint32_t chars, const std::wstring& text) {
  if (buffer && chars) CopyText(buffer, chars, text);
}

void CopyOutA(char* buffer, uint32_t size, const std::string& text) {
  if (!buffer || !size) return;
  // One byte is kept for the terminator: "abcd" into a buffer of 4 copies 3 bytes and ends as
  // "abc", while "abc" is shorter than 4 and fits whole.
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  // A match at position 0 proves only a common beginning; the length test turns it into equality.
  // Without it, "UIX" would pass for "UI".
  return a.size() == std::wstring_view(b).size() && FindNoCase(a.c_str(), b) == 0;
}

// Sleeps in 10 ms steps until the condition holds or the limit passes (0: no limit).
template <typename F>
void PollUntil(F&& done, uint32_t limitMs) {
  const uint32_t start = GetTickCount();
  while (!done()) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32 ms. The caller isn't told whether the condition or the limit ended the wait.
    if (limitMs && GetTickCount() - start >= limitMs) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// ---- module ----

ApiModule& Module() {
  // The language lets one thread build the object while other first callers wait. No destructor
  // runs for it at exit, so the orderly stop of the workers depends on Shutdown.
  static ApiModule* module = new ApiModule();  // lives until the library unloads
  return *module;
}

ApiModule::ApiModule() = default;
ApiModule::~ApiModule() = default;

// Accepts either separator. A path that already lies under the sync root comes back with its
// separators changed and nothing added; any other is taken as relative and joined to the root.
std::wstring ApiModule::LocalPath(const std::wstring& relative) {
  std::wstring rel = relative;
  for (wchar_t& c : rel)
    if (c == L'\\') c = L'/';
  if (!ctx.syncPath.empty() && IsUnderRoot(ctx.syncPath, rel)) return rel;
  return util::JoinPath(ctx.syncPath, rel);
}

// With the root "/s/Sync", "/s/Sync/docs/" gives "/docs". The root itself gives an empty string,
// and so does a path outside it, so the result alone can't tell these two apart.
std::wstring ApiModule::CloudPath(const std::wstring& path) {
  const std::wstring root = ctx.syncPath;
  if (root.empty() || !IsUnderRoot(root, path)) return {};
  std::wstring rest = path.substr(root.size());
  while (!rest.empty() && rest.back() == L'/') rest.pop_back();
  return rest;
}

// CloudPath with backslashes, the form the task list uses: "/docs/a.txt" becomes "\docs\a.txt".
std::wstring ApiModule::CloudPathOf(const std::wstring& localPath) {
  std::wstring cloud = CloudPath(localPath);
  for (wchar_t& c : cloud)
    if (c == L'/') c = L'\\';
  return cloud;
}

// Null while there is no engine or its commands are not bound, so the result must be tested at
// each use and not kept across a Shutdown.
IHttpLibrary* ApiModule::HttpLibrary() {
  return engine && engine->Commands().Bound() ? engine->Commands().FirstLibrary() : nullptr;
}

// Composes the command on a task that the caller supplies, where SendCommand is given none. The
// caller's values go in params; request starts empty and is passed along for the composer.
bool ApiModule::SendOnTask(IHttpTask* task, int command, const std::wstring& filePath, const std::wstring& size) {
  if (!engine) return false;
  engine::CSignRequest params, request;
  params.AddParamW(L"file_path", filePath);
  params.AddParamW(L"size", size);
  return engine->Commands().ComposeRequest(task, true, 0, command, kHostApi, params, request, L"", 0, nullptr, L"");
}

// The map has its own lock, apart from the module's. The lookup is exact, so the path must be
// spelled as the key is, and the answer may be out of date once the lock is released.
bool ApiModule::IsDownloading(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(downloadMapLock);
  return downloadMap.count(path) != 0;
}

// Kinds other than 0 and 1 are ignored. Every accepted record goes to the lists, but only
// operation 2 (downloading) and operation 5 (uploading) also change the state in the cache, which
// is addressed by local path and not by server path.
void ApiModule::AddTaskRecord(int kind, const CloudNode& item, int operation) {
  if (kind != 0 && kind != 1) return;
  RouteTaskRecord(lists, counters, engine && engine->State() == kStateStop, item, operation);
  if (operation == 2 || operation == 5)
    cache.ChangeStatus(LocalPath(item.serverPath), operation == 2 ? kItemDownloading : kItemUploading, true);
}

// Without an engine the message is dropped silently. A caller that passes heap memory in lParam
// must therefore test the engine first, as PostPath does, or the memory is lost.
void ApiModule::PostEngine(uint32_t id, uint32_t wParam, uintptr_t lParam) {
  if (engine) engine->PostMessage(id, wParam, lParam);
}

void ApiModule::DropQueuedDownloads() {
  std::pair<std::wstring, std::wstring> request;
  // Pop returns false once the queue is empty, which ends the loop; the popped values are thrown
  // away. An entry pushed by another thread during the loop goes with them.
  while (downloads.Pop(request)) {
  }
  std::wstring cancel;
  while (downloadCancels.Pop(cancel)) {
  }
}

// Runs once for each interface object, so it must cope with what an earlier one left. Shutdown
// destroys the parts but keeps the engine, so a second object reuses the engine and gets new
// parts. The engine has to exist first, because the parts are built on a reference to it.
void ApiModule::Init(const std::wstring& callerKind) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  ctx.Init(callerKind);
  // Drops the callback of an earlier object, so that nothing is sent to it before the new client
  // calls SetCallback.
  client.Set(nullptr, nullptr);
  if (!engine) engine = std::make_unique<CLocalStoreMgr>(ctx.env, ctx.engine);
  if (!parts) {
    // This function and those below capture the module itself. That holds because the module is
    // not deleted while the library is loaded.
    parts = std::make_unique<FrontParts>(*engine, ctx.engine, cache, view,
                                         [this](const std::wstring& relative) { return LocalPath(relative); });
    parts->SetTaskLists(&lists, &counters);
    lists.localPathOf = [this](const std::wstring& serverPath) { return LocalPath(serverPath); };
    parts->SetSafeBoxThumbCleaner([this] {
      thumbs.CancelAllQueued(kThumbSafeBox);
      thumbs.CleanSafeBoxThumbs();
    });
    parts->CompareHost().SetClientType(callerKind);
    parts->CompareHost().SetDownloadQueues(&downloads, &downloadCancels);
    parts->SetFinishStatsStore(
        {[this](const std::wstring& key, int64_t def) {
           // A missing key reads as empty text and gives the default, while a stored "0" is a real
           // value and stays 0.
           const std::wstring text = ctx.GetUserString(key, L"");
           return text.empty() ? def : SafeToInt64(text.c_str());
         },
         [this](const std::wstring& key, int64_t value) { ctx.SetUserInt64(key, value); }});
    engine->SetFinishCounters(&counters);
    parts->SetMonitorQueue(&changes);
    engine->SetParts(parts.get());
  }
  // The transfers follow the [sync] compression and fast-upload settings of the tuning file.
  TransferSettings& transfers = parts->Transfers();
  // Copied on every Init, outside the creation block above, so that parts which already exist
  // follow the current tuning values too.
  transfers.zipLevel = ctx.tuning.zipLevel;
  transfers.zipBlacklist = ctx.tuning.zipBlacklist;
  transfers.zipMinRate = ctx.tuning.zipMinRate;
  transfers.zipMinSize = ctx.tuning.zipMinSize;
  transfers.fastUploadLimit = ctx.tuning.fastUpFileSize;
  engine->SetCallback(nullptr, nullptr);
  // Shutdown unbinds the commands although the engine stays, so a later Init has to bind them
  // again.
  if (!engine->Commands().Bound()) engine->Commands().Init();
  // The library is looked up at each call instead of being captured, since Uninit would leave a
  // kept pointer stale. An option set while nothing is bound is dropped.
  ctx.limits.httpOption = [this](const char* name, int value) {
    if (!engine || !engine->Commands().Bound()) return;
    if (IHttpLibrary* library = engine->Commands().FirstLibrary()) library->SetIntOption(name, value);
  };
}

void ApiModule::ApplyLogSettings() {
  engine::OpenSyncLog(engine::SyncLog(), ctx.dataRoot, ctx.tuningFile);
}

// SetUser calls this at each sign-in, so it has to bear repetition: a running engine or view
// thread is left alone, while thumbs.Start is called each time. The log is opened before the
// engine starts, so the engine's first lines are written too.
void ApiModule::StartWorkers() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (!engine) return;
  if (!engine->IsRunning()) {
    ApplyLogSettings();
    engine->StartEngine();
  }
  if (!view.IsRunning()) view.Start();
  thumbs.Start();
}

void ApiModule::Shutdown() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // The views and thumbnails stop before the engine is tested, so they end even when there is
  // none.
  view.Stop();
  thumbs.Stop();
  // Thumbnail downloads in flight would never hear from the library again: their tasks go
  // back while it is still there.
  thumbs.ReleaseTasks();
  if (!engine) return;
  engine->Stop();
  // Running transfers give their HTTP tasks back while the library is still there.
  engine->SetParts(nullptr);
  // The engine was given a plain pointer to the parts, so it is stopped and the pointer cleared
  // before they are destroyed. Another order would let it reach a deleted object.
  parts.reset();
  engine->Commands().Uninit();
  // The engine's stop has saved the user's finished list and figures; the next interface
  // object (another user, another data folder) starts from its own.
  for (TransferTracker* list : {&lists.download, &lists.upload, &lists.finished, &lists.failed}) list->Reset();
  counters = FinishCounters{};
  // Nor does it hold this account's sign-in: its token and transport key stay with it.
  ctx.qid.clear();
  ctx.token.clear();
  ctx.transKey.clear();
  ctx.transIv.clear();
  // The sign-in is held twice, in the context's own fields and in env, from which addresses are
  // built. Clearing one copy alone would leave the other in use.
  ctx.env.SetLogin(LoginValues{});
}

// ---- exports' object ----

CCloudApi::CCloudApi(const std::wstring& callerKind) {
  diskRoot_.clear();
  Module().Init(callerKind);
  // Comes after Init, which prepares the module. "ui" in any letter case selects the large size;
  // any other caller kind, an empty one included, gets the small one.
  ThumbSetSize(EqualsNoCase(callerKind, L"UI") ? L"128_128" : L"58_58");
}

CCloudApi::~CCloudApi() {
  // The monitor goes first, so that no folder event is queued while the engine is shutting down.
  StopMonitor();
  const uint32_t start = GetTickCount();
  Module().Shutdown();
  engine::WriteSyncLog(0, L"sync core uninit. cost %d ms\r\n", static_cast<int>(GetTickCount() - start));
  // The log is opened again in the data folder of the next interface object's caller.
  engine::SyncLog().Close();
}

// Without an engine the record stays zeroed, so the answer is false. A caller that needs an engine
// must still test for it.
bool CCloudApi::EngineStopped() {
  SyncStatusRecord record;
  GetSyncStatus(&record);
  return record.U32(SyncStatusRecord::kDisplayStatus) == 6;
}

// Takes a local path under the root or a cloud path and returns the local one: with the root
// "/s/Sync", "/docs/a.txt" becomes "/s/Sync/docs/a.txt". The path given to SetDiskRoot serves as
// root while the context has none. An empty result means refused, and callers that delete or move
// files must test it before acting.
std::wstring CCloudApi::LocalForm(const wchar_t* path) const {
  std::wstring p = Text(path);
  const std::wstring root = Module().ctx.syncPath.empty() ? diskRoot_ : Module().ctx.syncPath;
  if (root.empty()) return {};
  std::wstring local = IsUnderRoot(root, p) ? p : util::JoinPath(root, util::ToSlashPath(p, false));
  // A path that climbs out of the sync folder is never acted on.
  const std::wstring probe = local + L"/";
  // The added slash makes a last segment match as well: "/s/docs/.." is tested as "/s/docs/../".
  // Whole segments are compared, so a name such as "a..b" passes.
  if (probe.find(L"/../") != std::wstring::npos || probe.find(L"/./") != std::wstring::npos) return {};
  return local;
}

// Unlike CloudPath, this does not refuse a path outside the root but takes it as a cloud path
// already. The result begins with "/": the root itself gives "/", and "docs/a.txt" gives
// "/docs/a.txt".
std::wstring CCloudApi::CloudForm(const std::wstring& local) const {
  const std::wstring root = Module().ctx.syncPath;
  std::wstring rest = (!root.empty() && IsUnderRoot(root, local)) ? local.substr(root.size()) : local;
  rest = util::ToSlashPath(rest, false);
  if (rest.empty() || rest[0] != L'/') rest = L"/" + rest;
  return rest;
}

// ---- settings (operations 0 to 7) ----

int32_t CCloudApi::SetUserInt(const wchar_t* key, int32_t value) { return Module().ctx.SetUserInt(Text(key), value); }
int32_t CCloudApi::SetUserString(const wchar_t* key, const wchar_t* text) {
  return Module().ctx.SetUserString(Text(key), Text(text));
}
int32_t CCloudApi::GetUserInt(const wchar_t* key, int32_t def) { return Module().ctx.GetUserInt(Text(key), def); }
void CCloudApi::GetUserString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) {
  CopyOut(buffer, chars, Module().ctx.GetUserString(Text(key), Text(def)));
}
int32_t CCloudApi::SetGlobalInt(const wchar_t* key, int32_t value) {
  return Module().ctx.SetGlobalInt(Text(key), value);
}
// Two keys change the running context and are not passed on to the stored settings. For the first
// of them the text argument is ignored, because the value is read from the registry.
int32_t CCloudApi::SetGlobalString(const wchar_t* key, const wchar_t* text) {
  ApiContext& ctx = Module().ctx;
  const std::wstring k = Text(key);
  if (EqualsNoCase(k, L"VexaDesktopPrivacy")) {
    DWORD value = 1, size = sizeof value, type = 0;
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VexaDesktop", 0, KEY_READ, &hkey) == ERROR_SUCCESS) {
      if (RegQueryValueExW(hkey, L"JoinUserExperience", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS)
        value = 1;
      RegCloseKey(hkey);
    }
    ctx.consent = value != 0 ? 1 : 0;
    // The context and env keep separate copies, here and for pid below, so both have to be set
    // together.
    ctx.env.statConsent = ctx.consent;
    return 1;
  }
  if (EqualsNoCase(k, L"pid")) {
    ctx.productId = Text(text);
    ctx.env.productId = ctx.productId;
    return 1;
  }
  return ctx.SetGlobalString(k, Text(text));
}
int32_t CCloudApi::GetGlobalInt(const wchar_t* key, int32_t def) { return Module().ctx.GetGlobalInt(Text(key), def); }
void CCloudApi::GetGlobalString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) {
  CopyOut(buffer, chars, Module().ctx.GetGlobalString(Text(key), Text(def)));
}

// ---- sign-in and identity ----

void CCloudApi::SendStat(const wchar_t* text) {
  // The client's own reports are refused by the sender (send flag 0): nothing goes out.
  if (ApiModule& m = Module(); m.engine) m.engine->Commands().Stat().SendUrl(Text(text), false);
}

// The result tells whether a data root is known, not whether it fitted into the buffer.
int32_t CCloudApi::GetUserDataDir(wchar_t* buffer, uint32_t chars) {
  const std::wstring root = Module().ctx.dataRoot;
  CopyOut(buffer, chars, root);
  return !root.empty();
}

void CCloudApi::SetCallback(CloudCallback callback, void* context) {
  ApiModule& m = Module();
  // The callback is kept in two places: the module's client sends the notices raised on this side,
  // as in ClearUserData, and the engine sends its own. Changing only one would split the messages
  // between an old and a new receiver.
  m.client.Set(callback, context);
  if (m.engine) m.engine->SetCallback(callback, context);
}

SyncStatusRecord* CCloudApi::GetSyncStatus(SyncStatusRecord* record) {
  if (!record) return nullptr;
  // Zeroed first, so without an engine the client reads zeros and not what its memory held before.
  record->Zero();
  if (Module().engine) Module().engine->ReadStatusRecord(*record);
  return record;
}

// Prepares the user but does not sign in; that is left to Login. The user name is set before the
// login text and before the user's files are loaded, since their folder follows from the name. An
// empty user ends after the login text, with no files loaded. The password appears in the log only
// as its length.
void CCloudApi::SetUser(const wchar_t* user, int32_t type, const wchar_t* password) {
  ApiModule& m = Module();
  m.ctx.SetRememberLogin(0);
  // Before the engine's next step: requests of the user before never run for this one.
  if (m.ctx.userName != Text(user)) m.DropQueuedDownloads();
  m.StartWorkers();
  engine::WriteSyncLog(0, L"SetUser %s, type %d\r\n", Text(user), type);
  m.ctx.SetUser(Text(user), type);
  const std::wstring pwd = Text(password);
  engine::WriteSyncLog(0, L"SetPwd ****** length=%d\r\n", static_cast<int>(pwd.size()));
  m.ctx.SetLoginText(pwd);
  if (!m.ctx.HasUser()) return;
  const std::wstring userDir = m.ctx.GetUserDir(m.ctx.userName);
  m.thumbs.SetThumbDir(util::JoinPath(userDir, L"thumbs2/"));
  m.parts->Copies()->Load(util::JoinPath(userDir, L"cpsrc.dat"));
  m.parts->LoadOutUploads(util::JoinPath(userDir, L"out.dat"));
  // The downloads the user asked for and that had not ended go on after the next compare.
  m.parts->Paths().KeepRememberedDownloadsIn(util::JoinPath(userDir, L"down.dat"));
}

void CCloudApi::Login() { UserRequest(kRequestLogin); }

void CCloudApi::Logout() {
  // The monitor stops before the engine is told anything, so the sign-out is not followed by new
  // folder events. The stop request goes ahead of the logout request.
  StopMonitor();
  UserRequest(kRequestStopSync);
  UserRequest(kRequestLogout);
}

// Passes the code to the engine. A logout also clears, in the calling thread, what this side holds
// for the account, so SetDiskRoot gets the same cleanup by sending the logout code. Without an
// engine nothing is done, the cleanup included.
void CCloudApi::UserRequest(int32_t code) {
  ApiModule& m = Module();
  if (!m.engine) return;
  m.engine->UserRequest(static_cast<uint32_t>(code));
  if (code == kRequestLogout) {
    m.cache.ClearAll();
    m.view.PostClearView(1);
    m.thumbs.CancelAllQueued(7);
    SaveOnLogout();
    // The user's asked downloads stay in the user's file for the next sign-in of that user.
    m.DropQueuedDownloads();
    if (m.parts) m.parts->Paths().LeaveRememberedDownloads();
  }
}

// Called from the logout branch of UserRequest. It needs the parts, which exist between Init and
// Shutdown, and writes back the copy records and outside uploads that SetUser loaded for this
// user.
void CCloudApi::SaveOnLogout() {
  ApiModule& m = Module();
  CopyCache& copies = *m.parts->Copies();
  const bool ok = copies.Save();
  engine::WriteSyncLog(0, L"[copy_cache] save %d items ok=%d\r\n", static_cast<int>(copies.Size()), ok ? 1 : 0);
  m.parts->OutUploads().Save(false);
}

void CCloudApi::SetDiskRoot(const wchar_t* root, const wchar_t*) {
  ApiModule& m = Module();
  StopMonitor();
  diskRoot_ = Text(root);
  const std::wstring before = m.ctx.syncPath;
  std::wstring trimmed = diskRoot_;
  while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
  // Compared without end slashes, so "/s/Sync/" after "/s/Sync" is no change. Setting a root for
  // the first time is no change either and causes no new sign-in.
  const bool changed = !before.empty() && before != trimmed;
  engine::WriteSyncLog(0, L"SetDiskRoot %s\r\n", diskRoot_);
  m.ctx.SetSyncPath(diskRoot_);
  if (changed) {
    UserRequest(kRequestLogout);
    UserRequest(kRequestLogin);
    // The wait ends after 10 seconds at the latest and its outcome is not looked at: the path is
    // set again and the monitor started in both cases.
    PollUntil([&] { return m.PublicStatus() == 1; }, 10000);
    m.ctx.SetSyncPath(diskRoot_);
  }
  SetFat32(EqualsNoCase(util::GetFileSystemName(m.ctx.syncPath), L"FAT32"));
  const DWORD error = StartMonitor(m.ctx.syncPath, util::JoinPath(m.ctx.syncPath, L".Vexacache"));
  // A failed start is only logged. The method returns nothing, so the client is not told that
  // folder events will be missing.
  if (error != 0) engine::WriteSyncLog(14, L"[ERR] directory monitor failed: %d\r\n", static_cast<int>(error));
}

// 1 means that the request was handed over, not that the service accepted it. 0 means that the
// status or a missing engine ruled it out.
int32_t CCloudApi::DoSign() {
  ApiModule& m = Module();
  m.ApplyLogSettings();
  const uint32_t status = m.PublicStatus();
  if (status == 2 || status == 0 || !m.engine) return 0;
  engine::WriteSyncLog(1, L"[req] Sign\r\n");
  m.engine->Requests().ReqSignIn();
  return 1;
}

// Returns 1 even when nothing is sent, so the client can't learn from the result whether the
// service was asked. DoSign, by contrast, reports that case with 0.
int32_t CCloudApi::RequestUserTask() {
  ApiModule& m = Module();
  const uint32_t status = m.PublicStatus();
  if (status == 2 || status == 6 || status == 0 || !m.engine) return 1;
  m.engine->Requests().ReqUserTask();
  m.engine->Requests().ReqLevelInfo();
  return 1;
}

int32_t CCloudApi::RefreshUserInfo() {
  if (Module().engine) Module().engine->Requests().ReqUserDetail(true);
  return 1;
}

int32_t CCloudApi::DoClientTask(const wchar_t* taskId, const wchar_t*) {
  if (Module().engine) Module().engine->Requests().ReqClientTask(Text(taskId));
  return 1;
}

void CCloudApi::SetDevId(const wchar_t* id) {
  ApiModule& m = Module();
  m.ctx.version = m.ctx.env.clientVersion;  // this platform keeps no version resources
  engine::WriteSyncLog(0, L"SetDevId [devid:%s]\r\n", Text(id));
  // Kept as UTF-8 in both copies; the signed addresses read the one in env.
  m.ctx.devId = win::WideToUtf8(Text(id));
  m.ctx.env.devId = m.ctx.devId;
}

void CCloudApi::SetQidToken(const wchar_t* qid, const wchar_t* token, const wchar_t* key, const wchar_t* iv) {
  ApiModule& m = Module();
  m.ctx.qid = win::WideToUtf8(Text(qid));
  m.ctx.token = win::WideToUtf8(Text(token));
  m.ctx.transKey = win::WideToUtf8(Text(key));
  m.ctx.transIv = win::WideToUtf8(Text(iv));
  LoginValues values{m.ctx.qid, m.ctx.token, m.ctx.transKey, m.ctx.transIv};
  // The four values are handed over as one set, so the token and the transport key change
  // together. The log line names the qid only; the token, key and iv must stay out of it.
  m.ctx.env.SetLogin(values);
  engine::WriteSyncLog(0, L"SetQidToken [qid:%s]\r\n", Text(qid));
}

void CCloudApi::GetQTCookie(CUserToken* record) {
  if (!record) return;
  ApiModule& m = Module();
  std::string q, t;
  util::FindQTFromPwd(win::WideToUtf8(m.ctx.loginText), q, t);
  CopyOutA(record->q, sizeof record->q, q);
  CopyOutA(record->t, sizeof record->t, t);
  const std::string token = m.ctx.env.Login().token;
  // The token in env comes first, and the context's copy serves only when that one is empty. Each
  // value is cut to the size of its field.
  CopyOutA(record->token, sizeof record->token, token.empty() ? m.ctx.token : token);
}

namespace {

// The identity pairs every signed address of the client starts with.
engine::CSignRequest IdentityPairs(const std::wstring& method, const std::wstring& tick) {
  ApiContext& ctx = Module().ctx;
  engine::CSignRequest request;
  request.AddParamW(L"method", method);
  // Login() is called inside the statement, so the text behind c_str() lives until AddParam has
  // returned. Splitting this into a kept pointer could leave it dangling.
  request.AddParam("qid", ctx.env.Login().qid.c_str());
  request.AddParam("devtype", ctx.env.devType.c_str());
  request.AddParam("v", ctx.env.clientVersion.c_str());
  request.AddParam("devid", ctx.env.devId.c_str());
  request.AddParamW(L"devname", ctx.env.devName);
  request.AddParamW(L"rtick", tick);
  return request;
}

// The pairs joined by "&".
std::wstring QueryOf(const engine::CSignRequest& request) {
  std::wstring query = request.ToQueryString();
  // A closing "&" is removed because callers append further text straight after the query.
  if (!query.empty() && query.back() == L'&') query.pop_back();
  return query;
}

// Empty while there is no host configuration, which leaves the address without a host.
std::wstring ApiHost() {
  auto config = Module().ctx.env.HostConfig();
  return config ? config->api.http : std::wstring();
}

}  // namespace

int32_t CCloudApi::GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) {
  if (buffer && chars) std::memset(buffer, 0, chars * sizeof(wchar_t));
  // Adding 0 to 32767 to the clock usually gives two calls within one millisecond different ticks.
  // The sum may wrap, which does no harm to a number used only as a tick.
  const std::wstring tick = std::to_wstring(static_cast<uint32_t>(GetTickCount() + static_cast<uint32_t>(std::rand() % 32768)));
  engine::CSignRequest request = IdentityPairs(L"User.loginJump", tick);
  // The signature covers the identity pairs alone. It must be taken before the token, destination
  // and other pairs are added, or its value would change.
  const std::wstring sign = request.Sign();
  std::wstring destination = Text(dest), suffix;
  // Only a destination without "://" is split. "home/&tab=2" gives the destination "home" and the
  // suffix "&tab=2", which ends up behind the last pair. No separator is added there, so the
  // suffix has to bring its own.
  if (destination.find(L"://") == std::wstring::npos) {
    const size_t slash = destination.find(L'/');
    if (slash != std::wstring::npos) {
      suffix = destination.substr(slash + 1);
      destination.resize(slash);
    }
  }
  ApiContext& ctx = Module().ctx;
  request.AddParam("token", ctx.env.Login().token.c_str());
  request.AddParamW(L"sign", sign);
  request.AddParamW(L"dest_addr", destination);
  request.AddParamW(L"pid", ctx.productId);
  const std::wstring host = ApiHost();
  request.AddParamW(L"user_cid", GetTextAfterMarker(host, L"api"));
  // The address carries the sign-in token: it goes over https whenever the service is used so.
  const std::wstring scheme = ctx.env.useHttps ? L"https://" : L"http://";
  CopyOut(buffer, chars, scheme + host + L"/intf.php?" + QueryOf(request) + suffix);
  return 1;
}

// Unlike GetLoginJumpUrl, this takes the host from the caller and adds no token. The tick comes
// from the engine's usage counters, or is "0" while there is no engine.
void CCloudApi::GetSignedApiUrl(const wchar_t* host, const wchar_t* method, wchar_t* buffer, uint32_t chars) {
  ApiModule& m = Module();
  engine::CSignRequest request =
      IdentityPairs(Text(method), m.engine ? MakeRequestTick(m.engine->Commands().UsageCounters()) : L"0");
  request.AddParamW(L"sign", request.Sign());
  const std::wstring scheme = m.ctx.env.useHttps ? L"https://" : L"http://";
  CopyOut(buffer, chars, scheme + Text(host) + L"/intf.php?" + QueryOf(request));
}

int32_t CCloudApi::GetTransKey(char* key, uint32_t keySize, char* iv, uint32_t ivSize) {
  // One copy serves both values, so key and iv belong to the same sign-in. An empty iv counts as
  // no key: the result is 0 and the buffers stay untouched.
  const LoginValues login = Module().ctx.env.Login();
  if (login.transIv.empty()) return 0;
  CopyOutA(key, keySize, login.transKey);
  CopyOutA(iv, ivSize, login.transIv);
  return 1;
}

// Returns a pointer into the configuration, so the caller must hold that object while using it.
// Kinds other than 0 and 5 give null; both callers rule those out beforehand.
static const HostGroup* HostGroupOf(const ConfigReply& config, int kind) {
  return kind == 0 ? &config.api : kind == 5 ? &config.wapi : nullptr;
}

// A known kind returns 1 even when its host is still empty. An unknown kind returns 0 and leaves
// the buffer as it was.
int32_t CCloudApi::GetHost(int32_t kind, wchar_t* buffer, uint32_t chars) {
  ApiContext& ctx = Module().ctx;
  std::wstring host;
  if (kind == 0 || kind == 5) {
    auto config = ctx.env.HostConfig();
    host = config ? HostGroupOf(*config, kind)->http : std::wstring();
  } else if (kind == 6) host = ctx.hostW;
  else if (kind == 3) host = ctx.hostQdns;
  else if (kind == 7) host = ctx.hostGapi;
  else if (kind == 8) host = ctx.hostWq;
  else return 0;
  CopyOut(buffer, chars, host);
  return 1;
}

int32_t CCloudApi::GetHostList(int32_t kind, wchar_t* buffer, uint32_t chars) {
  if (kind != 0 && kind != 5) return 0;
  auto config = Module().ctx.env.HostConfig();
  std::wstring list;
  if (config) {
    const HostGroup* group = HostGroupOf(*config, kind);
    // Empty entries are skipped and each host is followed by a comma, the last one too, so two
    // hosts "a" and "b" give "a,b,".
    for (const std::wstring& h : {group->addr1[0], group->addr2[0], group->backup})
      if (!h.empty()) list += h + L",";
  }
  CopyOut(buffer, chars, list);
  return 1;
}

HostConfig* CCloudApi::GetHostConfig(HostConfig* out) {
  if (!out) return nullptr;
  auto config = Module().ctx.env.HostConfig();
  *out = HostConfig{};
  if (!config) return out;
  // This order fixes the indexes 0 to 3 under which the client finds the groups, so it must not
  // change. In each set, rows 0 and 1 hold the two address lists, while row 2 holds the backup
  // host and the two addresses url1 and url2.
  const HostGroup* groups[4] = {&config->api, &config->wapi, &config->q, &config->p};
  for (int i = 0; i < 4; ++i) {
    out->sets[i].current = groups[i]->http;
    for (int k = 0; k < 3; ++k) {
      out->sets[i].groups[0][k] = groups[i]->addr1[k];
      out->sets[i].groups[1][k] = groups[i]->addr2[k];
    }
    out->sets[i].groups[2][0] = groups[i]->backup;
    out->sets[i].groups[2][1] = groups[i]->url1;
    out->sets[i].groups[2][2] = groups[i]->url2;
  }
  out->diff = config->diff;
  out->limit = config->limit;
  out->cip = config->cip;
  out->feedbackName = config->feedbackName;
  out->route = config->route;
  out->exptime = config->exptime;
  out->dtimeout = config->dtimeout;
  out->ptimeout = config->ptimeout;
  return out;
}

// The client's own tasks come from the second binding: the first one's tasks are the sync
// run's, and the engine cancels all of them at a sign-in, a stop and the end of every run
// (as it empties the cache folders). A command of the client still running then (a safe-box
// password check sent as the first run ends) would come back cancelled, as a network error.
IHttpTask* CCloudApi::CreateHttpTask() {
  ApiModule& m = Module();
  if (!m.engine || !m.engine->Commands().Bound()) return nullptr;
  IHttpLibrary* library = m.engine->Commands().SecondLibrary();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return nullptr;
  const std::string agent = m.ctx.env.devType + "/" + m.ctx.env.clientVersion;
  task->SetHeaderA("User-Agent", agent.c_str());
  // Only a tuning value of 0 sets the option here; with any other value the library's own
  // behaviour stands.
  if (m.ctx.tuning.httpKeepAlive == 0) task->SetHeaderA("Connection", "close");
  if (m.ctx.tuning.httpGzip == 0) task->SetOption("ungzip", "0");
  task->SetOptionInt("timeout", 240);
  task->SetOptionInt("retry_delay", 15000);
  task->SetOptionInt("retry_delay_next", 20);
  task->SetOptionInt("redirect_mode", 1);
  return task;
}

// The filled arguments choose the command and give a and b their meaning. With a key it is a
// safe-box file: a is the path and b the nid. Without a key but with b it is a group file: a is
// the nid and b the gid. Otherwise a is a plain path. The key has to be tested first, because a
// safe-box call may fill b as well.
void CCloudApi::GetVideoPlayUrl(const wchar_t* context, const wchar_t* a, const wchar_t* b, const wchar_t* hash,
                                const wchar_t* scid, const wchar_t* key) {
  ApiModule& m = Module();
  if (!m.engine) return;
  engine::CSignRequest params;
  params.AddParamW(L"context", Text(context));
  params.AddParamW(L"feedback", L"default");
  int command = kCmdVideoPlayUrl;
  if (!Text(key).empty()) {
    command = kCmdSafeBoxVideoUrl;
    params.AddParamW(L"scid", Text(scid));
    params.AddParamW(L"safe_key", Text(key));
    params.AddParamW(L"nid", Text(b));
    params.AddParamW(L"fname", CloudForm(Text(a)));
    params.AddParamW(L"fhash", Text(hash));
  } else if (!Text(b).empty()) {
    command = kCmdGroupVideoUrl;
    params.AddParamW(L"nid", Text(a));
    params.AddParamW(L"gid", Text(b));
  } else {
    params.AddParamW(L"fname", CloudForm(Text(a)));
  }
  m.engine->Commands().SendCommand(command, kHostApi, params, L"", 0, nullptr, L"");
}

// ---- views and the status cache ----

int32_t CCloudApi::ViewDirectory(const wchar_t* folder, int32_t limit) {
  return Module().view.ViewDirectory(folder, limit);
}
int32_t CCloudApi::ViewCategory(const wchar_t* text, int32_t limit) {
  return Module().view.ViewCategory(text ? text : L"", limit);
}
int32_t CCloudApi::ViewBrowserFolder(const wchar_t* folder, int32_t limit) {
  return Module().view.ViewBrowserFolder(folder, limit);
}

int32_t CCloudApi::GetFileInfo(const wchar_t* path, FileItemRecord* out) {
  // Refused before the cache is asked, with the output record left untouched; this also covers a
  // path that begins with one of two particular characters.
  if (!path || !out || !*path || path[0] == 0x4E91 || path[0] == 0x8D44) return 0;
  ApiModule& m = Module();
  const bool ok = m.cache.GetFileInfoProgress(path, *out);
  // Tested first because the arguments below cost a path conversion and a time conversion, which
  // would otherwise be spent on every call even with this category off.
  if (engine::IsLogCategoryOn(kLogUi))
    engine::WriteSyncLog(kLogUi,
                         L"[UI] GetFileInfo() %s, stat=%s, size=%I64d, speed=%d, \t\t\t\t\t\t\t\tPro=%d, dir=%d ,mtime=%s, "
                         L"sub_dir=%d, sub_file=%d\r\n",
                         m.CloudPath(path), ItemStateName(out->state), out->size, out->speed, out->progress,
                         static_cast<int>(out->isFolder), FileTimeToText(out->modified, true), out->subFolderCount,
                         out->subFileCount);
  return ok;
}

FileItemRecord* CCloudApi::GetPathInfo(const wchar_t* path, int32_t recursion, uint32_t* count) {
  // Set to 0 first, so that an early return leaves the client a defined count.
  if (count) *count = 0;
  if (!path) return nullptr;
  FileItemRecord* result = Module().cache.GetPathInfo(path, recursion != 0, count);
  engine::WriteSyncLog(kLogUi, L"[UI] GetPathInfo() %s, recursion=%d, size=%d\r\n", std::wstring(path), recursion,
                       static_cast<int>(count ? *count : 0));
  return result;
}

PathInfoEntry* CCloudApi::GetPathInfoList(const wchar_t* path, int32_t recursion, uint32_t* count) {
  if (count) *count = 0;
  if (!path) return nullptr;
  PathInfoEntry* result = Module().cache.GetPathInfoList(path, recursion != 0, count);
  engine::WriteSyncLog(kLogUi, L"[UI] GetPathInfo() %s, recursion=%d, size=%d\r\n", std::wstring(path), recursion,
                       static_cast<int>(count ? *count : 0));
  return result;
}

// For the PathInfoEntry blocks of GetPathInfoList, which go back through the cache's own routine.
// FreeBuffer calls std::free, so it fits only memory from the malloc family.
void CCloudApi::FreePathInfoList(PathInfoEntry* block) { FreeCacheBuffer(block); }
void CCloudApi::FreeBuffer(void* pointer) { std::free(pointer); }

// Writes and does not read: the low 8 bits of the flag are stored as the item's share flag, so 256
// would count as 0. The result is 1 whether or not the cache knows the path.
int32_t CCloudApi::GetCacheItem(const wchar_t* path, int32_t flag) {
  Module().cache.SetShareFlag(Text(path), static_cast<uint8_t>(flag));
  return 1;
}

int32_t CCloudApi::GetTransferItem(const wchar_t* id, FileItemRecord* out) {
  if (!id || !out) return 0;
  return Module().cache.FindById(id, *out);
}

// ---- thumbnails ----

void CCloudApi::ThumbSetSize(const wchar_t* size) {
  Module().thumbs.SetSize(Text(size));
  // The context keeps its own copy of the enabled state, which must follow each change of size.
  Module().ctx.thumbEnabled = Module().thumbs.Enabled() ? 1 : 0;
}

int32_t CCloudApi::IsThumbType(const wchar_t* path) { return path && IsThumbTypePath(path); }
int32_t CCloudApi::IsImageType(const wchar_t* path) { return path && IsImageTypePath(path); }

int32_t CCloudApi::PullThumbs(const wchar_t* paths) {
  Module().thumbs.PullThumbs(paths);
  return 1;
}

int32_t CCloudApi::RequestThumb(const ThumbRequestRecord* records, int32_t count) {
  Module().thumbs.RequestThumbs(records, count);
  return 1;
}

// ---- file operations and transfers ----

int32_t CCloudApi::RestartSync() {
  UserRequest(kRequestStopSync);
  UserRequest(kRequestLogin);
  return 1;
}

void CCloudApi::CleanCache() {
  UserRequest(kRequestCacheClean);
  Module().thumbs.CleanThumbs();
}

// An empty output asks for the file in its place in the sync folder; otherwise the output names
// where it should go. 1 means that the request was queued or that the file is already there.
int32_t CCloudApi::DownloadFile(const wchar_t* cloudPath, const wchar_t* output) {
  if (EngineStopped()) return 0;
  ApiModule& m = Module();
  const std::wstring source = LocalForm(cloudPath);
  const std::wstring out = Text(output);
  if (source.empty()) return 0;
  if (!out.empty()) engine::WriteSyncLog(0, L"[download] to_out %s -> %s\r\n", source, out);
  else engine::WriteSyncLog(0, L"[download] to_cache %s\r\n", source);
  if (out.empty()) {
    FileItemRecord record;
    // All three must hold to answer without a download. An item recorded as synced whose file is
    // gone from the disk fails the last test and is queued.
    if (m.cache.GetItem(source, record) && record.state == kItemSynced && engine::PathExists(source)) {
      m.view.PostItemChange(record, 0);
      return 1;
    }
  }
  // Queued before the engine is woken. With the order reversed, the engine could take its step and
  // find nothing, and the request would wait for a later one.
  m.downloads.Push({source, out});
  m.PostEngine(WM_TIMER_MSG);
  return 1;
}

void CCloudApi::CancelDownload(const wchar_t* path, int32_t) {
  engine::WriteSyncLog(0, L"[UI] download cancel %s\r\n", Text(path));
  const std::wstring local = LocalForm(path);
  if (local.empty()) return;
  Module().downloadCancels.Push(local);
  Module().PostEngine(WM_TIMER_MSG);
}

// Returns 0 when done, 2 for a refused path or a failed delete, and 5 when the engine is stopped.
// An item without a local file is no error: the change event is still queued, so cloud-only items
// can be removed too.
int32_t CCloudApi::RemoveItem(const wchar_t* path, int32_t) {
  if (EngineStopped()) return 5;
  const std::wstring local = LocalForm(path);
  // The root is refused, since deleting it would take the whole sync folder.
  if (local.empty() || PathsEqual(local, Module().ctx.syncPath)) return 2;
  if (engine::PathExists(local) && !engine::DeletePath(local)) return 2;
  // The file is already gone here, so this only ends uploads that target the same path. It runs
  // before the delete event is queued.
  CancelOutUpload(local.c_str());
  FeedChangeEvent(Module().changes, local, kChangeDelete);
  return 0;
}

int32_t CCloudApi::RenameFile(const wchar_t* oldPath, const wchar_t* newPath) {
  if (EngineStopped()) return 5;
  ApiModule& m = Module();
  std::wstring from = LocalForm(oldPath), to = LocalForm(newPath);
  if (from.empty() || to.empty()) return 2;
  // "a.txt" to "A.txt" has equal length and matches at position 0. The check for a taken name,
  // which answers 1, is skipped then, because the lookup could find the item itself.
  const bool caseOnly = from.size() == to.size() && FindNoCase(from.c_str(), to.c_str()) == 0;
  FileItemRecord taken;
  if (!caseOnly && m.cache.GetItem(to, taken)) return 1;
  while (from.size() > 1 && from.back() == L'/') from.pop_back();
  while (to.size() > 1 && to.back() == L'/') to.pop_back();
  if (engine::PathExists(from)) {
    engine::SetPathAttributes(from, FILE_ATTRIBUTE_NORMAL);
    if (!engine::MovePath(from, to)) return 2;
  }
  // The new path comes first and the old one last; swapped, the engine would see the rename the
  // wrong way round. An item without a local file reaches this line too and is renamed by the
  // event alone.
  FeedChangeEvent(m.changes, to, kChangeRename, from);
  return 0;
}

int32_t CCloudApi::MoveItem(const wchar_t* source, const wchar_t* destinationFolder) {
  if (EngineStopped()) return 5;
  ApiModule& m = Module();
  const std::wstring from = LocalForm(source), folder = LocalForm(destinationFolder);
  if (from.empty() || folder.empty()) return 2;
  // The sync root is accepted without a lookup. Any other destination must be a folder that the
  // cache knows, or the answer is 3.
  if (!PathsEqual(folder, m.ctx.syncPath)) {
    FileItemRecord target;
    if (!m.cache.GetItem(folder, target) || !target.isFolder) return 3;
  }
  FileItemRecord item;
  // The local file is deleted below and not moved, so only synced items and those not downloaded
  // qualify. One in another state, such as uploading, is refused with 2.
  if (!m.cache.GetItem(from, item) || (item.state != kItemSynced && item.state != kItemNotDown)) return 2;
  if (engine::PathExists(from) && !engine::DeletePath(from)) return 2;
  // Moving "/s/Sync/a/x.txt" to "/s/Sync/b" is queued as a rename to "/s/Sync/b/x.txt".
  FeedChangeEvent(m.changes, util::JoinPath(folder, GetFileName(from)), kChangeRename, from);
  return 0;
}

int32_t CCloudApi::CopyItem(const wchar_t* source, const wchar_t* destination) {
  ApiModule& m = Module();
  const std::wstring from = LocalForm(source), to = LocalForm(destination);
  if (from.empty() || to.empty()) return 2;
  // A file already at the destination is deleted before the service is asked, so it stays gone
  // even if the copy fails later.
  if (engine::PathExists(to) && !engine::DeletePath(to)) return 2;
  if (!m.engine) return 0;
  // The reply (callback 2001) is handled by the engine's change replies.
  FileItemRecord item;
  // An item that the cache does not know is sent as a file, not as a folder.
  const bool folder = m.cache.GetItem(from, item) && item.isFolder;
  ReqCopy(m.engine->Commands(), CloudForm(from), CloudForm(to), folder);
  return 0;
}

int32_t CCloudApi::UploadOutside(const wchar_t* target, const wchar_t* source) {
  ApiModule& m = Module();
  const std::wstring local = LocalForm(target);
  if (local.empty() || !m.parts) return 1;
  const std::wstring src = Text(source);
  // Records which outside file the target came from; AddCopyCache looks such records up later. The
  // target must resolve to a local path, or nothing is recorded or uploaded, though the result is
  // still 1.
  m.parts->Copies()->Add(local, src);
  m.parts->UploadOutside(src, local, CloudForm(local));
  return 1;
}

// Also deletes the local file at the target path, so it must not be used where only the transfer
// should end. If that delete fails, the uploads are left running and the answer is 2.
int32_t CCloudApi::CancelOutUpload(const wchar_t* path) {
  ApiModule& m = Module();
  const std::wstring local = LocalForm(path);
  if (local.empty()) return 2;
  if (engine::PathExists(local) && !engine::DeletePath(local)) return 2;
  if (m.parts) m.parts->CancelOutUploads(CloudForm(local));
  return 0;
}

int32_t CCloudApi::CancelAllOutUploads() {
  ApiModule& m = Module();
  // With status 4 the uploads are cancelled in this call, the cloud root "/" standing for all of
  // them. In any other state the engine gets a message and does it in its own turn.
  if (m.PublicStatus() == 4) {
    if (m.parts) m.parts->CancelOutUploads(L"/");
  } else {
    m.PostEngine(SYNCMSG_CANCEL_OUT_UPLOADS);
  }
  return 0;
}

int32_t CCloudApi::AddCopyCache(const wchar_t* path, FileItemRecord* out) {
  ApiModule& m = Module();
  FileItemRecord record;
  if (!path || !out || !m.cache.GetItem(path, record)) return 0;
  // A record counts only if path, both times and size agree, so a file changed since then is not
  // taken for the copy. The output is written only on such a match.
  const std::wstring local = m.parts->Copies()->Find(path, FileTimeToUnix(record.modified),
                                                     FileTimeToUnix(record.created), static_cast<uint64_t>(record.size));
  if (local.empty()) return 0;
  CopyText(record.localPath, local);
  *out = record;
  return 0;
}

int32_t CCloudApi::PostPath(uint32_t id, const wchar_t* path) {
  // PostEngine drops its message without an engine, and the string allocated below would then have
  // no owner.
  if (!path || !Module().engine) return 0;
  // The engine takes the heap string and frees it after handling.
  Module().PostEngine(id, 0, reinterpret_cast<uintptr_t>(new std::wstring(path)));
  return 1;
}

// The pointer is lent, not given: the object belongs to the parts and ends with them in Shutdown.
// The same holds for GetSafeBox.
IGroupManagerNew* CCloudApi::GetGroupManager() {
  ApiModule& m = Module();
  return m.parts ? &m.parts->Groups() : nullptr;
}

ISafeBox* CCloudApi::GetSafeBox() {
  ApiModule& m = Module();
  return m.parts ? &m.parts->SafeBox() : nullptr;
}

// The engine finds a running transfer by its local file; the client names it by its cloud
// path ("/docs/a.txt", or the task list's "\docs\a.txt") or by its local path.
int32_t CCloudApi::PostTaskPath(uint32_t id, const wchar_t* path) {
  if (!path) return 0;
  const std::wstring local = LocalForm(path);
  return local.empty() ? 0 : PostPath(id, local.c_str());
}
int32_t CCloudApi::PrioritizeTask(const wchar_t* path) { return PostTaskPath(SYNCMSG_FAST_UPLOAD, path); }
int32_t CCloudApi::PauseTask(const wchar_t* path) { return PostTaskPath(SYNCMSG_PAUSE_TASK, path); }
int32_t CCloudApi::ResumeTask(const wchar_t* path) { return PostTaskPath(SYNCMSG_RESUME_TASK, path); }
// The folder is posted as the client wrote it, without the conversion to a local path that the
// task calls above make.
int32_t CCloudApi::FindDuplicateFiles(const wchar_t* folder) { return PostPath(SYNCMSG_FIND_DUPLICATES, folder); }
void CCloudApi::FindDuplicateFilesAgain(const wchar_t* folder) { PostPath(SYNCMSG_FIND_DUPLICATES_AGAIN, folder); }
void CCloudApi::StopFindDuplicate() {
  // Called on the parts directly and not posted, so the stop does not wait in the engine's message
  // queue.
  if (Module().parts) Module().parts->Duplicates().Stop();
}

// The engine zeroes the figures, empties the finished list, deletes history.dat and sends
// callback 402.
void CCloudApi::ClearFinishCount() { Module().PostEngine(SYNCMSG_FINISH_COUNT); }

int32_t CCloudApi::GetTaskList(int32_t kind, TaskListRecord* out) {
  if (!out) return 1;
  const uint32_t start = GetTickCount();
  ApiModule& m = Module();
  SnapshotTaskList(m.lists, m.counters, kind, *out);
  // The count is read only for kinds 0 and 1; for other kinds the log shows 0 items.
  engine::WriteSyncLog(kLogUi, L"[UI] GetTaskList() %d, cost %d ms, items=%d\r\n", kind,
                       static_cast<int>(GetTickCount() - start), (kind == 0 || kind == 1) ? out->count : 0);
  return 1;
}

int32_t CCloudApi::AddStatCount(int32_t id) {
  // The test for a positive number comes before the cast, which would turn -1 into 4294967295.
  if (Module().engine && id > 0) Module().engine->Commands().UsageCounters().AddUsageCount(static_cast<uint32_t>(id));
  return 1;
}

// The client's text is an argument and not the format, so a percent sign in it is written as it
// stands.
void CCloudApi::WriteLog(int32_t level, const wchar_t* text) { engine::WriteSyncLog(level, L"%s", Text(text)); }

// Forgets the last sign-in in any case. With mode 0 or no user it ends there; other modes go on to
// delete the user's sync folder, database and suggestions, and mode 2 removes the whole user
// directory as well.
void CCloudApi::ClearUserData(const wchar_t* user, int32_t, int32_t mode) {
  ApiModule& m = Module();
  for (const wchar_t* key : {L"lastqid", L"lastpwd", L"lasttype"})
    WritePrivateProfileStringW(L"global", key, L"", m.ctx.globalFile.c_str());
  const std::wstring name = Text(user);
  if (name.empty() || mode == 0) return;
  UserRequest(kRequestStopSync);
  engine::WriteSyncLog(0, L"[CleanPrivate] begin...\r\n");
  m.thumbs.Stop();
  m.thumbs.CleanThumbs();
  // The limit 0 means no limit, so the call blocks until the engine reports one of these states.
  // The deletes below must not start while a run may still use the files.
  PollUntil([&] { const uint32_t s = m.PublicStatus(); return s == 6 || s == 2; }, 0);
  const std::wstring userDir = m.ctx.GetUserDir(name);
  const std::wstring userFile = util::JoinPath(userDir, L"config.ini");
  wchar_t syncPath[8192] = {};
  // Read from the named user's own config.ini, since that user need not be the one now set in the
  // context. With no path stored, no folder is deleted.
  GetPrivateProfileStringW(L"user", L"syncpath", L"", syncPath, 8192, userFile.c_str());
  if (syncPath[0]) {
    const bool ok = engine::DeletePath(syncPath);
    engine::WriteSyncLog(0, L"[ClearUserData] cache del ok:%d, %s\r\n", ok ? 1 : 0, std::wstring(syncPath));
  }
  // The journal is closed and the figures reset before the user's files go, so the engine holds
  // nothing open while they are deleted.
  if (m.engine) m.engine->CloseJournal();
  if (m.parts) m.parts->ResetFinishStats();
  m.client.Notify(CLOUDMSG_FINISH_COUNT, 0, nullptr);
  engine::WriteSyncLog(0, L"[ClearUserData] db del ok:%d\r\n",
                       engine::DeletePath(util::JoinPath(userDir, L"filecache.db")) ? 1 : 0);
  engine::WriteSyncLog(0, L"[ClearUserData] suggest del ok:%d\r\n",
                       engine::DeletePath(util::JoinPath(userDir, L"suggest.ini")) ? 1 : 0);
  if (mode == 2) {
    if (m.parts) {
      // The parts let go of their files in this directory before it is deleted; a later save, such
      // as the one at logout, could otherwise bring a file back.
      m.parts->Paths().LeaveRememberedDownloads(util::JoinPath(userDir, L"down.dat"));
      m.parts->OutUploads().Leave(util::JoinPath(userDir, L"out.dat"));
      m.parts->Copies()->Leave(util::JoinPath(userDir, L"cpsrc.dat"));
    }
    engine::WriteSyncLog(0, L"[ClearUserData] user ini dir :%d\r\n", engine::DeletePath(userDir) ? 1 : 0);
  }
  engine::WriteSyncLog(0, L"[CleanPrivate] end.\r\n");
}

// ---- shares ----

namespace {

// Items in other states, such as uploading, are refused, because a link needs content that the
// service already has.
bool Sharable(uint32_t state) {
  return state == kItemSynced || state == kItemDownloading || state == kItemWaitDown || state == kItemNotDown;
}

uint32_t SendService(int command, engine::CSignRequest& params, const std::string& body = std::string()) {
  ApiModule& m = Module();
  // 0 is also what CreateShare reads as failure, so a missing engine and a refused command look
  // the same to it.
  if (!m.engine) return 0;
  return m.engine->Commands().SendCommand(command, kHostApi, params, L"", static_cast<uint32_t>(body.size()),
                                          body.empty() ? nullptr : reinterpret_cast<const unsigned char*>(body.data()),
                                          L"");
}

// Atomic, so calls from different threads get different numbers. The first share carries 1.
std::atomic<uint32_t> g_shareContext{0};

// The service answers the link commands only for a signed-in caller: each carries the Q and
// T values of the login text.
void AddLoginQT(engine::CSignRequest& params) {
  std::string q, t;
  util::FindQTFromPwd(win::WideToUtf8(Module().ctx.loginText), q, t);
  params.AddParam("q", q.c_str());
  params.AddParam("t", t.c_str());
}

}  // namespace

int32_t CCloudApi::CreateShare(const wchar_t* const* paths, int32_t count) {
  ApiModule& m = Module();
  if (!paths || count <= 0) return 0;
  // The service takes the cloud paths as one encoded list, separated by '|'.
  std::wstring list;
  for (int32_t i = 0; i < count; ++i) {
    FileItemRecord record;
    const std::wstring local = LocalForm(paths[i]);
    // All or nothing: a single path that is refused, unknown or in the wrong state ends the call
    // before anything is sent.
    if (local.empty() || !m.cache.GetItem(local, record) || !Sharable(record.state)) return 0;
    list += (list.empty() ? L"" : L"|") + CloudForm(local);
  }
  engine::CSignRequest params;
  params.AddParamUInt("client_context", ++g_shareContext);
  AddLoginQT(params);
  engine::WriteSyncLog(0, L"[req] Share Create %d items\r\n", count);
  // The joined list, for example "/docs/a.txt|/b.txt", is encoded as a whole and travels as the
  // body. A result of 1 says that the command was sent, not that a link exists.
  return SendService(kCmdShareCreate, params, engine::UrlEncodeKeepSlash(list)) != 0;
}

int32_t CCloudApi::CancelShare(const wchar_t* shortUrl) {
  engine::CSignRequest params;
  params.AddParamW(L"shorturl", Text(shortUrl));
  AddLoginQT(params);
  engine::WriteSyncLog(0, L"[req] Share cancel %s\r\n", Text(shortUrl));
  SendService(kCmdShareCancelLink, params);
  return 1;
}

void CCloudApi::CancelShareByPath(const wchar_t* path) {
  const std::wstring local = LocalForm(path);
  FileItemRecord record;
  // Cancelling by path needs an item that the cache knows; otherwise nothing is sent and the
  // client is not told. CancelShare goes by the link and has no such condition.
  if (local.empty() || !Module().cache.GetItem(local, record)) return;
  engine::CSignRequest params;
  params.AddParamW(L"path", CloudForm(local));
  AddLoginQT(params);
  engine::WriteSyncLog(0, L"[req] Share cancel %s\r\n", CloudForm(local));
  SendService(kCmdShareCancelNode, params);
}

int32_t CCloudApi::SetSharePassword(const wchar_t* shortUrl, int32_t enable) {
  engine::CSignRequest params;
  params.AddParamW(L"shorturl", Text(shortUrl));
  params.AddParam("ispassword", enable ? "1" : "0");
  AddLoginQT(params);
  engine::WriteSyncLog(0, L"[req] Share password(%d) %s\r\n", enable, Text(shortUrl));
  SendService(kCmdSharePassword, params);
  return 1;
}

void CCloudApi::SendShareLink(const wchar_t* url, const wchar_t* notes, const wchar_t* const* recipients,
                              int32_t count) {
  std::string list;
  // A null array gives an empty list whatever the count says. Two recipients "a" and "b" become
  // "a|b" in UTF-8, sent as the body, while the link and the notes go as parameters.
  for (int32_t i = 0; recipients && i < count; ++i)
    list += (list.empty() ? "" : "|") + win::WideToUtf8(Text(recipients[i]));
  engine::CSignRequest params;
  params.AddParamW(L"shorturl", Text(url));
  params.AddParamW(L"notes", Text(notes));
  AddLoginQT(params);
  engine::WriteSyncLog(0, L"[req] Send Link url=%s  %d items\r\n", Text(url), count);
  SendService(kCmdShareSendLink, params, list);
}

void CCloudApi::GetShareList() {
  engine::CSignRequest params;
  AddLoginQT(params);
  engine::WriteSyncLog(0, L"[req] getShareListByQid \r\n");
  SendService(kCmdShareList, params);
}

// ---- folder monitor events ----

void CCloudApi::OnFileAdded(DWORD, const CString& path) {
  const std::wstring p(static_cast<const wchar_t*>(path));
  // The monitor's callbacks only filter and queue; the engine takes the event from the queue
  // later.
  if (!IsIgnoredPath(p)) FeedChangeEvent(Module().changes, p, kChangeAdd);
}

void CCloudApi::OnFileModified(DWORD, const CString& path) {
  const std::wstring p(static_cast<const wchar_t*>(path));
  if (!IsIgnoredPath(p)) FeedChangeEvent(Module().changes, p, kChangeMod);
}

void CCloudApi::OnFileRenamed(DWORD, const CString& oldPath, const CString& newPath) {
  const std::wstring to(static_cast<const wchar_t*>(newPath));
  // The new name decides. A file renamed from an ignored name to an ordinary one is therefore
  // reported, with the old name alongside.
  if (!IsIgnoredPath(to)) FeedChangeEvent(Module().changes, to, kChangeRename, static_cast<const wchar_t*>(oldPath));
}

void CCloudApi::OnFileRemoved(DWORD, const CString& path) {
  const std::wstring p(static_cast<const wchar_t*>(path));
  // Reported as not found and not as kChangeDelete, which RemoveItem uses, so the engine can tell
  // a file that vanished from the disk from one removed through the interface.
  if (!IsIgnoredPath(p)) FeedChangeEvent(Module().changes, p, kChangeNotFound);
}

void CCloudApi::OnWatchError(DWORD, DWORD error, const CString&) {
  // Only logged: monitoring is not started again here. The next SetDiskRoot does that.
  engine::WriteSyncLog(0, L"[FILEMON] ERROR. This directory has become unwatched. ReadDirectoryChanges Failed: %d\r\n",
                       static_cast<int>(error));
}

}  // namespace skyapi

// ---- exports ----

extern "C" __attribute__((visibility("default"))) skyapi::ZEroze* CloudApiInit(const wchar_t* callerKind) {
  // A C++ exception must not leave a C entry point, so a failed construction is reported as null.
  // A null caller kind counts as empty.
  try {
    return new skyapi::CCloudApi(callerKind ? callerKind : L"");
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) int CloudApiUninit(skyapi::ZEroze* api) {
  if (!api) return 1;
  // The pointer must come from CloudApiInit, since it is cast to the class created there. The
  // destructor stops the workers, so this returns only when they have ended, and the pointer is
  // invalid afterwards.
  delete static_cast<skyapi::CCloudApi*>(api);
  return 1;
}
