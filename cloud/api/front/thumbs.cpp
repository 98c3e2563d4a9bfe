/*
 * Keeps a queue of thumbnail work and turns it into cached files on disk and ready messages to the
 * host. A path list enters as a state 0 task, which the worker splits into downloads (state 1) and
 * local creations (state 2), while RequestThumbs queues downloads directly. Each Step starts
 * waiting downloads and makes at most one local thumbnail; finished transfers return through
 * OnHttpTaskEvent. Both routes write a temporary file, stamp it with the source's modification
 * time and move it into place, and later lookups compare that stamp. lock_ guards queue_ and
 * finished_, and sizeLock_ guards the size fields. Lookups find nothing until SetThumbDir and
 * Start have been called.
 */
#include "front/thumbs.h"

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "engine/thread.h"
#include "front/callback.h"
#include "front/path_rules.h"
#include "front/time_util.h"
#include "request/command_table.h"
#include "request/http_binding.h"
#include "win/error.h"
#include "win/time.h"

namespace skyapi {
namespace {

constexpr int kLogThumb = 13;
// Every extension, the last one included, ends with a bar, because InList searches for the
// extension plus a bar. Without it ".jp" would match ".jpg".
const wchar_t* kImageTypesWithGif = L".bmp|.gif|.jpg|.jpeg|.png|";
const wchar_t* kImageTypes = L".bmp|.jpg|.jpeg|.png|";
const wchar_t* kVideoTypes =
    L".avi|.rm|.rmvb|.wmv|.mpg|.mpeg|.mkv|.flv|.scm|.mov|.3g2|.3gp|.3gp2|.3gpp|.mp4|.amv|.csf|.ivf|.mts|.swf|.vob|"
    L".f4v|.bhd|.pfv|.xv|.qmv|";

// "PHOTO.JPG" is looked up as ".jpg|". Only the part from the last dot counts, and a name without
// a dot is in no list.
bool InList(const std::wstring& path, const std::wstring& list) {
  const std::wstring name = GetFileName(path);
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = name.substr(dot);
  MakeLowerAscii(ext);
  return list.find(ext + L"|") != std::wstring::npos;
}

std::vector<std::wstring> SplitLines(const std::wstring& list) {
  std::vector<std::wstring> pieces, out;
  util::SplitToVector(list, L'\n', pieces, false);
  // The cap counts empty lines too, since they are dropped only afterwards.
  if (pieces.size() > 16384) pieces.resize(16384);
  for (const std::wstring& p : pieces)
    if (!p.empty()) out.push_back(p);
  return out;
}

std::wstring Lower(std::wstring s) {
  MakeLowerAscii(s);
  return s;
}

}  // namespace

// The safe box test has to come first, because such a path also contains the shorter marker tested
// next.
uint32_t ClassifyThumbPath(const std::wstring& localPath) {
  if (localPath.find(L".Vexacache/safebox/") != std::wstring::npos) return kThumbSafeBox;
  if (localPath.find(L".Vexacache") != std::wstring::npos) return kThumbCached;
  return kThumbNormal;
}

bool IsLocalImageType(const std::wstring& path) { return InList(path, kImageTypesWithGif); }
bool IsThumbTypePath(const std::wstring& path) { return InList(path, std::wstring(kImageTypesWithGif) + kVideoTypes); }
bool IsImageTypePath(const std::wstring& path) { return InList(path, kImageTypes); }

// The event is manual-reset: it stays signalled until Step finds the queue empty, so one signal
// covers many queued tasks.
ThumbsMgr::ThumbsMgr(IThumbHost& host) : host_(host), wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ThumbsMgr::~ThumbsMgr() {
  // The worker has to be gone before its tasks are released and the event it waits on is closed.
  Stop();
  ReleaseTasks();
  CloseHandle(wake_);
}

void ThumbsMgr::ReleaseAll(const std::vector<IHttpTask*>& tasks) {
  for (IHttpTask* task : tasks) task->Release();
}

// Collects the pointers under lock_ and releases them after it is dropped. Queue entries stay, but
// with no transfer attached.
void ThumbsMgr::ReleaseTasks() {
  std::vector<IHttpTask*> held;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    held.swap(finished_);
    for (Task& t : queue_) {
      if (t.http) held.push_back(t.http);
      t.http = nullptr;
      t.httpId = 0;
    }
  }
  ReleaseAll(held);
}

