// File operations in the mirror: rename, delete, move and copy through the engine with
// the client's result codes, new folders and documents, copying local files in, the
// pending set and the new-items map, queries, opening local files, and the move and copy
// results of the engine (codes 2000 and 2001).
#include <cstring>
#include <filesystem>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "foundation/posted_records.h"
#include "win/error.h"
#include "win/file.h"
#include "win/process.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/shellnotify.h"

namespace desk {

namespace {

// A cloud path of this many characters or more is refused.
constexpr size_t kMaxCloudPathChars = 256;
// Cancelled by the user.
constexpr DWORD kErrorCancelled = 1223;

// The form in which the pending set and the new-items map hold paths, so adding "X:\A\" and asking
// for "x:\a" meet. thumbMap_ does not use it.
std::wstring Key(const std::wstring& path) { return TrimTrailingSlashes(LowerCasePath(path)); }

// Takes the text from the last dot of the last name, dot included and case unchanged: "a.tar.gz"
// gives ".gz", and a name without a dot gives an empty string.
std::wstring ExtensionOf(const std::wstring& path) {
  const std::wstring name = NamePart(path);
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// Maps the engine's answer of a rename or delete.
int EngineCode(int32_t answer, bool knowsNameExists) {
  // Answer 1 means a taken name only for a rename; RemoveItem passes false and gets the unknown
  // error. Answers not listed also become unknown.
  switch (answer) {
    case 0: return kFileOpOk;
    case 1: return knowsNameExists ? kFileOpNameExists : kFileOpUnknown;
    case 2: return kFileOpInUse;
    case 5: return kFileOpPaused;
    default: return kFileOpUnknown;
  }
}

}  // namespace

// Returns literals, so the pointer is never null, stays valid and must not be freed. Success gives
// an empty text.
const wchar_t* GetFileOpErrorText(int code) {
  switch (code) {
    case kFileOpOk: return L"";
    case kFileOpNameExists: return L"文件名已存在";
    case kFileOpInUse: return L"文件被占用";
    case kFileOpSourceMissing: return L"源或目标不存在";
    case kFileOpTargetExists: return L"目标已存在";
    case kFileOpNotSignedIn: return L"未登录";
    case kFileOpBadPath: return L"无效路径";
    case kFileOpReservedName: return L"无效文件名";
    case kFileOpPathTooLong: return L"文件路径太长";
    case kFileOpPaused: return L"当前处于暂停状态";
    default: return L"未知错误";
  }
}

// ---- rename, delete, move, copy ----

bool ZErozeimpl::IsPathTooLong(const std::wstring& path) { return ToCloudPath(path).size() >= kMaxCloudPathChars; }

// The order of the checks decides which code the user sees: sign-in, paths, length, reserved name,
// and only then the engine. Nothing has changed if one of them refuses.
int ZErozeimpl::RenameFile(const std::wstring& oldPath, const std::wstring& newPath) {
  if (!signedIn_.load()) return kFileOpNotSignedIn;
  const std::wstring from = ToCloudPath(oldPath), to = ToCloudPath(newPath);
  if (from.empty() || to.empty()) return kFileOpBadPath;
  // The limit counts characters of the cloud path, not the local one: 255 pass, 256 are refused.
  if (to.size() >= kMaxCloudPathChars) return kFileOpPathTooLong;
  const std::wstring name = NamePart(newPath);
  for (const std::wstring& reserved : reservedNames_)
    if (name == reserved) return kFileOpReservedName;
  ZEroze* api = engine_.load();
  if (!api) return kFileOpUnknown;
  const int32_t answer = api->RenameFile(from.c_str(), to.c_str());
  if (answer != 0) return EngineCode(answer, true);
  std::wstring thumbnail;
  {
    std::lock_guard<std::mutex> hold(thumbMapLock_);
    auto it = thumbMap_.find(LowerCasePath(oldPath));
    if (it != thumbMap_.end()) thumbnail = it->second;
    thumbMap_[newPath] = thumbnail;
  }
  // Called after the block has released thumbMapLock_, so the handler does not run under it.
  if (!thumbnail.empty()) OnThumbnailReady(newPath, thumbnail);
  return kFileOpOk;
}

// Deletes through the engine and returns a client code. FinishMoveOut relies on success being 0
// when it counts what it removed.
int ZErozeimpl::RemoveItem(const std::wstring& path, int flags) {
  if (!signedIn_.load()) return kFileOpNotSignedIn;
  const std::wstring cloud = ToCloudPath(path);
  if (cloud.empty()) return kFileOpBadPath;
  ZEroze* api = engine_.load();
  if (!api) return kFileOpUnknown;
  const int32_t answer = api->RemoveItem(cloud.c_str(), flags);
  if (answer == 0) {
    // The shell hears that the parent folder changed.
    const std::wstring parent = ParentPart(TrimTrailingSlashes(path));
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, parent.c_str(), nullptr);
    std::lock_guard<std::mutex> hold(thumbMapLock_);
    // The whole map is emptied, which also covers files below a deleted folder. RequestThumbnails
    // will then ask again for paths elsewhere.
    thumbMap_.clear();
  }
  return answer == 1 ? kFileOpUnknown : EngineCode(answer, false);
}

// kFileOpOk says that the engine took the order, not that the item has moved: several answers end
// in it and the outcome follows later. A source without a cloud path counts as missing, a target
// without one as a bad path.
int ZErozeimpl::MoveItem(const std::wstring& source, const std::wstring& destinationFolder) {
  if (!signedIn_.load()) return kFileOpNotSignedIn;
  const std::wstring from = ToCloudPath(source), to = ToCloudPath(destinationFolder);
  if (from.empty()) return kFileOpSourceMissing;
  if (to.empty()) return kFileOpBadPath;
  ZEroze* api = engine_.load();
  if (!api) return kFileOpUnknown;
  switch (api->MoveItem(from.c_str(), to.c_str())) {
    case 0: {
      std::wstring thumbnail;
      {
        std::lock_guard<std::mutex> hold(thumbMapLock_);
        auto it = thumbMap_.find(LowerCasePath(source));
        if (it != thumbMap_.end()) thumbnail = it->second;
      }
      if (!thumbnail.empty()) OnThumbnailReady(destinationFolder, thumbnail);
      return kFileOpOk;
    }
    case 2: return kFileOpInUse;
    // The target is no folder the engine knows (never made, or gone meanwhile): nothing
    // moved and no result follows by code 2000.
    case 3: return kFileOpSourceMissing;
    case 5: return kFileOpPaused;
    default: return kFileOpOk;  // the engine's other answers report later, by code 2000
  }
}

// Hands both paths to the engine as given, with no cloud path made and no length check. Only
// answers 2 and 5 are errors at this point.
int ZErozeimpl::CopyItem(const std::wstring& source, const std::wstring& destination) {
  if (!signedIn_.load()) return kFileOpNotSignedIn;
  ZEroze* api = engine_.load();
  if (!api) return kFileOpUnknown;
  switch (api->CopyItem(source.c_str(), destination.c_str())) {
    case 2: return kFileOpInUse;
    case 5: return kFileOpPaused;
    default: return kFileOpOk;  // the result comes by code 2001
  }
}

// ---- new folders and documents ----

std::wstring ZErozeimpl::MakeUniqueName(const std::wstring& base, const std::wstring& suffix) {
  // Returns the name without its suffix, so the caller must append it again. If "Report.txt" is
  // known, "Report (2).txt" is tried next, then 3 and so on. Only the engine's records are asked;
  // a name that is merely on disk counts as free.
  FileItemRecord record;
  if (!GetFileInfo(base + suffix, record)) return base;
  for (int n = 2;; ++n) {
    const std::wstring name = base + L" (" + std::to_wstring(n) + L")";
    if (!GetFileInfo(name + suffix, record)) return name;
  }
}

// Makes the folder on disk and marks it as pending and new. The answer is 0 if the parent has no
// cloud path, the new path is too long or the directory cannot be made.
int ZErozeimpl::CreateFolder(const std::wstring& parent) {
  if (ToCloudPath(parent).empty()) return 0;
  const std::wstring path = MakeUniqueName(JoinPath(parent, L"新建文件夹"), L"");
  if (IsPathTooLong(path)) return 0;
  // This also fails for a name that is on disk but unknown to the engine, which MakeUniqueName
  // cannot notice.
  if (!CreateDirectoryW(path.c_str(), nullptr)) return 0;
  // Cleared before the add, so the new folder is the only pending path. The marks come after
  // creation, so a failure leaves the earlier ones alone.
  ClearPendingPaths();
  AddPendingPath(path);
  AddNewItem(path);
  return 1;
}

int ZErozeimpl::CreateNewDocument(const std::wstring& parent, int templateIndex) {
  const std::vector<NewDocumentTemplate> templates = host_->NewDocumentTemplates();
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // number.
  if (templateIndex < 0 || static_cast<size_t>(templateIndex) >= templates.size()) return 0;
  const NewDocumentTemplate& entry = templates[templateIndex];
  const std::wstring name = entry.templateName.empty() ? L"新建" + entry.typeName : entry.templateName;
  // The extension takes part in the search for a free name, then is appended because the result
  // comes without it.
  const std::wstring path = MakeUniqueName(JoinPath(parent, name), entry.extension) + entry.extension;
  if (IsPathTooLong(path)) return 0;
  if (!host_->CreateFromTemplate(path, entry)) return 0;
  ClearPendingPaths();
  AddPendingPath(path);
  AddNewItem(path);
  return 1;
}

// ---- copying local files into the mirror ----

void ZErozeimpl::CopyFilesIn(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback,
                             HWND parent) {
  if (IsCategoryRoot(target)) return;
  std::wstring message;
  // An empty message means a refusal without a tip.
  if (!CanUploadTo(sources, target, message)) {
    if (!message.empty()) host_->ShowTip(message, L"Vexa云盘");
    return;
  }
  // Virtual folders are views, so the copy goes to the real folder behind them, and the new-item
  // paths are built from that one too.
  const std::wstring real = IsCategoryOrVirtualPath(target) ? MapVirtualPath(target) : target;
  ClearPendingPaths();
  SelectAllItems(0);
  // From here until EndCopyIn, CancelOutUpload answers true without reaching the engine.
  copyingIn_.store(1);
  for (const std::wstring& source : sources) AddNewItem(JoinPath(real, NamePart(TrimTrailingSlashes(source))));
  host_->RunLocalCopy(sources, real, callback, parent);
}

// Target and sources must all have cloud paths, and one that has none stops the whole call. A
// return of 0 does not mean failure: the cloud operation started at the end returns 0 too, and
// only the safe box upload gives its own result.
int ZErozeimpl::CopyFilesInEx(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback,
                              HWND parent) {
  if (IsCategoryOrVirtualPath(target) || ToCloudPath(target).empty()) return 0;
  for (const std::wstring& source : sources)
    if (ToCloudPath(source).empty()) return 0;
  std::wstring safeTarget;
  if (host_->SafeBoxPathOf(target, safeTarget)) {
    std::vector<std::wstring> converted;
    for (const std::wstring& source : sources) {
      std::wstring safePath;
      // Sources without a safe box path are left out without notice; the upload goes on with the
      // rest, if there is one.
      if (host_->SafeBoxPathOf(source, safePath)) converted.push_back(safePath);
    }
    if (converted.empty()) return 0;
    return host_->SafeBoxUpload(converted, safeTarget);
  }
  if (IsDownloading() || IsUploading()) {
    host_->ShowTip(L"您正在上传或下载文件，请传输完成后再尝试。", L"Vexa云盘");
    return 0;
  }
  ClearPendingPaths();
  SelectAllItems(0);
  host_->RunCloudFileOperate(sources, target, callback, 2, parent);
  return 0;
}

// Unlike CopyFilesInEx this neither looks for a safe box target nor refuses while transfers run.
// Here too 0 is the only result, whether or not the operation was started.
int ZErozeimpl::CopyFilesInWithProgress(const std::vector<std::wstring>& sources, const std::wstring& target,
                                        void* callback, HWND parent) {
  if (ToCloudPath(target).empty()) return 0;
  for (const std::wstring& source : sources)
    if (ToCloudPath(source).empty()) return 0;
  ClearPendingPaths();
  SelectAllItems(0);
  host_->RunCloudFileOperate(sources, target, callback, 1, parent);
  return 0;
}

// ---- queries ----

bool ZErozeimpl::GetFileInfo(const std::wstring& path, FileItemRecord& out) {
  ZEroze* api = engine_.load();
  if (!api) return false;
  // Both conditions count: an answer of 1 with an empty local path is still no record. Callers
  // take false as "not known to the engine", which is also what they get when there is no engine.
  return api->GetFileInfo(path.c_str(), &out) == 1 && out.localPath[0] != 0;
}

// The mirror's root is present without asking. A path without a record is looked for on disk, but
// a record in the unknown or ignored state gives 0 even if the file is there.
int ZErozeimpl::HasFile(const std::wstring& path) {
  if (!engine_.load()) return 0;
  if (EqualsNoCase(TrimTrailingSlashes(path), TrimTrailingSlashes(GetDiskRoot()))) return 1;
  FileItemRecord record;
  if (!GetFileInfo(path, record)) return PathFileExistsW(path.c_str()) ? 1 : 0;
  return record.state != skyapi::kItemUnknown && record.state != skyapi::kItemIgnore ? 1 : 0;
}

// Has three results: 1 folder, 0 file, -1 no record. Compare with 1, as -1 would pass a plain
// truth test. Group paths are tried first, then the safe box, then the engine's records.
int ZErozeimpl::IsFolderPath(const std::wstring& path) {
  std::wstring groupId, groupPath, safePath;
  if (host_->GroupPathOf(path, groupId, groupPath)) {
    // The root of a group has no entry of its own to ask for, so it is answered here.
    if (groupPath.empty() || groupPath == L"/") return 1;
    return host_->GroupIsFolder(groupId, groupPath);
  }
  if (host_->SafeBoxPathOf(path, safePath)) return host_->SafeBoxIsFolder(safePath);
  FileItemRecord record;
  if (!GetFileInfo(path, record)) return -1;
  return record.isFolder ? 1 : 0;
}

// Appends to out without clearing it. The result is 1 whenever the engine gave a list, even if the
// filters left nothing to append.
int ZErozeimpl::GetPathInfoTree(const std::wstring& path, int flags, std::vector<FileItemRecord>& out,
                                int foldersOnly) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  uint32_t count = 0;
  skyapi::PathInfoEntry* array = api->GetPathInfoList(path.c_str(), flags, &count);
  if (!array) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    FileItemRecord record;
    // The copy below fills only the head, so the rest must be zeroed first; localPath then stays
    // empty for an entry without a path.
    skyapi::Zero(record);
    std::memcpy(&record, array[i].head, sizeof array[i].head);
    if (array[i].path) skyapi::CopyText(record.localPath, std::wstring(array[i].path, wcsnlen(array[i].path, skyapi::kPathChars)));
    if (record.state == skyapi::kItemIgnore) continue;
    if (foldersOnly && !record.isFolder) continue;
    out.push_back(record);
  }
  // The list belongs to the engine's allocator and goes back only after the records have been
  // copied out.
  api->FreePathInfoList(array);
  return 1;
}

