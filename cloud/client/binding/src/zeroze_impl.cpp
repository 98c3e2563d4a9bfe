// The binding's session: loading skyapi, Init, StartSession, ClearUserData, Stop, the
// status-driven session flags, the status and root accessors and the thin forwarders.
#include "binding/zeroze_impl.h"

#include <cstring>

#include "binding/virtual_paths.h"
#include "commands/cloud_api_link.h"
#include "foundation/file_util.h"
#include "foundation/install_info.h"
#include "foundation/path_util.h"
#include "public/public_dll.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/module.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/user.h"

namespace desk {

namespace {

// A start or end of session is answered by the engine within this time; a second start
// before it is refused.
constexpr DWORD kStartGuardMs = 10001;
// The space the client reports as free when the engine gives no free field (36 GiB).
constexpr uint32_t kDataDirChars = 1023;

// The server's error codes and their texts, in the order of insertion.
const std::pair<int32_t, const wchar_t*> kErrorTexts[] = {
    {0, L""},
    {-1, L"未知错误"},
    {300, L"服务端维护信息，请稍后重试"},
    {1001, L"缺少参数，或者参数不对"},
    {1004, L"sig参数无效，验证失败"},
    {1005, L"缺少sig参数"},
    {1006, L"缺少了v这个版本号参数"},
    {1007, L"客户端版本太低，需强制升级才能使用"},
    {1013, L"文件名无效"},
    {1016, L"文件上传的信息校验错误"},
    {1200, L"用户请求太频繁，拒绝服务"},
    {2001, L"没找到用户的路由信息"},
    {2003, L"用户的数据库信息无效"},
    {2004, L"用户的qid不存在"},
    {2006, L"用户无效"},
    {2007, L"用户空间不足"},
    {2008, L"用户的cookie无效"},
    {2009, L"用户添加失败"},
    {2086, L"用户未在边缘机房查询到机房信息"},
    {2014, L"用户还没有激活，需要邀请"},
    {2015, L"用户已经激活，不需要再次激活"},
    {2021, L"用户qid无效（非数字)"},
    {2027, L"同一IP激活用户过多"},
    {3001, L"当前节点不存在"},
    {3002, L"节点添加失败"},
    {3003, L"用户根节点不存在"},
    {3004, L"当前节点的父节点不存在"},
    {3005, L"相同的节点已经存在了"},
    {3006, L"相同的文件已经存在了"},
    {3007, L"节点不存在"},
    {3008, L"源节点不存在"},
    {3009, L"目标节点不存在"},
    {3010, L"目标节点正在被使用"},
    {3011, L"用户的当前节点已经删除了"},
    {3021, L"文件路径太长，超过长度限制"},
    {3022, L"节点名字包含非法的字符"},
    {3023, L"节点名字无效"},
    {3024, L"块信息过大"},
    {3025, L"目标节点无效"},
    {3026, L"文件的fsize错误"},
    {3027, L"文件太大"},
    {3034, L"存在同名文件，但内容不同"},
    {3035, L"存在同名文件，内容也相同"},
    {3107, L"目标不是一个文件"},
    {3109, L"节点超过最大限制"},
    {4001, L"cass里面没有数据"},
    {4005, L"申请任务失败"},
    {4009, L"当前任务已经存在"},
    {4010, L"cass里面没有文件的meta信息"},
    {4011, L"cass里面没有block信息"},
    {4012, L"当前任务没有block信息"},
    {4013, L"block的内容错误"},
    {4014, L"更新meta信息错误"},
    {4015, L"任务不存在"},
    {4016, L"任务信息不匹配"},
    {4017, L"compare info的结构不正确"},
    {4018, L"compare info的信息无效"},
    {4019, L"block信息添加失败"},
    {4020, L"upload的信息和block表的信息不匹配"},
    {4021, L"块缺失"},
    {4022, L"块需要上传"},
    {4024, L"block的sign信息不对"},
    {4025, L"块已经存在"},
    {4030, L"用户锁住，请稍后重试"},
    {4400, L"cass没找到信息"},
    {4401, L"cass连不上"},
    {4402, L"cass无效请求"},
    {4403, L"连接超时，cass"},
    {4404, L"cass内部错误"},
    {4405, L"cass错误"},
    {5000, L"idgen错误"},
    {5001, L"用户根已经存在"},
    {9998, L"客户端跳转到网页版时，ip发生变化"},
    {9999, L"服务端不可用,请稍后重试"},
};

// The engine's callback has no result; the binding's has one (0 for a null context).
void EngineCallback(void* context, uint32_t code, uint32_t size, const void* data) {
  ZErozeimpl::OnCloudEvent(context, code, size, data);
}

// A user name names a folder of its own below the data root ("Cache/<user>"), so it must be
// one path component: a name that climbs out ("..") or reaches into another folder would
// put the mirror, or a recursive delete, somewhere else.
bool IsFolderName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos &&
         name.find(L'\0') == std::wstring::npos;
}

std::wstring FromBuffer(const wchar_t* buffer, size_t chars) { return std::wstring(buffer, wcsnlen(buffer, chars)); }

// A text setting of the engine (per user or global); the default without an engine.
using TextSetting = void (skyapi::ZErozeBase::*)(const wchar_t*, wchar_t*, uint32_t, const wchar_t*);
std::wstring ReadSetting(ZEroze* api, TextSetting read, const std::wstring& key, const std::wstring& def) {
  if (!api) return def;
  std::vector<wchar_t> buffer(2048, 0);
  (api->*read)(key.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()), def.c_str());
  return FromBuffer(buffer.data(), buffer.size());
}

}  // namespace

