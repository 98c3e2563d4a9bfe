// The safe-box manager's core: windows, the shape of a command and of its reply, the safe
// key and the password check, the cache folder.
#include "safebox/safebox_manager.h"

#include <filesystem>
#include <system_error>

#include "commands/cloud_api_link.h"
#include "foundation/hash.h"
#include "foundation/posted_records.h"
#include "groups/reply_helpers.h"
#include "win/fs_path.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

namespace {

void Log(const std::wstring& text) { CloudCmdLogText(CString(text.c_str())); }

}  // namespace

CCloudSafeBoxMgr& CCloudSafeBoxMgr::Instance() {
  static CCloudSafeBoxMgr manager;
  return manager;
}

CCloudSafeBoxMgr::CCloudSafeBoxMgr() {
  CloudFileInfo root;
  root.path = L"/";
  root.folder = true;
  files_[L"/"] = root;
}

CCloudSafeBoxMgr::~CCloudSafeBoxMgr() {
  CleanThumbnails();
  for (auto& state : pending_) FreeData(state.kind, state.data, state.value);
}

// ---- windows ----

void CCloudSafeBoxMgr::AddNotifyWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> hold(notifyLock_);
  if (window && IsWindow(window)) notifyWnds_.insert(window);
}

void CCloudSafeBoxMgr::RemoveNotifyWindow(HWND window, bool stop) {
  {
    std::lock_guard<std::recursive_mutex> hold(notifyLock_);
    notifyWnds_.erase(window);
  }
  // A window that asks for the stop (the upload progress dialog as it closes) stops the
  // keep-alive unless a batch still runs: its last end stops it then.
  if (stop && !batch_.Running()) {
    keepingAlive_ = false;
    NotifyWindows(WM_SAFEBOX_STOP_TIMER, kSafeKeyTimerId, 0);
  }
}

bool CCloudSafeBoxMgr::NotifyWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::recursive_mutex> hold(notifyLock_);
  bool posted = false;
  for (auto it = notifyWnds_.begin(); it != notifyWnds_.end();) {
    if (!IsWindow(*it)) {
      it = notifyWnds_.erase(it);
      continue;
    }
    posted = PostMessageW(*it, message, wParam, lParam) || posted;
    ++it;
  }
  return posted;
}

// Each window is handed a copy of its own (PostedRecords) and posted its number: a record
// handed to several receivers would be taken by the first of them only.
template <class T>
void CCloudSafeBoxMgr::PostRecord(UINT message, WPARAM wParam, T* record) {
  std::unique_ptr<T> original(record);
  std::lock_guard<std::recursive_mutex> hold(notifyLock_);
  for (auto it = notifyWnds_.begin(); it != notifyWnds_.end();) {
    if (!IsWindow(*it)) {
      it = notifyWnds_.erase(it);
      continue;
    }
    const std::uintptr_t copy = PostedRecords<T>::Hand(std::make_unique<T>(*original));
    if (!PostMessageW(*it, message, wParam, static_cast<LPARAM>(copy))) PostedRecords<T>::Take(copy);
    ++it;
  }
}

template void CCloudSafeBoxMgr::PostRecord(UINT, WPARAM, std::wstring*);
template void CCloudSafeBoxMgr::PostRecord(UINT, WPARAM, std::vector<std::wstring>*);
template void CCloudSafeBoxMgr::PostRecord(UINT, WPARAM, SafeBoxNameRequest*);
template void CCloudSafeBoxMgr::PostRecord(UINT, WPARAM, GroupTransferItem*);

void CCloudSafeBoxMgr::FreeData(int kind, void* data, intptr_t value) {
  switch (kind) {
    case kSafeCreateDir:
    case kSafeRename:
      delete static_cast<SafeBoxNameRequest*>(data);
      break;
    case kSafeMove:
      delete static_cast<MoveRequest*>(data);
      break;
    case kSafeThumbnails:
      delete reinterpret_cast<std::wstring*>(value);
      [[fallthrough]];
    default:
      delete static_cast<std::wstring*>(data);
      break;
  }
}

bool CCloudSafeBoxMgr::ReplyWindowAlive() const { return replyWnd_ && IsWindow(replyWnd_); }

bool CCloudSafeBoxMgr::KeyHeldFor(const std::wstring& what) const {
  if (!IsLocked()) return true;
  Log(L"[safebox] locked, refused: " + what);
  return false;
}

// ---- commands ----