// ---- the pending set and the new-items map ----

void ZErozeimpl::AddPendingPath(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  pending_.insert(Key(path));
}
void ZErozeimpl::RemovePendingPath(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  pending_.erase(Key(path));
}
bool ZErozeimpl::IsPending(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  return !pending_.empty() && pending_.count(Key(path)) != 0;  // no key made for an empty set
}
void ZErozeimpl::ClearPendingPaths() {
  std::lock_guard<std::mutex> hold(pendingLock_);
  pending_.clear();
}
// Enters the path with flag 0, not yet arrived. Adding a known path again resets its flag to 0.
void ZErozeimpl::AddNewItem(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(newItemsLock_);
  newItems_[Key(path)] = 0;
}
// Sets the flag only for a path that AddNewItem entered; others are ignored, so unrelated arrivals
// do not raise the count.
void ZErozeimpl::ConfirmNewItem(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(newItemsLock_);
  if (newItems_.empty()) return;
  auto it = newItems_.find(Key(path));
  if (it != newItems_.end()) it->second = 1;
}
size_t ZErozeimpl::TakeNewItemCount() {
  std::lock_guard<std::mutex> hold(newItemsLock_);
  size_t confirmed = 0;
  for (const auto& [path, flag] : newItems_) confirmed += flag ? 1 : 0;
  // One confirmed item is enough to empty the map: with 3 entries of which 2 are confirmed the
  // result is 2, and the third is forgotten. With none confirmed the map stays for a later call.
  if (confirmed > 0) newItems_.clear();
  return confirmed;
}

