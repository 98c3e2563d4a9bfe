// The manager's frame: first-use initialisation, the request frame, the worker and its
// queue, cancel, protocol dumps and the cache folders.
#include "photo/album_cmd_mgr.h"

#include <algorithm>

#include "commands/cloud_api_link.h"
#include "commands/new_login_mgr.h"
#include "commands/protocol_log.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/process_util.h"
#include "photo/protocol_mask.h"
#include "reply_reading.h"
#include "win/error.h"
#include "win/file.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace skydesk {

namespace {

// The progress report runs at most once a second; the queue wait bounds how late it is.
constexpr DWORD kProgressIntervalMs = 1000;
constexpr DWORD kQueueWaitMs = 100;
// Bodies this short hold no reply worth keeping (an empty object, a bare errno).
constexpr uint32_t kMinDumpLength = 10;

struct MethodName {
  int id;
  const wchar_t* name;
};
constexpr MethodName kMethods[] = {
    {1, L"Xiangce.create"}, {2, L"Xiangce.getList"}, {3, L"Xiangce.edit"}, {4, L"Xiangce.getCover"},
    {5, L"Photo.getThumb"}, {6, L"Xiangce.disbanded"}, {7, L"Xiangce.editCover"}, {10, L"Photo.getList"},
    {11, L"Photo.recycle"}, {12, L"Photo.copyPhoto"}, {13, L"Photo.dumpPhotoFromAllPhoto"},
    {14, L"Xiangce.dumpFileFromPanToXiangce"}, {20, L"AllPhoto.dumpFileFromPanToAllPhoto"},
    {21, L"Photo.getDumpCount"}, {22, L"Photo.getDumpCount"}, {30, L"Sync.getDownloadAddrForAllPhoto"},
    {31, L"Sync.getDownloadAddr"}, {32, L"Download.getMetaInfo"}, {33, L"Download.downloadBlock"},
    {40, L"Sync.getAddr"}, {41, L"Sync.getAddr"}, {42, L"Upload.request"}, {43, L"Upload.block"},
    {44, L"Upload.commit"}, {45, L"Photo.addFile"}, {46, L"AllPhoto.addFile"}, {47, L"Upload.uploadFile"},
    {50, L"AllPhoto.getYear"}, {51, L"AllPhoto.getDay"}, {52, L"AllPhoto.getList"}, {53, L"AllPhoto.getThumb"},
    {54, L"AllPhoto.recycleByNid"}, {55, L"AllPhoto.recycle"}, {60, L"Member.quit"}, {61, L"Xiangce.getHots"},
    {62, L"Member.applyJoin"}, {70, L"AllPhoto.getBgsp"}, {71, L"AllPhoto.getGlobalList"},
    {72, L"AllPhoto.getIncrList"},
};

}  // namespace

CCloudCmdAlbumMgr& CCloudCmdAlbumMgr::Instance() {
  static CCloudCmdAlbumMgr* manager = new CCloudCmdAlbumMgr;  // lives until the program ends
  return *manager;
}

CCloudCmdAlbumMgr::CCloudCmdAlbumMgr() { Configure(AlbumMgrSettings()); }

CCloudCmdAlbumMgr::~CCloudCmdAlbumMgr() {
  queue_.Wake();
  CMyThread::Stop();
  DrainQueue();
  // The tasks go before the library that made them; transfer tasks added while no worker
  // ran go here too.
  while (!inFlight_.empty()) RemoveCommand(inFlight_.begin());
  std::list<Transfer> left;
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    left.splice(left.end(), downloads_);
    left.splice(left.end(), uploads_);
  }
  left.clear();
  loader_.Unload();
}