bool CCloudSafeBoxMgr::SendCommand(const Send& send) {
  const std::wstring method = send.method;
  // Every file command goes with the key: a locked box sends none of them (whoever asks,
  // whenever the ask was made), and the caller hears false.
  const bool fileCommand = method.rfind(L"SFile.", 0) == 0;
  if (fileCommand && !KeyHeldFor(method)) return false;
  auto token = std::make_unique<CUserToken>();  // 9 KiB: not on the stack
  token->Fill();
  CSignRequest params;
  params.AddParam("token", token->token);
  if (fileCommand) params.AddParamW(L"safe_key", safeKey_.c_str());
  for (const auto& [name, value] : send.params) params.AddParamW(CString(name).GetString(), value.c_str());

  auto command = std::make_unique<CloudCmd>();
  command->Request(send.method, fileCommand ? 0 : 5, replyWnd_, WM_SAFEBOX_CMD_REPLY, params);
  IHttpTask* task = command->Task();
  if (!task) return false;
  CmdState state;
  state.taskId = command->GetTaskId();
  state.kind = send.kind;
  state.value = send.value;
  state.data = send.data;
  state.generation = lockGeneration_;
  state.marksAt = markClock_;
  CloudCmd* raw = command.get();
  state.command = std::move(command);
  pending_.push_back(std::move(state));
  bool started = true;
  if (send.post) {
    for (const auto& [name, value] : send.formFields) task->AddFormFieldA(name, win::WideToUtf8(value).c_str());
    started = task->Start(1, raw->Url().GetString());
  } else {
    raw->Start();
  }
  if (!started) {
    // Nothing went out: the caller keeps its data and hears false.
    pending_.back().data = nullptr;
    pending_.back().value = 0;
    pending_.pop_back();
    return false;
  }
  Log(L"[req] " + method + send.logText);
  return true;
}

int CCloudSafeBoxMgr::OnCommandReply(int taskId) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->taskId != taskId) continue;
    replyStale_ = it->generation != lockGeneration_;
    const int result = DispatchReply(*it);
    replyStale_ = false;
    pending_.erase(it);
    return result;
  }
  return 0;
}