// ---- opening files ----

int ZErozeimpl::OpenLocalFile(const std::wstring& rawPath, const std::wstring& verb) {
  // Returns 1 once something was launched or the chooser opened, otherwise 0. An empty verb opens
  // the file with its default program, "OpenAs_RunDLL" goes straight to the chooser, and other
  // verbs are command lines.
  const std::wstring path = TrimTrailingSlashes(rawPath);
  if (path.empty() || !PathFileExistsW(path.c_str())) return 0;
  if (verb == L"OpenAs_RunDLL") return OpenWithDialog(path);
  bool launched = false;
  if (ExtensionOf(path) == L".lnk" && verb.empty()) {
    // A shortcut: its target is handed to the desktop's opener as a document. It is never
    // started as a program, whatever the shortcut names or carries as arguments.
    std::wstring target = path;
    // The filesystem calls report through this code instead of throwing. If the link cannot be
    // read, target stays the shortcut's own path.
    std::error_code ec;
    const std::filesystem::path link(win::WideToUtf8(path));
    if (std::filesystem::is_symlink(link, ec)) {
      std::filesystem::path to = std::filesystem::read_symlink(link, ec);
      // A relative link is resolved from the shortcut's folder, not the process's working folder:
      // /m/docs/a.lnk pointing to ../b.txt gives /m/b.txt after normalising.
      if (!ec && to.is_relative()) to = link.parent_path() / to;
      if (!ec) target = win::Utf8ToWide(to.lexically_normal().string());
    }
    if (!PathFileExistsW(target.c_str())) {
      const size_t x86 = target.find(L" (x86)");
      if (x86 == std::wstring::npos) return 0;
      // Removes the 6 characters of " (x86)", so "Program Files (x86)\App" is tried as "Program
      // Files\App". If that is missing too, the call ends with 0 and no chooser.
      target.erase(x86, 6);
      if (!PathFileExistsW(target.c_str())) return 0;
    }
    launched = win::OpenAsDocument(target);
  } else if (verb.empty()) {
    // Documents go to the desktop's opener with their own folder as working folder.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    // Kept in a variable because lpDirectory only points into it; the text has to live until the
    // call returns.
    const std::wstring folder = ParentPart(path);
    info.lpDirectory = folder.c_str();
    info.nShow = 1;
    launched = ShellExecuteExW(&info) != 0;
  } else {
    // The verb is a program with its arguments. It is split first and "%1" is replaced
    // inside each argument, so the path stays one argument whatever it holds; the program
    // is started directly, never through a shell.
    std::vector<std::wstring> arguments = win::SplitCommandLine(verb);
    // After each replacement the search goes on behind the inserted path. A path that itself
    // contains "%1" would otherwise be expanded again without end.
    for (std::wstring& argument : arguments)
      for (size_t at = argument.find(L"%1"); at != std::wstring::npos; at = argument.find(L"%1", at + path.size()))
        argument.replace(at, 2, path);
    if (!arguments.empty()) {
      std::wstring line = win::JoinCommandLine(arguments);
      // CreateProcessW may write into its command line, so it gets a mutable, zero-terminated
      // copy.
      std::vector<wchar_t> buffer(line.begin(), line.end());
      buffer.push_back(0);
      PROCESS_INFORMATION info{};
      launched = CreateProcessW(arguments[0].c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &info) != 0;
      if (launched) {
        // Closing the handles does not end the program; it only gives up this process's hold on
        // it, and both would leak otherwise.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
      }
    }
  }
  if (launched) return 1;
  // If the user cancelled, no second dialog follows. The code is the thread's last error, so a
  // call added between the launch and this check could overwrite it.
  if (GetLastError() == kErrorCancelled) return 0;
  return OpenWithDialog(path);
}