// ---- the library binding ----

ZEroze* CCloudApiLoader::Load(const std::wstring& path, const wchar_t* kind) {
  if (module) return api;
  // The verified loader ends the process on a damaged module; an untrusted one is simply
  // not bound here, like a missing one.
  if (!pub::IsModuleTrusted(path.c_str())) return nullptr;
  module = pub::LoadVerifiedLibrary(path.c_str());
  if (!module) return nullptr;
  init = reinterpret_cast<ZEroze* (*)(const wchar_t*)>(GetProcAddress(module, "CloudApiInit"));
  uninit = reinterpret_cast<int (*)(ZEroze*)>(GetProcAddress(module, "CloudApiUninit"));
  if (init) api = init(kind);
  return api;
}

int CCloudApiLoader::Unload() {
  if (uninit && api) uninit(api);
  if (module) {
    init = nullptr;
    uninit = nullptr;
    api = nullptr;
    FreeLibrary(module);
    module = nullptr;
  }
  return 1;
}

// ---- construction ----

ZErozeimpl::ZErozeimpl(IBindingHost* host) : host_(host ? host : &defaultHost_) {
  ResetMembers();
  walkEnded_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ZErozeimpl::~ZErozeimpl() {
  Stop();
  if (walkEnded_) CloseHandle(walkEnded_);
}

void ZErozeimpl::Log(const std::wstring& tag, const std::wstring& line) { host_->WriteLog(tag, line); }

void ZErozeimpl::BuildTables() {
  reservedNames_.clear();
  for (int i = 1; i <= 9; ++i) reservedNames_.push_back(L"com" + std::to_wstring(i));
  {
    std::lock_guard<std::mutex> hold(extLock_);
    for (int index = 0; index < 4; ++index) {
      const std::wstring list = CategoryExtFilter(index);
      size_t start = 0;
      while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        const std::wstring piece = list.substr(start, end - start);
        // Lower-cased with its blanks: "*.ogg " keeps its trailing blank.
        if (!piece.empty()) extensionMap_[LowerCasePath(piece)] = index;
        start = end + 1;
      }
    }
  }
  std::lock_guard<std::mutex> hold(errorLock_);
  for (const auto& [code, text] : kErrorTexts) errorTexts_[code] = text;
}