void ThumbsMgr::Release(Task& task) {
  if (task.http) task.http->Release();
  // Clearing the pointer makes a second call on the same entry harmless.
  task.http = nullptr;
}

void ThumbsMgr::Start() {
  if (running_) return;
  // Set before the thread starts, because FindValidThumb and ProcessPull do nothing while it is
  // false.
  running_ = true;
  thread::Start();
}

void ThumbsMgr::Stop() {
  if (!running_) return;
  thread::Stop();
  running_ = false;
}

// Takes "width_height", such as "96_72". Empty text switches the work off but keeps the last size;
// malformed or non-positive text switches it on and also keeps the last size.
void ThumbsMgr::SetSize(const std::wstring& text) {
  if (text.empty()) {
    enabled_ = false;
    return;
  }
  enabled_ = true;
  {
    std::lock_guard<std::mutex> hold(sizeLock_);
    // Setting the same size again must not cancel the work already queued for it.
    if (text == sizeText_) return;
  }
  const size_t bar = text.find(L'_');
  if (bar == std::wstring::npos || bar == 0) return;
  const int width = SafeToInt(text.substr(0, bar).c_str());
  const int height = SafeToInt(text.substr(bar + 1).c_str());
  if (width <= 0 || height <= 0) return;
  {
    std::lock_guard<std::mutex> hold(sizeLock_);
    width_ = width;
    height_ = height;
    // Rebuilt from the parsed numbers, because this text is both a folder name in the cache path
    // and the key NotifyReady compares.
    sizeText_ = std::to_wstring(width) + L"_" + std::to_wstring(height);
  }
  // Tasks carry the size text they were queued with, and NotifyReady drops results of another
  // size, so work for the former size has no more use.
  CancelAllQueued(7);
  engine::WriteSyncLog(0, L"[UI] ThumbSetSize %s\r\n", text);
}

// Returns a copy made under the lock, so a caller's text cannot change when SetSize runs on
// another thread.
std::wstring ThumbsMgr::SizeText() {
  std::lock_guard<std::mutex> hold(sizeLock_);
  return sizeText_;
}

int ThumbsMgr::SetThumbDir(const std::wstring& folder) {
  folder_ = folder;
  std::wstring base = folder;
  while (!base.empty() && base.back() == L'/') base.pop_back();
  // Trailing slashes were stripped so that the parent is that of the folder itself:
  // "/data/thumbs/" is first cut to "/data/thumbs". Safe box thumbnails thus lie beside the normal
  // folder, and each can be deleted on its own.
  safeBoxFolder_ = GetParentDir(base) + L"/thumbs_safebox/";
  return 1;
}

// The name derives from the cloud path, and its first two characters form a subfolder: size
// "96_72" and key "ab12" give "96_72/ab/ab12.Vexacache". Empty sizeText means the current size.
std::wstring ThumbsMgr::GetCachePath(const std::wstring& localPath, const std::wstring& sizeText) {
  const std::wstring name = PathKey(host_.CloudPathOf(localPath));
  const std::wstring size = sizeText.empty() ? SizeText() : sizeText;
  const std::wstring relative = size + L"/" + name.substr(0, 2) + L"/" + name + L".Vexacache";
  return util::JoinPath(ClassifyThumbPath(localPath) == kThumbSafeBox ? safeBoxFolder_ : folder_, relative);
}