bool CCloudSafeBoxMgr::SafeKeyFromCookieHeader(const std::string& header, std::wstring& key) {
  key.clear();
  static const std::string kName = "safe_key";
  size_t start = 0;
  while (start <= header.size()) {
    const size_t end = header.find(';', start);
    std::string piece = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only the cookie named exactly "safe_key" is the key ("xsafe_key=" is another cookie).
    const size_t first = piece.find_first_not_of(" \t");
    if (first != std::string::npos && piece.compare(first, kName.size() + 1, kName + "=") == 0) {
      key = win::Utf8ToWide(piece.substr(first + kName.size() + 1));
      return true;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

bool CCloudSafeBoxMgr::ReadSafeKeyCookie(CloudCmd& command, std::wstring& key) {
  key.clear();
  IHttpTask* task = command.Task();
  if (!task) return false;
  std::vector<char> buffer(4096, 0);
  int length = 2047;
  if (!task->GetHeaderA("Set-Cookie", buffer.data(), &length)) return false;
  return SafeKeyFromCookieHeader(std::string(buffer.data()), key);
}

void CCloudSafeBoxMgr::TakeKeyFrom(CloudCmd& command) {
  if (replyStale_) return;
  std::wstring key;
  if (ReadSafeKeyCookie(command, key)) StoreKey(key);
}

void CCloudSafeBoxMgr::StoreKey(const std::wstring& key) {
  safeKey_ = key;
  std::lock_guard<std::mutex> hold(keyLock_);
  transferKey_ = key;
}

int CCloudSafeBoxMgr::ReplyFailure(CloudCmd& command) {
  const int code = FailureCode(command);
  // A reply to a command sent before the last lock refuses an old key, not this opening's.
  if (code == SAFEBOX_ERR_KEY_INVALID && !replyStale_) refusedGeneration_ = lockGeneration_.load();
  return code;
}

bool CCloudSafeBoxMgr::ParseResult(CloudCmd& command, int& code) {
  const bool parsed = command.ParseResponse() != nullptr;
  if (parsed) {
    code = 0;
    TakeKeyFrom(command);
  } else {
    code = ReplyFailure(command);
  }
  Log(L"[resp] " + std::wstring(command.Method().GetString()) + L" " + command.Error().Format().GetString());
  return parsed;
}

int CCloudSafeBoxMgr::CommandResult(CloudCmd& command, const std::wstring* folder) {
  int code = 0;
  const bool done = ParseResult(command, code);
  if (!replyStale_) return code;
  // The answer to a command of an earlier opening tells this one nothing: the windows hear it
  // as a refusal of that opening's key, which they drop. What it changed is listed anew.
  if (done && folder != nullptr) MarkForRefresh(*folder);
  return SAFEBOX_ERR_KEY_INVALID;
}

bool CCloudSafeBoxMgr::ParsePasswordResult(CloudCmd& command, bool current, int& code) {
  const XmlNode* root = command.ParseResponse();
  if (root) {
    code = 0;
    const int64_t expire = cloudreq::GetAttrInt64(root, "expire", 0);
    if (current) {
      keepAliveMs_ = expire > 0 && expire < INT32_MAX / 1000 ? static_cast<int>(expire * 1000) : 0;
      std::wstring key;
      ReadSafeKeyCookie(command, key);
      StoreKey(key);
    }
  } else {
    code = FailureCode(command);
  }
  Log(L"[resp] " + std::wstring(command.Method().GetString()) + L" " + command.Error().Format().GetString());
  return root != nullptr;
}

int CCloudSafeBoxMgr::DispatchReply(CmdState& state) {
  if (state.kind < kSafeCheckOpen || state.kind > kSafeUploadListing) return 1;
  CloudCmd& command = *state.command;
  int code = 0;
  void* data = state.data;
  state.data = nullptr;  // from here on handed over or freed below
  switch (state.kind) {
    case kSafeCheckOpen:
      ParseResult(command, code);
      NotifyWindows(WM_SAFEBOX_OPEN_STATE, static_cast<WPARAM>(code), safeKey_.empty() ? 1 : 0);
      break;
    case kSafeCheckPassword: {
      // Only the answer to the attempt under way acts: one to an attempt typed over, dropped
      // with its prompt, or sent before a lock or a sign-out opens nothing and tells nothing.
      const bool current = !replyStale_ && state.value == passwordAttempt_;
      ParsePasswordResult(command, current, code);
      if (current) NotifyWindows(WM_SAFEBOX_PASSWORD_RESULT, static_cast<WPARAM>(code), 0);
      break;
    }
    case kSafeSubfolders:
      ReadSubfolderList(state);
      break;
    case kSafeListing:
      state.data = data;
      ReadFolderList(state, WM_SAFEBOX_LISTING, WM_SAFEBOX_LISTING_FAILED);
      break;
    case kSafeUploadListing:
      state.data = data;
      ReadFolderList(state, WM_SAFEBOX_UPLOAD_LISTED, WM_SAFEBOX_UPLOAD_LISTED);
      break;
    case kSafeDownloadListing:
      state.data = data;
      ReadDownloadList(state);
      break;
    case kSafeThumbnails:
      state.data = data;
      ReadThumbnailList(state);
      break;
    case kSafeRecycle:
      code = CommandResult(command, static_cast<std::wstring*>(data));
      PostRecord(WM_SAFEBOX_DELETE_RESULT, static_cast<WPARAM>(code), static_cast<std::wstring*>(data));
      break;
    case kSafeCreateDir:
    case kSafeRename: {
      auto* request = static_cast<SafeBoxNameRequest*>(data);
      const std::wstring parent = GetRemoteParentPath(request->path);
      request->result = CommandResult(command, &parent);
      PostRecord(state.kind == kSafeCreateDir ? WM_SAFEBOX_MKDIR_RESULT : WM_SAFEBOX_RENAME_RESULT, 0, request);
      break;
    }
    case kSafeTransportOut:
      code = CommandResult(command, nullptr);
      PostRecord(WM_SAFEBOX_TRANSPORT_RESULT, static_cast<WPARAM>(code), static_cast<std::wstring*>(data));
      break;
    case kSafeTransportIn:
      code = CommandResult(command, nullptr);
      NotifyWindows(WM_SAFEBOX_TRANSPORT_RESULT, static_cast<WPARAM>(code), 0);
      break;
    case kSafeMove: {
      // Whether it was answered in time or late (then the windows hear it as a refusal of
      // the old key), a move that went leaves every folder it changed to be listed anew. So
      // does one that failed: its answer may be lost (a timeout, a dropped connection) after
      // the service moved the items, or the service may have moved some before it refused.
      const std::unique_ptr<MoveRequest> move(static_cast<MoveRequest*>(data));
      MarkMovedForRefresh(*move, ParseResult(command, code));
      if (replyStale_) code = SAFEBOX_ERR_KEY_INVALID;
      PostRecord(WM_SAFEBOX_MOVE_RESULT, static_cast<WPARAM>(code), new std::wstring(move->source));
      break;
    }
    case kSafeSaveKey:
      ParseResult(command, code);
      break;
  }
  if (state.data) FreeData(state.kind, state.data, state.value);
  state.data = nullptr;
  state.value = 0;
  return 1;
}

// ---- the key ----

bool CCloudSafeBoxMgr::CheckSafeBoxOpen() {
  if (!ReplyWindowAlive()) return false;
  return SendCommand({.method = L"Authority.checkSafeBoxOpen", .kind = kSafeCheckOpen});
}

bool CCloudSafeBoxMgr::CheckPassword(const std::wstring& password) {
  if (!ReplyWindowAlive()) return false;
  // The digest of the password's bytes in the thread's ANSI code page; the password itself
  // goes nowhere.
  std::string bytes(password.size() * 4 + 1, '\0');
  const int length = WideCharToMultiByte(CP_THREAD_ACP, 0, password.c_str(), static_cast<int>(password.size()),
                                         bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
  const CString digest = Md5Text(bytes.data(), bytes.size(), 0);
  return SendCommand({.method = L"Authority.checkPass",
                      .kind = kSafeCheckPassword,
                      .value = ++passwordAttempt_,
                      .post = true,
                      .params = {{"pass", std::wstring(digest.GetString())}}});
}

bool CCloudSafeBoxMgr::SaveSafeKey() {
  if (!ReplyWindowAlive()) return false;
  return SendCommand({.method = L"SFile.saveSafeKey", .kind = kSafeSaveKey, .post = true});
}

void CCloudSafeBoxMgr::CleanThumbnails() {
  if (binding_) Binding()->CleanSafeBoxThumbnails();
}

void CCloudSafeBoxMgr::Lock() {
  CleanThumbnails();
  StoreKey(L"");
  ++lockGeneration_;
  DropPasswordCheck();
  EndTransfersAtLock();
  // What was opened from the box stays readable only while it is open.
  RemoveCachedCopies();
  NotifyWindows(WM_SAFEBOX_LOCKED, 0, 0);
}

void CCloudSafeBoxMgr::Reset() {
  Lock();
  keepAliveMs_ = 0;
  files_.clear();
  children_.clear();
  subfolderNids_.clear();
  refreshMarks_.clear();
  relocated_.clear();
  cacheDir_.clear();
  CloudFileInfo root;
  root.path = L"/";
  root.folder = true;
  files_[L"/"] = root;
}

// ---- the cache folder ----

std::wstring CCloudSafeBoxMgr::CacheFolderOf(const std::wstring& root) { return root + L"/.Vexacache/safebox"; }

bool CCloudSafeBoxMgr::RemoveCachedCopies() {
  const std::wstring folder = CacheFolder();
  if (folder.empty()) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(win::FsPath(folder), ec);
  if (ec) return ec == std::errc::no_such_file_or_directory;
  bool all = true;
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  if (ec) all = false;
  // remove_all takes a link itself, never what it points at.
  for (const fs::path& entry : entries) {
    std::error_code removed;
    fs::remove_all(entry, removed);
    if (removed) {
      all = false;
      Log(L"[safebox] cache copy not deleted: " + win::FsWide(entry));
    }
  }
  return all;
}

std::wstring CCloudSafeBoxMgr::CacheFolder() {
  if (cacheDir_.empty() && binding_) cacheDir_ = CacheFolderOf(Binding()->GetDiskRoot());
  return cacheDir_;
}

std::wstring CCloudSafeBoxMgr::RemoteToLocalPath(const std::wstring& path) {
  const std::wstring folder = CacheFolder();
  std::wstring remote = path;
  for (auto& c : remote)
    if (c == L'\\') c = L'/';
  while (!remote.empty() && remote.back() == L'/') remote.pop_back();
  if (remote.empty()) return folder;
  if (remote[0] != L'/') remote.insert(remote.begin(), L'/');
  if (folder.empty() || !SafeRemotePath(remote)) return L"";
  return folder + remote;
}

bool CCloudSafeBoxMgr::LocalToRemotePath(const std::wstring& localPath, std::wstring& out) {
  out.clear();
  const std::wstring folder = CacheKey(CacheFolder());
  const std::wstring local = CacheKey(localPath);
  if (folder.empty() || local.rfind(folder, 0) != 0) return false;
  const std::wstring rest = localPath.substr(folder.size());
  if (!rest.empty() && rest[0] != L'/' && rest[0] != L'\\') return false;  // "safeboxes" is not inside
  out = rest;
  for (auto& c : out)
    if (c == L'\\') c = L'/';
  while (!out.empty() && out.back() == L'/') out.pop_back();
  if (out.empty()) out = L"/";
  return true;
}

}  // namespace skydesk
