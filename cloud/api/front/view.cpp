#include "front/view.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sync_log.h"
#include "front/callback.h"
#include "front/path_rules.h"
#include "front/status_cache.h"
#include "front/util.h"
#include "win/sync.h"
#include "win/time.h"

namespace skyapi {
namespace {
constexpr int kLogUi = 5;

void ReplaceChar(std::wstring& s, wchar_t from, wchar_t to) { std::replace(s.begin(), s.end(), from, to); }
}  // namespace

// ---- the filter ----

void ViewFilter::SetText(const std::wstring& input) {
  keywords.clear();
  matchedWords.clear();
  singleChar = 0;
  isSearch = 0;
  if (input.empty()) return;
  std::wstring text = input;
  isSearch = text.find(L";*.") == std::wstring::npos;
  if (isSearch) {
    for (wchar_t sep : {L'；', L',', L'，', L' ', L'　', L'?', L'？'}) ReplaceChar(text, sep, L';');
    for (wchar_t& c : text) {
      if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<wchar_t>(c - 0xFF10 + L'0');
      else if (c >= 0xFF41 && c <= 0xFF5A) c = static_cast<wchar_t>(c - 0xFF41 + L'a');
      else if (c >= 0xFF21 && c <= 0xFF3A) c = static_cast<wchar_t>(c - 0xFF21 + L'a');
    }
    static const std::pair<wchar_t, wchar_t> kPunct[] = {
        {0x3002, L'.'}, {0xFF0B, L'+'}, {0xFF0D, L'-'}, {0xFF05, L'%'}, {0xFF1A, L':'}, {0xFF20, L'@'},
        {0xFF03, L'#'}, {0xFF06, L'&'}, {0xFF01, L'!'}, {0xFF08, L'('}, {0xFF09, L')'}, {0x3010, L'['},
        {0x300E, L'['}, {0x3011, L']'}, {0x300F, L']'}, {0x300A, L'<'}, {0x300B, L'>'}};
    for (const auto& [from, to] : kPunct) ReplaceChar(text, from, to);
  }
  text = text.substr(0, 65535);
  std::vector<std::wstring> pieces;
  util::SplitToVector(text, L';', pieces, false);
  if (pieces.size() > 16384) pieces.resize(16384);
  for (std::wstring piece : pieces) {
    const size_t b = piece.find_first_not_of(L" \t\r\n");
    const size_t e = piece.find_last_not_of(L" \t\r\n");
    piece = b == std::wstring::npos ? std::wstring() : piece.substr(b, e - b + 1);
    piece.erase(std::remove(piece.begin(), piece.end(), L'*'), piece.end());
    MakeLowerAscii(piece);
    if (!piece.empty()) keywords.insert(piece);
    if (isSearch && keywords.size() == 5) break;
  }
  if (keywords.size() == 1 && keywords.begin()->size() == 1 && static_cast<uint32_t>((*keywords.begin())[0]) < 0x80)
    singleChar = (*keywords.begin())[0];
}

bool ViewFilter::IsInsideScope(const std::wstring& path) const {
  return !scopeFolder.empty() && path.size() > scopeFolder.size() && path[scopeFolder.size()] == L'/' &&
         path.compare(0, scopeFolder.size(), scopeFolder) == 0;
}

std::wstring ViewFilter::GetMatchedWords() const {
  std::wstring out;
  for (const std::wstring& w : matchedWords) out += (out.empty() ? L"" : L" ") + w;
  return out;
}

// ---- the view thread ----

void FreeViewArray(FileItemRecord* items) { std::free(items); }

static FileItemRecord* NewArray(size_t count) {
  return static_cast<FileItemRecord*>(std::malloc(count ? count * sizeof(FileItemRecord) : 1));
}

CViewInterface::~CViewInterface() { Stop(); }

int CViewInterface::Stop() {
  SetEvent(queue_.Event());
  return CMyThread::Stop();
}

bool CViewInterface::Queue(ViewRequest request) {
  if (!IsRunning()) return false;
  queue_.Push(request);
  return true;
}

static ViewRequest MakeRequest(ViewKind kind, const wchar_t* path, int32_t limit) {
  ViewRequest r;
  r.kind = static_cast<uint32_t>(kind);
  CopyText(r.path, path ? path : L"");
  r.limit = limit == 0 ? -1 : limit;
  return r;
}

bool CViewInterface::ViewDirectory(const wchar_t* path, int32_t limit) {
  if (!path || !IsRunning()) return false;
  const std::wstring root = host_.Root();
  if (!IsUnderRoot(root, path)) {
    engine::WriteSyncLog(0, L"[UI] invalid view path %s, root is %s\r\n", std::wstring(path), root);
    return false;
  }
  return Queue(MakeRequest(ViewKind::Directory, path, limit));
}

bool CViewInterface::ViewCategory(const wchar_t* text, int32_t limit) {
  return Queue(MakeRequest(ViewKind::Category, text, limit));
}

bool CViewInterface::ViewBrowserFolder(const wchar_t* path, int32_t limit) {
  if (!path) return false;
  return Queue(MakeRequest(ViewKind::BrowserFolder, path, limit));
}

bool CViewInterface::PostItemChange(const FileItemRecord& record, uint32_t kind) {
  ViewRequest r;
  r.kind = static_cast<uint32_t>(kind ? ViewKind::ItemDelete : ViewKind::ItemUpdate);
  r.record = record;
  return Queue(r);
}

bool CViewInterface::PostNotifyParent(const std::wstring& path) {
  ViewRequest r;
  r.kind = static_cast<uint32_t>(ViewKind::NotifyParent);
  CopyText(r.record.localPath, path);
  return Queue(r);
}

void CViewInterface::PostClearView(uint32_t flag) {
  ViewRequest r;
  r.kind = static_cast<uint32_t>(ViewKind::ClearView);
  r.clearFlag = flag;
  Queue(r);
}

void CViewInterface::FlushView() {
  engine::WriteSyncLog(0, L"FlushView\r\n");
  host_.Notify(CLOUDMSG_FLUSH_VIEW, 0, nullptr);
}

int CViewInterface::Run() {
  engine::NameCurrentThread("Api.View");
  current_.clear();
  filter_.SetText(L"");
  lastFlush_ = GetTickCount();
  while (IsRunning()) {
    ViewRequest request;
    if (!queue_.Pop(request)) {
      if (WaitForSingleObject(queue_.Event(), 1000) != WAIT_OBJECT_0) continue;
      if (!queue_.Pop(request)) continue;
    }
    if (GetTickCount() - lastFlush_ > 500) {
      lastFlush_ = GetTickCount();
      FlushPendingParents();
    }
    Handle(request);
  }
  return 0;
}

bool CViewInterface::Gate() {
  const uint32_t status = host_.PublicStatus();
  return status != 0 && status != 1 && status != 2;
}

void CViewInterface::SendBatch(uint32_t code, const std::wstring& viewPath, FileItemRecord* items, uint32_t count,
                               uint32_t total, const std::wstring& words) {
  ViewItemRecord record;
  std::memset(&record, 0, sizeof record);
  record.items = items;
  record.count = count;
  record.total = total;
  CopyText(record.viewPath, viewPath);
  CopyText(record.matchedWords, words);
  host_.Notify(code, sizeof record, &record);
}

void CViewInterface::Refresh(FileItemRecord& record) {
  host_.Cache().GetFileInfoProgress(record.localPath, record);
}

static void LogListed(const FileItemRecord& r) {
  engine::WriteSyncLog(kLogUi, L"[UI] [LIST_DEBUG] %s %d%% %s %s\r\n", ItemStateName(r.state), r.progress,
                       GetFileName(r.localPath), r.shared ? L"[share]" : L"");
}

void CViewInterface::ListDirectory(const ViewRequest& r) {
  if (host_.Root().empty()) return;
  filter_.SetText(L"");
  current_ = r.path;
  if (current_.size() > 1 && current_.back() == L'/') current_.pop_back();
  if (!Gate()) return;
  std::vector<FileItemRecord> children;
  host_.Cache().ListChildren(current_, children);
  std::wstring cloud = host_.CloudPath(current_);
  engine::WriteSyncLog(kLogUi, L"[UI] view %d items: %s\r\n", static_cast<int>(children.size()),
                       cloud.empty() ? std::wstring(L"/") : cloud);
  if (children.empty()) {
    // A known folder that is empty is answered too (an empty batch, as a search that found
    // nothing), so the client's listing of it ends; an unknown path is not.
    std::wstring root = host_.Root();
    if (root.size() > 1 && root.back() == L'/') root.pop_back();
    FileItemRecord stored;
    const bool folder = current_ == root || (host_.Cache().GetItem(current_, stored) && stored.isFolder != 0);
    if (FileItemRecord* none = folder ? NewArray(0) : nullptr) SendBatch(CLOUDMSG_VIEW_UPDATE, current_, none, 0, 0, L"");
    return;
  }
  size_t next = 0;
  while (next < children.size()) {
    size_t n = children.size() - next;
    if (r.limit != 0 && n > static_cast<uint32_t>(r.limit)) n = static_cast<uint32_t>(r.limit);
    FileItemRecord* items = NewArray(n);
    if (!items) return;
    for (size_t i = 0; i < n; ++i) {
      items[i] = children[next + i];
      Refresh(items[i]);
      LogListed(items[i]);
    }
    next += n;
    SendBatch(CLOUDMSG_VIEW_UPDATE, current_, items, static_cast<uint32_t>(n), 0, L"");
  }
}

void CViewInterface::OneBatch(std::vector<FileItemRecord>& found, int32_t limit, const std::wstring& viewPath) {
  size_t n = found.size();
  if (limit != 0 && n > static_cast<uint32_t>(limit)) n = static_cast<uint32_t>(limit);
  FileItemRecord* items = NewArray(n);
  for (int retry = 0; !items && retry < 5; ++retry) {
    if (retry == 0)
      std::stable_sort(found.begin(), found.end(),
                       [](const FileItemRecord& a, const FileItemRecord& b) { return a.modified > b.modified; });
    n /= 2;
    items = NewArray(n);
  }
  if (!items) return;
  for (size_t i = 0; i < n; ++i) {
    items[i] = found[i];
    Refresh(items[i]);
    LogListed(items[i]);
  }
  SendBatch(CLOUDMSG_VIEW_UPDATE, viewPath, items, static_cast<uint32_t>(n), static_cast<uint32_t>(found.size()),
            filter_.GetMatchedWords());
}

void CViewInterface::ParentCheck(const std::wstring& parent) {
  FileItemRecord stored, summed;
  if (!host_.Cache().GetItem(parent, stored)) return;
  summed = stored;
  host_.Cache().GetFileInfoProgress(parent, summed);
  if (summed.state == stored.state && summed.progress == stored.progress) return;
  engine::WriteSyncLog(kLogUi, L"[UI] child finish. notify parent (%s) %s\r\n", ItemStateName(stored.state), parent);
  PostItemChange(stored, 0);
}

void CViewInterface::NotifyParentOfChild(const std::wstring& viewPath, const FileItemRecord& record) {
  if (record.state == kItemIgnore) return;
  if (record.state == kItemSynced || record.state == kItemNotDown) {
    ParentCheck(GetParentDir(record.localPath));
    return;
  }
  const std::wstring entry = util::FirstLevelUnder(viewPath, record.localPath);
  if (entry.empty()) return;
  std::lock_guard<std::mutex> hold(pendingLock_);
  pending_.insert(entry);
}

void CViewInterface::FlushPendingParents() {
  std::set<std::wstring> paths;
  {
    std::lock_guard<std::mutex> hold(pendingLock_);
    paths.swap(pending_);
  }
  for (const std::wstring& path : paths) {
    FileItemRecord stored, summed;
    if (!host_.Cache().GetItem(path, stored)) {
      engine::WriteSyncLog(kLogUi, L"[UI] notify parent (failed) %s\r\n", path);
      continue;
    }
    summed = stored;
    host_.Cache().GetFileInfoProgress(path, summed);
    if (summed.state == stored.state && summed.progress == stored.progress) continue;
    engine::WriteSyncLog(kLogUi, L"[UI] notify parent (%s) %s\r\n", ItemStateName(stored.state), path);
    PostItemChange(stored, 0);
  }
}

bool CViewInterface::IsInView(const std::wstring& path) {
  if (!filter_.keywords.empty()) {
    std::wstring lower = path;
    MakeLowerAscii(lower);
    return MatchViewFilter(lower, filter_);
  }
  if (current_.empty()) return false;
  if (filter_.IsInsideScope(path)) return true;
  if (util::IsDirectChildOf(current_, path)) return true;
  if (path.empty() || IsTempOrReservedName(path)) return false;
  return host_.IsDownloading(path);
}

void CViewInterface::Handle(const ViewRequest& r) {
  switch (static_cast<ViewKind>(r.kind)) {
    case ViewKind::Directory:
      ListDirectory(r);
      return;
    case ViewKind::Category: {
      if (host_.Root().empty()) return;
      filter_.SetText(r.path);
      current_ = r.path;
      if (!Gate()) return;
      const uint32_t start = GetTickCount();
      std::vector<FileItemRecord> found;
      host_.Cache().Search(found, filter_);
      OneBatch(found, r.limit, r.path);
      engine::WriteSyncLog(0, L"[UI] search %d items, cost %d ms\r\n", static_cast<int>(found.size()),
                           static_cast<int>(GetTickCount() - start));
      return;
    }
    case ViewKind::BrowserFolder: {
      const std::wstring root = host_.Root();
      if (root.empty()) return;
      const std::wstring folder = std::wstring(r.path) == kBrowserFolder ? util::JoinPath(root, kBrowserFolder) : r.path;
      filter_.SetText(L"");
      filter_.SetScope(folder);
      if (!Gate()) return;
      const uint32_t start = GetTickCount();
      current_ = folder;
      std::vector<FileItemRecord> found;
      host_.Cache().ListSubtree(folder, found);
      OneBatch(found, r.limit, r.path);
      engine::WriteSyncLog(0, L"[UI] search %d items, cost %d ms\r\n", static_cast<int>(found.size()),
                           static_cast<int>(GetTickCount() - start));
      return;
    }
    case ViewKind::ItemDelete: {
      const std::wstring path = r.record.localPath;
      if (filter_.keywords.empty()) ParentCheck(GetParentDir(path));
      if (!IsInView(path)) return;
      engine::WriteSyncLog(kLogUi, L"[UI] delete %s\r\n", host_.CloudPath(path));
      FileItemRecord* items = NewArray(1);
      if (!items) return;
      items[0] = r.record;
      SendBatch(CLOUDMSG_VIEW_DELETE, current_, items, 1, 0, L"");
      return;
    }
    case ViewKind::ItemUpdate: {
      if (current_.empty() || host_.Root().empty()) return;
      const std::wstring path = r.record.localPath;
      if (r.record.downloadDone == 1) {
        engine::WriteSyncLog(kLogUi, L"[UI] down ok %s\r\n", host_.CloudPath(path));
        FileItemRecord* items = NewArray(1);
        if (!items) return;
        items[0] = r.record;
        SendBatch(CLOUDMSG_VIEW_DONE, current_, items, 1, 0, L"");
        FreeViewArray(items);
        return;
      }
      if (r.record.downloadDone != 0) return;
      FileItemRecord refreshed = r.record;
      Refresh(refreshed);
      if (filter_.keywords.empty()) NotifyParentOfChild(current_, refreshed);
      if (!IsInView(path)) return;
      engine::WriteSyncLog(kLogUi, L"[UI] update %s %d%% %s %s\r\n", ItemStateName(refreshed.state), refreshed.progress,
                           host_.CloudPath(path), refreshed.shared ? L"[share]" : L"");
      FileItemRecord* items = NewArray(1);
      if (!items) return;
      items[0] = refreshed;
      SendBatch(CLOUDMSG_VIEW_UPDATE, current_, items, 1, 0, L"");
      return;
    }
    case ViewKind::NotifyParent: {
      const std::wstring posted = r.record.localPath;
      const std::wstring entry = util::FirstLevelUnder(current_, posted);
      if (entry.empty()) return;
      FileItemRecord* items = NewArray(1);
      if (!items) return;
      Zero(items[0]);
      CopyText(items[0].localPath, entry);
      host_.Cache().GetFileInfoProgress(entry, items[0]);
      engine::WriteSyncLog(kLogUi, L"[UI] notify parent (%s) %s\r\n", ItemStateName(items[0].state), entry);
      engine::WriteSyncLog(kLogUi, L"[UI] update %s %d%% %s %s\r\n", ItemStateName(items[0].state), items[0].progress,
                           host_.CloudPath(posted), items[0].shared ? L"[share]" : L"");
      SendBatch(CLOUDMSG_VIEW_UPDATE, current_, items, 1, 0, L"");
      return;
    }
    case ViewKind::ClearView:
      if (r.clearFlag) {
        current_.clear();
        filter_.SetText(L"");
      }
      return;
  }
}

}  // namespace skyapi