bool ZErozeimpl::StartWorker() {
  messageEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  downloadsDrained_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  updateDone_ = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  worker_ = CreateThread(nullptr, 0, &ZErozeimpl::WorkerMain, this, CREATE_SUSPENDED, nullptr);
  if (!worker_) return false;
  ResumeThread(worker_);
  return true;
}

bool ZErozeimpl::Init(const std::wstring& libraryPath, const std::wstring& dataRoot) {
  BuildTables();
  if (!engine_.load()) {
    const std::wstring path = libraryPath.empty() ? JoinPath(win::ProgramDir(), L"skyapi.so") : libraryPath;
    if (PathFileExistsW(path.c_str())) {
      ZEroze* api = loader_.Load(path, L"UI");
      ownsLibrary_ = loader_.module != nullptr;
      engine_.store(api);
      wchar_t line[64];
      swprintf(line, 64, L"load skyapi.dll=0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(api)));
      Log(L"must", line);
      if (api && host_->IsPartnerDesktop()) {
        api->SetGlobalString(L"VexaDesktopPrivacy", L"1");
        api->SetGlobalString(L"pid", host_->PartnerId().c_str());
      }
    }
  }
  return InitWith(engine_.load(), dataRoot);
}

bool ZErozeimpl::InitWith(ZEroze* engine, const std::wstring& dataRoot) {
  if (reservedNames_.empty()) BuildTables();
  engine_.store(engine);
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    dataRoot_ = dataRoot;
  }
  {
    std::lock_guard<std::mutex> hold(abortLock_);
    abortUpdates_ = 0;
  }
  if (!worker_) StartWorker();
  stopped_.store(0);
  // skydesk's own commands (the group API among them) make their tasks through the engine.
  if (engine) skydesk::LinkCloudApi(std::make_unique<skydesk::CloudApiLinkOf<ZEroze>>(engine));
  return engine != nullptr;
}

void ZErozeimpl::RunSecuritySuite() {
  // The security suite is called once per process after the first session start; a
  // failed load is tried again at the next start.
  static std::mutex lock;
  static int (*do505)(int, int) = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  if (do505) return;
  const std::wstring path = JoinPath(win::ProgramDir(), L"Gardel.so");
  if (!PathFileExistsW(path.c_str()) || !pub::IsModuleTrusted(path.c_str())) return;
  HMODULE module = pub::LoadVerifiedLibrary(path.c_str());
  if (!module) return;
  do505 = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, "do505"));
  if (do505) do505(10006, 1);
}

int ZErozeimpl::StartSession(const std::wstring& user, const std::wstring& password) {
  ZEroze* api = engine_.load();
  if (signedIn_.load() || !api) return 0;
  if (!IsFolderName(user)) {
    Log(L"must", L"StartSession refused: the user name is no folder name");
    return 0;
  }
  if (loggingIn_.load() && GetTickCount() - lastStartTick_.load() < kStartGuardMs) return 0;
  sessionWanted_.store(1);
  sessionStarted_.store(1);
  loggingIn_.store(1);
  lastStartTick_.store(GetTickCount());
  user_ = user;
  password_ = password;
  std::wstring dataRoot = GetDataRoot();
  if (dataRoot.empty()) {
    wchar_t buffer[kDataDirChars + 1] = {};
    if (api->GetUserDataDir(buffer, kDataDirChars)) dataRoot = FromBuffer(buffer, kDataDirChars);
  }
  const std::wstring diskRoot = JoinPath(JoinPath(dataRoot, L"Cache"), user);
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    dataRoot_ = dataRoot;
    diskRoot_ = diskRoot;
    viewFolder_ = diskRoot;
  }
  api->SetGlobalInt(L"thumb", 1);
  api->SetGlobalInt(L"thumb_pull", 1);
  api->SetCallback(&EngineCallback, this);
  api->SetUser(user.c_str(), 0, password.c_str());
  api->SetDiskRoot(diskRoot.c_str(), L"/");
  sessionJustStarted_.store(1);
  api->Login();
  firstUpdate_.store(1);
  RunSecuritySuite();
  return 1;
}