void CCloudCmdAlbumMgr::Configure(const AlbumMgrSettings& settings) {
  std::lock_guard<std::recursive_mutex> hold(initLock_);
  settings_ = settings;
  const CString appData = settings_.appDataDir.IsEmpty() ? GetAppDataDir(false) : settings_.appDataDir;
  dumpFolder_ = CombinePath(appData, L"Protocol");
  const CString cacheRoot = settings_.cacheRoot.IsEmpty() ? appData : settings_.cacheRoot;
  thumbFolder_ = CombinePath(CombinePath(cacheRoot, L"thumbs_photo"), settings_.accountId);
  fileCacheFolder_ = CombinePath(CombinePath(CombinePath(cacheRoot, L"Cache"), settings_.accountId), L".Vexacache/files");
}

void CCloudCmdAlbumMgr::AttachHttpLibrary(IHttpLibrary* library) {
  std::lock_guard<std::recursive_mutex> hold(initLock_);
  loader_.Attach(library);
}

CString CCloudCmdAlbumMgr::GetAlbumCmdMethodName(int id) {
  for (const MethodName& m : kMethods) {
    if (m.id == id) return m.name;
  }
  return L"unknown";
}

// ---- lifecycle ----

void CCloudCmdAlbumMgr::Start(HWND notifyWindow, UINT progressMessage) {
  notify_ = notifyWindow;
  progressMessage_ = progressMessage;
  if (!IsRunning()) CMyThread::Start();
}

// The worker ends also when no request initialised the manager (transfers may have run).
int CCloudCmdAlbumMgr::Stop() {
  initialised_ = false;
  importRequested_ = false;
  if (!IsRunning()) return 1;
  queue_.Wake();
  const int stopped = CMyThread::Stop();
  // The worker's last progress records may still wait in the window's queue; stopped on the
  // window's own thread, they are freed here (a window that goes drops its messages).
  if (const UINT message = progressMessage_.load(); message != 0 && notify_.load() != nullptr) {
    MSG queued;
    while (PeekMessageW(&queued, notify_.load(), message, message, PM_REMOVE))
      PostedRecords<TransferProgress>::Take(static_cast<std::uintptr_t>(queued.wParam));
  }
  return stopped;
}