// Returns an empty string when there is no usable thumbnail. It also deletes a stale or
// zero-length file it meets, so it is more than a query.
std::wstring ThumbsMgr::FindValidThumb(const std::wstring& localPath, uint32_t mtime, const std::wstring& sizeText) {
  if (!running_ || folder_.empty()) return {};
  const std::wstring path = GetCachePath(localPath, sizeText);
  FileInfo info{};
  if (!engine::GetFileInfo(path, info)) return {};
  // The file's write time is the source's modification time, set when it was saved, so a changed
  // source shows up as a mismatch.
  if (TimesMatch(static_cast<uint32_t>(info.lastWriteTime), mtime, false) && info.size != 0) return path;
  engine::WriteSyncLog(kLogThumb, L"[thumb] expired thumb:%u, disk:%u, %s\r\n", static_cast<uint32_t>(info.lastWriteTime),
                       mtime, localPath);
  engine::RemoveFile(path);
  return {};
}

// An empty thumbPath tells the host that no thumbnail is available for this file.
void ThumbsMgr::NotifyReady(const std::wstring& localPath, const std::wstring& thumbPath, const std::wstring& sizeText) {
  if (sizeText != SizeText()) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] notify ui skip, size diff\r\n");
    return;
  }
  auto record = std::make_unique<ThumbReadyRecord>();
  // The whole record is handed over by size, so bytes not filled below have to be zero rather than
  // leftover memory.
  std::memset(record.get(), 0, sizeof *record);
  record->count = 1;
  CopyText(record->entries[0].localPath, localPath);
  CopyText(record->entries[0].thumbPath, thumbPath);
  CopyText(record->sizeText, 16, sizeText);
  host_.Notify(CLOUDMSG_THUMB_READY, sizeof *record, record.get());
}

// Makes the new list replace the old one. Pending lists always go; downloads and creations stay
// only if their path is on the new list, compared without regard to ASCII case. A download already
// under way is dropped too, and if its result still arrives, OnDownloadDone finds no entry for it.
void ThumbsMgr::ApplyWantedSet(const std::wstring& list) {
  std::set<std::wstring> wanted;
  for (const std::wstring& p : SplitLines(list)) wanted.insert(Lower(p));
  engine::WriteSyncLog(kLogThumb, L"[thumb] pull %d items\r\n", static_cast<int>(wanted.size()));
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    const bool keep = wanted.count(Lower(it->localPath)) != 0;
    if (it->state == 0) {
      engine::WriteSyncLog(kLogThumb, L"[thumb] cancel old pull\r\n");
    } else if (keep) {
      ++it;
      continue;
    } else if (it->state == 1) {
      engine::WriteSyncLog(kLogThumb, L"[thumb] down %d cancel: %s\r\n", it->httpId, it->relativePath);
    } else {
      engine::WriteSyncLog(kLogThumb, L"[thumb] cancel create: %s\r\n", it->relativePath);
    }
    Release(*it);
    it = queue_.erase(it);
  }
}

// A null list counts as empty and so cancels everything queued. The lookups for each path are left
// to the worker.
void ThumbsMgr::PullThumbs(const wchar_t* list) {
  const std::wstring text = list ? list : L"";
  ApplyWantedSet(text);
  Task task;
  task.state = 0;
  // In a state 0 task this field holds the whole newline-separated list, not one path.
  task.localPath = text;
  task.sizeText = SizeText();
  task.created = GetTickCount();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  queue_.push_back(task);
  SetEvent(wake_);
}

// Tries the cheapest source first for each path: a valid cached file, then creation from local
// content, then a download. Step calls this with lock_ held, and the helpers lock it again, which
// is why the mutex is recursive.
void ThumbsMgr::ProcessPull(const Task& task) {
  if (!enabled_ || !running_) return;
  for (const std::wstring& path : SplitLines(task.localPath)) {
    FileItemRecord record;
    Zero(record);
    // A path the host has no record for is skipped without a ready message.
    if (!host_.CacheFileInfo(path, record)) continue;
    const std::wstring found = FindValidThumb(path, FileTimeToUnix(record.modified), SizeText());
    if (!found.empty()) {
      NotifyReady(path, found, SizeText());
      continue;
    }
    if (TryQueueLocalCreate(record)) continue;
    CloudNode item;
    SyncItemFromFileItem(item, record);
    item.serverPath = host_.CloudPathOf(path);
    AddDownload(item, path);
  }
}