int ZErozeimpl::OpenRequestedFile(const std::wstring& path, const std::wstring& verb) {
  // Some failures in OpenLocalFile return without setting an error. Without this reset, a 1223
  // left over from earlier would suppress the tip below.
  SetLastError(0);
  if (OpenLocalFile(path, verb) != 0) return 1;
  if (GetLastError() != kErrorCancelled)
    host_->ShowTip(L"无法打开文件“" + NamePart(TrimTrailingSlashes(path)) + L"”。", L"Vexa云盘");
  return 0;
}

void ZErozeimpl::OnOpenDownloaded(std::uintptr_t record) {
  // Only a record this process handed over: another process can post the message too.
  if (const auto open = PostedRecords<OpenDownloadedRecord>::Take(record)) OpenRequestedFile(open->path, open->verb);
}

int ZErozeimpl::OpenWithDialog(const std::wstring& path) {
  const std::wstring ext = LowerCasePath(ExtensionOf(path));
  // The chooser is refused for programs and shortcuts; the lower-cased extension makes ".EXE"
  // match as well. OpenLocalFile then returns 0, and OpenRequestedFile shows its tip.
  if (ext == L".exe" || ext == L".com" || ext == L".bat" || ext == L".lnk") return 0;
  // The desktop's open-with chooser.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpVerb = L"openas";
  info.lpFile = path.c_str();
  return ShellExecuteExW(&info) ? 1 : 0;
}

// ---- the engine's move and copy results ----

int ZErozeimpl::SetFileOperateSink(IFileOperateSink* sink) {
  // The sink is kept as a plain pointer and not owned. Results are delivered under this lock, so
  // once a call with null returns, no delivery is still running and the old sink can be destroyed.
  std::lock_guard<std::mutex> hold(fileOpSinkLock_);
  fileOpSink_ = sink;
  return 1;
}

void ZErozeimpl::OnFileOpResult(uint32_t code, const void* data, uint32_t length) {
  if (!data) return;
  // Held through the callback: a sink that calls SetFileOperateSink from inside it would lock up,
  // as the mutex is not recursive. With no sink set, the result is dropped.
  std::lock_guard<std::mutex> hold(fileOpSinkLock_);
  if (fileOpSink_) fileOpSink_->OnFileOpResult(code, data, length);
}

}  // namespace desk