int ZErozeimpl::ClearUserData() {
  ZEroze* api = engine_.load();
  if (!signedIn_.load() || loggingIn_.load() || !api) return 1;
  {
    std::lock_guard<std::mutex> hold(abortLock_);
    abortUpdates_ = 1;
  }
  // The group managers forget the user's groups, caches and transfers.
  groupLink_.OnSignOut();
  // Every download the client itself asked for is cancelled.
  auto cancelAll = [&](std::vector<std::wstring> paths) {
    for (const std::wstring& path : paths) {
      const std::wstring cloud = ToCloudPath(path);
      if (!cloud.empty()) api->CancelDownload(cloud.c_str(), 0);
    }
  };
  std::vector<std::wstring> paths;
  {
    std::lock_guard<std::mutex> hold(copyMapLock_);
    for (const auto& [path, to] : copyAfterDownload_) paths.push_back(path);
    copyAfterDownload_.clear();
  }
  cancelAll(std::move(paths));
  paths.clear();
  {
    std::lock_guard<std::mutex> hold(downloadSetsLock_);
    paths.assign(requested_.begin(), requested_.end());
    requested_.clear();
  }
  cancelAll(std::move(paths));
  paths.clear();
  {
    std::lock_guard<std::mutex> hold(openMapLock_);
    for (const auto& [path, verb] : openAfterDownload_) paths.push_back(path);
    openAfterDownload_.clear();
  }
  cancelAll(std::move(paths));
  loggingIn_.store(1);
  lastStartTick_.store(GetTickCount());
  api->Logout();
  api->ClearUserData(user_.c_str(), 0, host_->GetClearCache());
  return 1;
}

int ZErozeimpl::Stop() {
  ClearUserData();
  if (stopEvent_) SetEvent(stopEvent_);
  if (worker_) {
    // The worker may be waiting on a window of this thread: keep its messages flowing.
    for (;;) {
      if (WaitForSingleObject(worker_, 100) != WAIT_TIMEOUT) break;
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  host_->ReleaseHttpTasks();
  // The commands' tasks belong to the library: they go before it does.
  if (engine_.load()) skydesk::UnlinkCloudApi();
  // From here on an engine event finds the binding stopped and is dropped. The listings
  // still queued give their arrays back while the library is there to take them.
  stopped_.store(1);
  FreeQueuedMessages();
  if (engine_.load()) {
    if (ownsLibrary_) loader_.Unload();
    ownsLibrary_ = false;
    engine_.store(nullptr);
  }
  for (HANDLE* h : {&stopEvent_, &messageEvent_, &worker_, &updateDone_, &downloadsDrained_}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(thumbMapLock_);
    thumbMap_.clear();
  }
  ResetMembers();
  return 1;
}

void ZErozeimpl::ResetMembers() {
  signedIn_.store(0);
  loggingIn_.store(0);
  sessionJustStarted_.store(0);
  copyingIn_.store(0);
  sessionWanted_.store(1);
  lastChange_.store(0);
  pruneAfterUpdate_.store(0);
  firstUpdate_.store(1);
  lastStartTick_.store(0);
  signInSpace_ = 0;
  mainWindow_.store(nullptr);
  statusChanged_.store(1);
  InterlockedExchange(&downloadTick_, 0);
  {
    std::lock_guard<std::mutex> hold(cacheLock_);
    groupManager_ = nullptr;
    safeBox_ = nullptr;
  }
  std::lock_guard<std::mutex> hold(thumbMapLock_);
  thumbSize_.clear();
}

// ---- status and roots ----

SyncStatusRecord ZErozeimpl::GetSyncStatus(int force) {
  using R = SyncStatusRecord;
  ZEroze* api = engine_.load();
  std::lock_guard<std::mutex> hold(statusLock_);
  if (signedIn_.load() && api && (status_.U64(R::kUsedSpace) == 0 || force == 1)) api->GetSyncStatus(&status_);
  // The used space never exceeds the total.
  if (status_.U64(R::kTotalSpace) < status_.U64(R::kUsedSpace)) status_.PutU64(R::kUsedSpace, status_.U64(R::kTotalSpace));
  return status_;
}

bool ZErozeimpl::IsDownloading() {
  const SyncStatusRecord s = GetSyncStatus(0);
  return s.U32(SyncStatusRecord::kDisplayStatus) == 3 || s.U32(SyncStatusRecord::kDownloadItems) != 0;
}

bool ZErozeimpl::IsUploading() {
  const SyncStatusRecord s = GetSyncStatus(0);
  return s.U32(SyncStatusRecord::kDisplayStatus) == 4 || s.U32(SyncStatusRecord::kUploadItems) != 0;
}

bool ZErozeimpl::IsTransferring() {
  const uint32_t state = GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus);
  return state == 3 || state == 4;
}

uint32_t ZErozeimpl::GetTransferTotals() {
  using R = SyncStatusRecord;
  const R s = GetSyncStatus(0);
  if (s.U32(R::kUploadItems) == 0 && s.U32(R::kDownloadItems) == 0) return 0;
  return s.U32(R::kDownloadSpeed) + s.U32(R::kUploadSpeed);
}

uint64_t ZErozeimpl::GetUsedSpace() { return GetSyncStatus(0).U64(SyncStatusRecord::kUsedSpace); }
uint64_t ZErozeimpl::GetFreeSpace() { return GetSyncStatus(0).U64(SyncStatusRecord::kFreeSpace); }

uint64_t ZErozeimpl::GetDriveFreeSpace() {
  ULARGE_INTEGER free{}, total{}, totalFree{};
  const std::wstring root = GetDiskRoot();
  if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &free, &total, &totalFree)) return 0;
  return free.QuadPart;
}