// Returns true only if a task was queued; on false, ProcessPull goes on to a download.
bool ThumbsMgr::TryQueueLocalCreate(const FileItemRecord& record) {
  const std::wstring local = record.localPath;
  if (!enabled_ || !IsLocalImageType(local)) return false;
  const uint32_t mtime = FileTimeToUnix(record.modified);
  FileInfo info{};
  const bool present = engine::GetFileInfo(local, info) && info.size > 0;
  // A missing or zero-length file still qualifies if the host names a copy for the same time and
  // size; LocalCreate asks for that copy again when the file itself fails.
  if (!present && host_.CheckCopyCache(local, mtime, static_cast<uint64_t>(record.size)).empty()) return false;
  Task task;
  task.state = 2;
  task.sizeText = SizeText();
  task.localPath = local;
  task.relativePath = host_.CloudPathOf(local);
  task.mtime = mtime;
  task.size = static_cast<uint64_t>(record.size);
  task.kind = ClassifyThumbPath(local);
  task.created = GetTickCount();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  queue_.push_back(task);
  SetEvent(wake_);
  return true;
}

void ThumbsMgr::AddDownload(const CloudNode& item, const std::wstring& localPath) {
  if (!IsThumbTypePath(item.serverPath.empty() ? localPath : localPath)) return;
  // An empty file has nothing to draw, so the host is answered at once with no thumbnail.
  if (item.size == 0) {
    NotifyReady(localPath, L"", SizeText());
    return;
  }
  const std::wstring source = item.name;
  if (source.empty()) return;
  if (!FindValidThumb(localPath, item.mtime, SizeText()).empty()) return;
  // The duplicate search and the insertion share one hold of the lock, so two callers cannot both
  // queue the same download.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const Task& t : queue_) {
    if (t.state == 1 && t.source == source && t.relativePath == item.serverPath) {
      engine::WriteSyncLog(kLogThumb, L"[thumb] already downing %s\r\n", item.serverPath);
      return;
    }
  }
  Task task;
  task.state = 1;
  task.sizeText = SizeText();
  task.source = source;
  task.relativePath = item.serverPath;
  task.localPath = localPath;
  task.size = item.size;
  task.mtime = item.mtime;
  task.kind = ClassifyThumbPath(localPath);
  task.created = GetTickCount();
  queue_.push_back(task);
  SetEvent(wake_);
}

// Does the cache lookups on the calling thread and falls back to downloads only; it never queues a
// local creation.
void ThumbsMgr::RequestThumbs(const ThumbRequestRecord* records, int count) {
  if (!records || count <= 0) return;
  std::wstring list;
  // Builds the newline-separated form that ApplyWantedSet splits again.
  for (int i = 0; i < count; ++i) list += std::wstring(records[i].localPath) + L"\n";
  ApplyWantedSet(list);
  for (int i = 0; i < count; ++i) {
    const std::wstring local = records[i].localPath;
    CloudNode item;
    item.serverPath = host_.CloudPathOf(local);
    item.size = records[i].size;
    item.mtime = FileTimeToUnix(records[i].lastWrite);
    item.name = records[i].source;
    const std::wstring found = FindValidThumb(local, item.mtime, SizeText());
    if (!found.empty()) NotifyReady(local, found, SizeText());
    else AddDownload(item, local);
  }
}