bool CCloudCmdAlbumMgr::Init() {
  std::lock_guard<std::recursive_mutex> hold(initLock_);
  if (initialised_) return true;
  if (!loader_.Library()) {
    libraryPath_ = settings_.httpLibraryPath.IsEmpty() ? GetHttpLibraryPath() : settings_.httpLibraryPath;
    if (!libraryPath_.IsEmpty()) loader_.Load(libraryPath_.GetString());
  }
  // Dumps are on only while the folder exists; the program never creates it.
  protocolDump_ = IsDirectory(dumpFolder_);
  EnsureFolderOfPath(thumbFolder_, true);
  SetFileAttributesLong(GetParentPath(thumbFolder_), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesLong(thumbFolder_, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  initialised_ = loader_.Library() != nullptr;
  if (initialised_ && !importRequested_.exchange(true)) ReqDumpPanToAllPhoto();
  return initialised_;
}

IHttpTask* CCloudCmdAlbumMgr::CreateHttpTask() {
  if (!initialised_ && !Init()) return nullptr;
  IHttpLibrary* library = loader_.Library();
  return library ? library->CreateTask() : nullptr;
}

bool CCloudCmdAlbumMgr::GetLibraryValue(const char* name, int* value) {
  IHttpLibrary* library = loader_.Library();
  return library && library->GetIntOption(name, value);
}

void CCloudCmdAlbumMgr::Post(UINT id, WPARAM data, LPARAM value) {
  std::lock_guard<std::recursive_mutex> hold(sendLock_);
  queue_.Post(ThreadMsg{id, static_cast<uintptr_t>(data), static_cast<uint32_t>(value)});
}

CString CCloudCmdAlbumMgr::GetSpecialAlbumXid() {
  std::lock_guard<std::mutex> hold(specialLock_);
  return specialAlbumXid_;
}

// ---- the request frame ----

uint32_t CCloudCmdAlbumMgr::Send(CmdRequest& request) {
  auto command = std::make_unique<CCloudCmdJson>(this);
  command->SendSigned(request.id, settings_.apiHost, request.message, CSignRequest(), request.query);
  // The address is set only once the command has its task.
  if (command->GetUrl().IsEmpty()) return 0;
  for (const auto& [key, value] : request.kept) command->SetResultValue(key, value);
  CCloudCmdJson* started = command.get();
  const uint32_t sequence = Hand(std::move(command));
  if (request.post) {
    started->SendForm(request.form);
  } else {
    started->StartWithQuery();
  }
  return sequence;
}

// The worker learns of the command before its task starts, so the task's end always finds
// it in flight with its number.
uint32_t CCloudCmdAlbumMgr::Hand(std::unique_ptr<CCloudCmdJson> command) {
  auto* entry = new InFlight{++sequence_, std::move(command)};
  const uint32_t sequence = entry->sequence;
  queue_.Post(ThreadMsg{kAlbumMsgAddCommand, reinterpret_cast<uintptr_t>(entry), 0});
  return sequence;
}

void CCloudCmdAlbumMgr::CancelRequests(const std::set<uint32_t>& sequences) {
  if (sequences.empty()) return;
  auto* copy = new std::set<uint32_t>(sequences);
  queue_.Post(ThreadMsg{kAlbumMsgCancel, reinterpret_cast<uintptr_t>(copy), 0});
}

// ---- the worker ----

int CCloudCmdAlbumMgr::Run() {
  SetThreadName("AlbumMgr.Cmd");
  DWORD lastTick = GetTickCount();
  uint32_t lastMessage = 0;
  while (IsRunning()) {
    if (GetTickCount() - lastTick > kProgressIntervalMs) {
      lastTick = GetTickCount();
      ReportProgress();
    }
    ThreadMsg message;
    if (!queue_.Get(message, kQueueWaitMs)) continue;
    lastMessage = message.id;
    switch (message.id) {
      case kAlbumMsgSchedule:
        ScheduleTransfers();
        break;
      case kAlbumMsgReset:
        OnResetTransfers();
        break;
      case kAlbumMsgAddCommand:
        if (auto* entry = reinterpret_cast<InFlight*>(message.data)) {
          inFlight_.push_back(std::move(*entry));
          delete entry;
          ++inFlightCount_;
        }
        break;
      case kAlbumMsgCancel:
        OnCancel(reinterpret_cast<std::set<uint32_t>*>(message.data));
        break;
      default:
        OnCommandDone(static_cast<int>(message.value));
        break;
    }
  }
  OnResetTransfers();
  DrainQueue();
  CommandLog(L"AlbumMgr.Cmd Exit, msg.message = %d", static_cast<int>(lastMessage));
  return 1;
}

// Messages left in the queue when the worker ends: commands never taken in flight are
// released (their tasks cancelled with them), cancel sets freed.
void CCloudCmdAlbumMgr::DrainQueue() {
  ThreadMsg message;
  while (queue_.TryGet(message)) {
    if (message.id == kAlbumMsgAddCommand) {
      delete reinterpret_cast<InFlight*>(message.data);
    } else if (message.id == kAlbumMsgCancel) {
      delete reinterpret_cast<std::set<uint32_t>*>(message.data);
    }
  }
}

void CCloudCmdAlbumMgr::OnCommandDone(int taskId) {
  auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                         [&](const InFlight& entry) { return entry.command->GetTaskId() == taskId; });
  if (it == inFlight_.end()) return;
  HandleReply(*it);
  RemoveCommand(it);
}

void CCloudCmdAlbumMgr::OnCancel(std::set<uint32_t>* sequences) {
  std::unique_ptr<std::set<uint32_t>> owned(sequences);
  if (!owned) return;
  std::vector<std::list<InFlight>::iterator> found;
  CString ids;
  for (uint32_t sequence : *owned) {
    auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                           [&](const InFlight& entry) { return entry.sequence == sequence; });
    if (it == inFlight_.end()) continue;
    found.push_back(it);
    ids.AppendFormat(L"%d ", it->command->GetTaskId());
  }
  if (found.empty()) return;
  if (IHttpLibrary* library = loader_.Library()) library->SetStringOption("cancel_task", win::WideToUtf8(ids.view()).c_str());
  for (auto it : found) RemoveCommand(it);
}