std::wstring ZErozeimpl::GetDiskRoot() {
  std::lock_guard<std::mutex> hold(statusLock_);
  return diskRoot_;
}
std::wstring ZErozeimpl::GetViewPath() {
  std::lock_guard<std::mutex> hold(statusLock_);
  return viewFolder_;
}
std::wstring ZErozeimpl::GetDataRoot() {
  std::lock_guard<std::mutex> hold(statusLock_);
  return dataRoot_;
}

int ZErozeimpl::ActivateAccount(int wait) {
  ZEroze* api = engine_.load();
  if (!api || !signedIn_.load() || sessionWanted_.load()) return 0;
  api->UserRequest(6);
  sessionStarted_.store(0);
  for (int round = 0; wait == 1 && round < 300 && !sessionWanted_.load(); ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
  return 1;
}

int ZErozeimpl::SetDiskRoot(const std::wstring& path) {
  if (!PathIsDirectoryW(path.c_str())) return 0;
  std::wstring newRoot;
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    dataRoot_ = path;
  }
  ZEroze* api = engine_.load();
  if (!signedIn_.load() || !api) return 1;
  const std::wstring cloudView = ToCloudPath(GetViewPath());
  newRoot = TrimTrailingSlashes(JoinPath(JoinPath(path, L"Cache"), user_));
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    diskRoot_ = newRoot;
    viewFolder_ = TrimTrailingSlashes(JoinPath(newRoot, cloudView));
    if (viewFolder_.empty()) viewFolder_ = newRoot;
  }
  api->SetDiskRoot(newRoot.c_str(), L"/");
  RefreshView(GetViewPath(), 0);
  return 1;
}

void ZErozeimpl::DeleteUserFolders(const std::wstring& user) {
  if (!IsFolderName(user)) return;
  const std::wstring appData = GetAppDataDir(false).GetString();
  DeleteDirectoryTree(CString(JoinPath(appData, user).c_str()));
  DeleteDirectoryTree(CString(JoinPath(JoinPath(appData, L"cache"), user).c_str()));
}

std::wstring ZErozeimpl::GetServerErrorText(int32_t code) {
  std::lock_guard<std::mutex> hold(errorLock_);
  auto it = errorTexts_.find(code);
  return it == errorTexts_.end() ? std::wstring() : it->second;
}