// Drops work whose kind is in mask. Downloads already started stay, and waiting tasks whose file
// lies directly in folder are spared; an empty folder spares none. Pending lists get no such
// exemption, as they can span many folders.
void ThumbsMgr::CancelQueued(const std::wstring& folder, uint32_t mask) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    const bool ofKind = (it->kind & mask) != 0;
    const bool waiting = (it->state == 1 && it->httpId == 0) || it->state == 2;
    const bool keptFolder = !folder.empty() && Lower(folder) == Lower(GetParentDir(it->localPath));
    if (ofKind && (it->state == 0 || (waiting && !keptFolder))) {
      Release(*it);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

int ThumbsMgr::CleanSafeBoxThumbs() {
  if (safeBoxFolder_.empty()) return 0;
  const bool ok = engine::DeletePath(safeBoxFolder_);
  engine::WriteSyncLog(0, L"[thumb safebox] clean ok:%d\r\n", ok ? 1 : 0);
  return ok;
}

// The result speaks for the normal folder only; a failure to delete the safe box folder is just
// logged. With no folder set, neither is touched.
int ThumbsMgr::CleanThumbs() {
  if (folder_.empty()) return 0;
  CleanSafeBoxThumbs();
  const bool ok = engine::DeletePath(folder_);
  engine::WriteSyncLog(0, L"[thumb] clean ok:%d\r\n", ok ? 1 : 0);
  return ok;
}

size_t ThumbsMgr::QueueLength() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return queue_.size();
}

void ThumbsMgr::Run() {
  engine::NameCurrentThread("Api.Thumbs");
  HANDLE handles[2] = {StopEvent(), wake_};
  while (true) {
    // The stop event is listed first, so it wins when both are signalled. The one-second timeout
    // makes Step run even without a wake, which releases finished transfers.
    const DWORD wait = WaitForMultipleObjects(2, handles, FALSE, 1000);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED) break;
    Step();
    // wake_ stays signalled while tasks remain, so without this pause the loop would spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ThumbsMgr::Step() {
  std::vector<IHttpTask*> done;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    done.swap(finished_);
  }
  ReleaseAll(done);
  // Finished transfers are released even while thumbnails are switched off; the queue just rests.
  if (!enabled_) return;
  Task create;
  bool haveCreate = false;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Reset under the lock that producers hold while they push and signal, so a wake cannot be
    // lost in between.
    if (queue_.empty()) ResetEvent(wake_);
    const uint32_t now = GetTickCount();
    int runningDownloads = 0;
    // A download queued 180 seconds ago or more no longer takes one of the 15 slots, so stuck
    // transfers cannot block the rest for good.
    for (const Task& t : queue_)
      if (t.httpId != 0 && now - t.created < 180000) ++runningDownloads;
    for (auto it = queue_.begin(); it != queue_.end();) {
      // The 100 ms wait lets a newer list cancel the creation before any decoding starts. Unsigned
      // subtraction survives the tick counter's wrap: 16 minus 4294967280 is 32.
      if (it->state == 2 && !haveCreate && now - it->created >= 100) {
        create = *it;
        haveCreate = true;
        it = queue_.erase(it);
        continue;
      }
      if (it->state == 1 && it->httpId == 0 && runningDownloads < 15 && now - it->created > 10) {
        // When no transfer can be created the entry stays waiting and is tried again in a later
        // step.
        if (StartDownload(*it)) ++runningDownloads;
      } else if (it->state == 0) {
        // Copied because erase destroys the entry. ProcessPull then appends to queue_ while the
        // iterator is live, so the container must keep iterators valid on push_back, as std::list
        // does.
        const Task pull = *it;
        it = queue_.erase(it);
        ProcessPull(pull);
        continue;
      }
      ++it;
    }
  }
  // Runs after lock_ is dropped, so slow decoding does not block callers. The task has left the
  // queue by now and can no longer be cancelled.
  if (haveCreate) LocalCreate(create);
}