void CCloudCmdAlbumMgr::RemoveCommand(std::list<InFlight>::iterator it) {
  it->command->ReleaseTask();
  inFlight_.erase(it);
  --inFlightCount_;
}

bool CCloudCmdAlbumMgr::PostToWindow(UINT message, std::uintptr_t id) {
  std::lock_guard<std::mutex> hold(postLock_);
  HWND window = notify_.load();
  if (message == 0 || !window) return false;
  return PostMessageW(window, message, static_cast<WPARAM>(id), 0) != FALSE;
}

void CCloudCmdAlbumMgr::DetachWindow(HWND notifyWindow) {
  std::lock_guard<std::mutex> hold(postLock_);
  HWND expected = notifyWindow;
  notify_.compare_exchange_strong(expected, nullptr);
}

// ---- protocol dumps and folders ----

void CCloudCmdAlbumMgr::DumpProtocol(int id, const char* data, uint32_t length) {
  if (!protocolDump_ || !data || length <= kMinDumpLength) return;
  WriteProtocolFile(CombinePath(dumpFolder_, GetAlbumCmdMethodName(id) + L".txt"),
                    MaskAlbumProtocolText(std::string(data, length)));
}

CString CCloudCmdAlbumMgr::GetFileCacheFolder() {
  std::lock_guard<std::recursive_mutex> hold(initLock_);
  return fileCacheFolder_;
}

CString CCloudCmdAlbumMgr::GetThumbFolder() {
  std::lock_guard<std::recursive_mutex> hold(initLock_);
  return thumbFolder_;
}

CString CCloudCmdAlbumMgr::GetThumbPath(const CString& hash, const CString& size) {
  const CString sizeText = size.IsEmpty() ? CString(L"256_256") : size;
  if (!IsPlainFileName(hash) || !IsPlainFileName(sizeText)) return CString();
  CString relative;
  relative.Format(L"%s\\%s\\%s.Vexacache", sizeText, hash.Right(2), hash);
  return CombinePath(GetThumbFolder(), relative);
}

bool CCloudCmdAlbumMgr::StoreThumb(const CString& path, const HttpTaskResult& info, int& errNo, CString& errmsg) {
  const CString temporary = path + L".tmp";
  HANDLE file = path.IsEmpty() ? INVALID_HANDLE_VALUE : (EnsureFolderOfPath(path, false), CreateFileForWrite(temporary));
  if (file == INVALID_HANDLE_VALUE) {
    CommandLog(L"[thumb] save error (createfile)%d", static_cast<int>(GetLastError()));
    errNo = kErrThumbCreate;
    errmsg = L"创建缩略图文件失败";
    return false;
  }
  const uint32_t length = info.body ? info.bodyLength : 0;
  DWORD written = 0;
  const bool whole = length == 0 || (WriteFile(file, info.body, length, &written, nullptr) && written == length);
  CloseHandle(file);
  if (!whole) {
    // Nothing half written stays behind, neither at the path nor beside it.
    DeleteFileForce(temporary);
    DeleteFileForce(path);
    errNo = kErrThumbSave;
    errmsg = L"保存缩略图文件失败";
    return false;
  }
  DeleteFileForce(path);
  if (!MoveFileLong(temporary, path)) {
    CommandLog(L"[thumb] save error (movefile)%d", static_cast<int>(GetLastError()));
    DeleteFileForce(temporary);
  }
  return true;
}

}  // namespace skydesk