size_t ZErozeimpl::ErrorTextCount() {
  std::lock_guard<std::mutex> hold(errorLock_);
  return errorTexts_.size();
}

std::vector<std::wstring> ZErozeimpl::ReservedNames() { return reservedNames_; }

// The session flags follow the status records of codes 100 and 301 (worker thread).
void ZErozeimpl::OnStatus(uint32_t code, const unsigned char* data, size_t length) {
  using R = SyncStatusRecord;
  if (!data || length < R::kSize) {
    Log(L"netdisk_ui", L"status record of " + std::to_wstring(length) + L" bytes dropped");
    return;
  }
  R record;
  std::memcpy(record.bytes, data, R::kSize);
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    if (record.U32(R::kLevel) != status_.U32(R::kLevel) || record.U64(R::kTotalSpace) != status_.U64(R::kTotalSpace) ||
        record.U64(R::kUsedSpace) != status_.U64(R::kUsedSpace))
      statusChanged_.store(1);
    status_ = record;
  }
  switch (record.U32(R::kDisplayStatus)) {
    case 1:
      sessionWanted_.store(1);
      loggingIn_.store(0);
      signedIn_.store(1);
      signInSpace_ = record.U64(R::kTotalSpace);
      OnEngineReady();
      break;
    case 2: {
      loggingIn_.store(0);
      signedIn_.store(0);
      std::lock_guard<std::mutex> hold(statusLock_);
      status_.Zero();
      break;
    }
    case 5: {
      const LONG stamp = InterlockedCompareExchange(&downloadTick_, 0, 0);  // a read
      if (stamp == 0 || GetTickCount() - static_cast<DWORD>(stamp) > 5000) {
        std::lock_guard<std::mutex> hold(downloadSetsLock_);
        requested_.clear();
        requestedFolders_.clear();
      }
      break;
    }
    case 7: {
      const uint32_t kind = record.U32(R::kErrorKind);
      const HWND main = mainWindow_.load();
      if (kind == 16 && host_->IsLogined() && main && IsWindow(main)) PostMessageW(main, WM_LOGOUT_REQUEST, 0, 0);
      if (kind == 40) {
        sessionWanted_.store(0);
        loggingIn_.store(0);
        signedIn_.store(1);
      }
      break;
    }
    default: break;
  }
  if (code == skyapi::CLOUDMSG_STATUS) {
    std::lock_guard<std::mutex> hold(statusSinkLock_);
    if (statusSink_) statusSink_->OnStatus(record);
  }
  OnTaskProgress(code, record);
  statusChanged_.store(0);
}

// ---- forwarders ----

int ZErozeimpl::SetUserInt(const std::wstring& key, int value) {
  ZEroze* api = engine_.load();
  return api ? api->SetUserInt(key.c_str(), value) : 0;
}
int ZErozeimpl::SetUserString(const std::wstring& key, const std::wstring& text) {
  ZEroze* api = engine_.load();
  return api ? api->SetUserString(key.c_str(), text.c_str()) : 0;
}
int ZErozeimpl::GetUserInt(const std::wstring& key, int def) {
  ZEroze* api = engine_.load();
  return api ? api->GetUserInt(key.c_str(), def) : def;
}
std::wstring ZErozeimpl::GetUserString(const std::wstring& key, const std::wstring& def) {
  return ReadSetting(engine_.load(), &ZEroze::GetUserString, key, def);
}
int ZErozeimpl::SetGlobalInt(const std::wstring& key, int value) {
  ZEroze* api = engine_.load();
  return api ? api->SetGlobalInt(key.c_str(), value) : 0;
}
int ZErozeimpl::SetGlobalString(const std::wstring& key, const std::wstring& text) {
  ZEroze* api = engine_.load();
  return api ? api->SetGlobalString(key.c_str(), text.c_str()) : 0;
}
int ZErozeimpl::GetGlobalInt(const std::wstring& key, int def) {
  ZEroze* api = engine_.load();
  return api ? api->GetGlobalInt(key.c_str(), def) : def;
}
std::wstring ZErozeimpl::GetGlobalString(const std::wstring& key, const std::wstring& def) {
  return ReadSetting(engine_.load(), &ZEroze::GetGlobalString, key, def);
}
int ZErozeimpl::GetLoginJumpUrlBuf(wchar_t* buffer, uint32_t chars, const std::wstring& destination) {
  ZEroze* api = engine_.load();
  return api && buffer ? api->GetLoginJumpUrl(buffer, chars, destination.c_str()) : 0;
}
std::wstring ZErozeimpl::GetLoginJumpUrl(const std::wstring& destination) {
  std::vector<wchar_t> buffer(2048, 0);
  if (!GetLoginJumpUrlBuf(buffer.data(), static_cast<uint32_t>(buffer.size()), destination)) return destination;
  return FromBuffer(buffer.data(), buffer.size());
}