// Called with lock_ held, so a callback on another thread cannot search for the id before it is
// stored in the entry.
bool ThumbsMgr::StartDownload(Task& task) {
  IHttpLibrary* library = host_.HttpLibrary();
  IHttpTask* http = library ? library->CreateTask() : nullptr;
  if (!http) return false;
  http->SetCallback(this);
  http->SetOptionInt("redirect_mode", 1);
  Release(task);
  task.http = http;
  task.httpId = http->GetTaskId();
  // Normal files are asked for by cloud path and size through the host's command; the other kinds
  // fetch their source address directly and need the headers set here.
  if (task.kind == kThumbNormal) {
    std::wstring cloud = task.relativePath;
    for (wchar_t& c : cloud)
      if (c == L'\\') c = L'/';
    host_.SendOnTask(http, kCmdGetThumb, cloud, task.sizeText);
  } else {
    http->SetHeaderA("User-Agent", host_.UserAgent().c_str());
    http->SetHeaderA("Pragma", "no-cache");
    http->SetHeaderA("Cookie", ("token=" + host_.Token() + ";").c_str());
    http->SetOptionInt("timeout", 20);
    http->SetOptionInt("retry_delay", 10000);
    http->SetOptionInt("retry_delay_next", 10);
    http->SetOptionInt("retry", 10);
    http->Start(0, task.source.c_str());
  }
  engine::WriteSyncLog(kLogThumb, L"[thumb] down %d start %s\r\n", task.httpId, task.relativePath);
  return true;
}

// Handles only states 2 and 3. State 2 brings a body, which the checks below may still turn into a
// failure; state 3 is a failure already.
void ThumbsMgr::OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) {
  if (!task || !result || (result->state != 2 && result->state != 3)) return;
  int state = result->state;
  std::wstring reason, note;
  auto header = [&](const wchar_t* name) -> std::wstring {
    wchar_t buffer[1024] = {};
    int length = 1023;
    // The one-character marker stands for a missing header, which keeps it apart from one that is
    // present but empty.
    return task->GetHeader(name, buffer, &length) ? std::wstring(buffer) : std::wstring(L"\x1");
  };
  if (state == 2) {
    if (header(L"errno") == L"7001") {
      state = 3;
      reason = L"server create failed";
    }
    const std::wstring type = header(L"Content-Type");
    // A reply without a content type passes; only a stated type that is not an image is refused.
    if (type != L"\x1" && type.find(L"image") == std::wstring::npos) {
      state = 3;
      reason = L"not image";
    }
    const std::wstring cache = header(L"X-Cache");
    if (cache != L"\x1") note = L"(" + cache + L", " + std::to_wstring(result->speed / 1024) + L"KB/s)";
    // The limit is 4 MiB, and a body of exactly 4194304 bytes still passes.
    if (result->bodyLength > 4194304) {
      state = 3;
      reason = L"too big";
    }
  }
  const int id = task->GetTaskId();
  if (state == 3) {
    if (!reason.empty()) engine::WriteSyncLog(kLogThumb, L"[thumb] down %d failed(%s)\r\n", id, reason);
    else
      engine::WriteSyncLog(kLogThumb, L"[thumb] down %d failed(%d-%d)\r\n", id, result->transportError,
                           result->httpStatus);
    // A failure travels as zero length, which OnDownloadDone turns into a ready message without a
    // thumbnail.
    OnDownloadDone(id, nullptr, 0, note);
    return;
  }
  OnDownloadDone(id, result->body, result->bodyLength, note);
}

void ThumbsMgr::OnDownloadDone(int id, const char* data, size_t length, const std::wstring& note) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = queue_.begin();
  while (it != queue_.end() && !(it->state == 1 && it->httpId == id)) ++it;
  // A download cancelled while under way ends here, since its entry has been erased.
  if (it == queue_.end()) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] unknown taskid: %d, bytes:%d\r\n", id, static_cast<int>(length));
    return;
  }
  Task task = *it;
  // The copy now holds the transfer pointer, which goes to finished_ below.
  it->http = nullptr;
  queue_.erase(it);
  // A valid file may have appeared since the task was queued; it is kept and the downloaded bytes
  // are dropped.
  if (!FindValidThumb(task.localPath, task.mtime, task.sizeText).empty()) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] down %d skip  %s\r\n", id, task.relativePath);
  } else if (length > 0) {
    if (SaveDownloaded(task, data, length))
      engine::WriteSyncLog(kLogThumb, L"[thumb] down %d ok    %s %s\r\n", id, task.relativePath, note);
  } else {
    NotifyReady(task.localPath, L"", task.sizeText);
  }
  // The library's task is released by the next step, outside its own callback.
  if (task.http) finished_.push_back(task.http);
}

// Writes beside the final path and moves the file over, so a partial body never appears under the
// name that FindValidThumb checks.
bool ThumbsMgr::SaveDownloaded(const Task& task, const char* data, size_t length) {
  const std::wstring path = GetCachePath(task.localPath, task.sizeText);
  const std::wstring temp = path + L".tmp";
  engine::CreateDirectoryTree(path, false);
  HANDLE file = OpenFileForWrite(temp);
  if (file == INVALID_HANDLE_VALUE) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] save error (createfile)%d\r\n", static_cast<int>(GetLastError()));
    return false;
  }
  DWORD written = 0;
  WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
  // Stamped before the move; a file at the final path with another time would count as expired and
  // be deleted.
  engine::SetFileTimes(temp, 0, task.mtime);
  if (written < length) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] save error (writefile)%d\r\n", static_cast<int>(GetLastError()));
    engine::RemoveFile(temp);
    return false;
  }
  engine::RemoveFile(path);
  if (!engine::MovePath(temp, path)) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] save error (movefile)%d\r\n", static_cast<int>(GetLastError()));
    engine::RemoveFile(temp);
    return false;
  }
  NotifyReady(task.localPath, path, task.sizeText);
  return true;
}

// Runs on the worker without lock_. A failure is only logged, with no ready message to the host.
void ThumbsMgr::LocalCreate(const Task& task) {
  if (!FindValidThumb(task.localPath, task.mtime, task.sizeText).empty()) return;
  const std::wstring path = GetCachePath(task.localPath, task.sizeText);
  const std::wstring temp = path + L".tmp";
  engine::CreateDirectoryTree(path, false);
  const uint32_t start = GetTickCount();
  int width, height;
  {
    // Both numbers are read under one hold, so a size change cannot mix an old width with a new
    // height.
    std::lock_guard<std::mutex> hold(sizeLock_);
    width = width_;
    height = height_;
  }
  bool ok = CreateThumbnailJpeg(task.localPath, temp, width, height);
  if (!ok) {
    // The file may be absent or undecodable, so the host's copy for the same time and size gets a
    // second try.
    const std::wstring copy = host_.CheckCopyCache(task.localPath, task.mtime, task.size);
    if (!copy.empty()) ok = CreateThumbnailJpeg(copy, temp, width, height);
  }
  if (!ok) {
    engine::WriteSyncLog(kLogThumb, L"[thumb] LocalCreate error(gdi+): %s\r\n", task.relativePath);
  } else {
    engine::SetFileTimes(temp, 0, task.mtime);
    engine::RemoveFile(path);
    if (!engine::MovePath(temp, path)) {
      engine::WriteSyncLog(kLogThumb, L"[thumb] LocalCreate error (movefile)%d\r\n", static_cast<int>(GetLastError()));
    } else {
      engine::WriteSyncLog(kLogThumb, L"[thumb] LocalCreate ok: %s, cost %.1f\r\n", task.relativePath,
                           (GetTickCount() - start) / 1000.0);
      NotifyReady(task.localPath, path, task.sizeText);
    }
  }
  // Clears what a failed creation or move left behind; after a successful move nothing remains
  // under this name.
  engine::RemoveFile(temp);
}

}  // namespace skyapi