void ZErozeimpl::SetThumbSize(const std::wstring& size) {
  ZEroze* api = engine_.load();
  if (!api) return;
  {
    std::lock_guard<std::mutex> hold(thumbMapLock_);
    if (size != thumbSize_) {
      thumbMap_.clear();
      thumbSize_ = size;
    }
  }
  api->ThumbSetSize(size.c_str());
}

std::wstring ZErozeimpl::GetThumbSize() {
  std::lock_guard<std::mutex> hold(thumbMapLock_);
  return thumbSize_;
}

int ZErozeimpl::DoSign() {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    signInSpace_ = status_.U64(SyncStatusRecord::kTotalSpace);
  }
  return api->DoSign();
}

int ZErozeimpl::RestartSync() {
  ZEroze* api = engine_.load();
  return api ? api->RestartSync() : 0;
}
void ZErozeimpl::StartSync() {
  if (ZEroze* api = engine_.load()) api->UserRequest(2);
}
void ZErozeimpl::StopSync() {
  if (ZEroze* api = engine_.load()) api->UserRequest(3);
}
void ZErozeimpl::RequestRefresh() {
  if (ZEroze* api = engine_.load()) api->UserRequest(4);
}
void ZErozeimpl::ClearFinishCount() {
  if (ZEroze* api = engine_.load()) api->ClearFinishCount();
}
int ZErozeimpl::GetTaskList(int kind, skyapi::TaskListRecord* out) {
  ZEroze* api = engine_.load();
  return api && out ? api->GetTaskList(kind, out) : 0;
}
int ZErozeimpl::FreeBuffer(void* pointer) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  api->FreeBuffer(pointer);
  return 1;
}
int ZErozeimpl::FreePathInfoList(skyapi::PathInfoEntry* array) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  api->FreePathInfoList(array);
  return 1;
}
skyapi::PathInfoEntry* ZErozeimpl::GetPathInfoList(const std::wstring& path, int flags, uint32_t* count) {
  if (count) *count = 0;
  ZEroze* api = engine_.load();
  return api ? api->GetPathInfoList(path.c_str(), flags, count) : nullptr;
}
int ZErozeimpl::GetTransKey(std::string& key, std::string& iv) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  char k[260] = {}, v[260] = {};
  const int r = api->GetTransKey(k, 260, v, 260);
  key.assign(k, strnlen(k, 260));
  iv.assign(v, strnlen(v, 260));
  return r;
}
int ZErozeimpl::SendStat(const std::wstring& text) {
  ZEroze* api = engine_.load();
  if (!api || text.empty()) return 0;
  CString line(text.c_str());
  if (!FillStatUrl(line)) return 0;
  api->SendStat(line.GetString());
  return 0;
}
int ZErozeimpl::AddStatCount(int id) {
  ZEroze* api = engine_.load();
  return api ? api->AddStatCount(id) : 0;
}
int ZErozeimpl::RefreshUserInfo() {
  ZEroze* api = engine_.load();
  return api ? api->RefreshUserInfo() : 0;
}

}  // namespace desk
