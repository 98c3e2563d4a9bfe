#include "backup/engine.h"

#include <algorithm>
#include <cstring>

#include "binding/zeroze_impl.h"
#include "foundation/ui_config.h"
#include "win/folders.h"
#include "win/time.h"

namespace backup {

namespace {

CloudEntry FromRecord(const skyapi::FileItemRecord& r, const std::wstring& path) {
  CloudEntry e;
  e.isFolder = r.isFolder != 0;
  e.modified = r.modified;
  e.size = r.size < 0 ? 0 : static_cast<uint64_t>(r.size);
  e.attributes = r.attributes;
  e.state = r.state;
  e.path = path;
  return e;
}

class BindingEngine : public IBackupEngine {
 public:
  explicit BindingEngine(desk::ZErozeimpl* binding) : b_(binding) {}
  std::wstring GetDiskRoot() override { return b_->GetDiskRoot(); }
  std::wstring GetSessionUser() override { return b_->GetSessionUser(); }
  bool GetFileInfo(const std::wstring& mirrorPath, CloudEntry& out) override {
    skyapi::FileItemRecord r;
    skyapi::Zero(r);
    if (!b_->GetFileInfo(mirrorPath, r)) return false;
    r.localPath[skyapi::kPathChars - 1] = 0;
    out = FromRecord(r, r.localPath);
    return true;
  }
  bool ListFolder(const std::wstring& mirrorFolder, std::vector<CloudEntry>& out) override {
    out.clear();
    uint32_t count = 0;
    skyapi::PathInfoEntry* list = nullptr;
    try {
      list = b_->GetPathInfoList(mirrorFolder, 0, &count);
    } catch (...) {
      return false;
    }
    if (!list) return true;
    for (uint32_t i = 0; i < count; ++i) {
      skyapi::FileItemRecord r;
      skyapi::Zero(r);
      std::memcpy(&r, list[i].head, std::min(sizeof list[i].head, skyapi::kLocalPathOffset));
      out.push_back(FromRecord(r, list[i].path ? list[i].path : L""));
    }
    b_->FreePathInfoList(list);
    return true;
  }
  uint64_t MaxUploadSize() override { return b_->GetSyncStatus(0).U64(skyapi::SyncStatusRecord::kLargestFile); }
  uint32_t RunningTasks() override {
    const skyapi::SyncStatusRecord s = b_->GetSyncStatus(1);
    return s.U32(skyapi::SyncStatusRecord::kDownloadItems) + s.U32(skyapi::SyncStatusRecord::kUploadItems);
  }
  uint32_t SyncState() override { return b_->GetSyncStatus(0).U32(skyapi::SyncStatusRecord::kDisplayStatus); }
  int UploadOutside(const std::wstring& mirrorPath, const std::wstring& localPath) override {
    // The binding passes its first argument on as the target.
    return b_->UploadOutside(mirrorPath, localPath);
  }
  bool CancelOutUpload(const std::wstring& path) override { return b_->CancelOutUpload(path); }
  bool IsDownloading() override { return b_->IsDownloading(); }
  int RemoveItem(const std::wstring& mirrorPath) override { return b_->RemoveItem(mirrorPath, 0); }
  void RestartSync() override { b_->RestartSync(); }

 private:
  desk::ZErozeimpl* b_;
};

IBackupHost defaultHost;
IBackupHost* currentHost = &defaultHost;

}  // namespace

std::shared_ptr<IBackupEngine> BindEngine(desk::ZErozeimpl* binding) {
  if (!binding) return nullptr;
  return std::make_shared<BindingEngine>(binding);
}

bool IBackupHost::IsInAutoBackupHours() {
  CUIConfig config;
  int begin = 0, end = 24;
  config.GetAutoBackupHours(begin, end);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return IsHourInWindow(now.wHour, begin, end);
}

std::wstring IBackupHost::DesktopFolder() { return TrimTrailingSeparators(win::SpecialFolder(CSIDL_DESKTOPDIRECTORY)); }

void SetBackupHost(IBackupHost* host) { currentHost = host ? host : &defaultHost; }
IBackupHost& BackupHost() { return *currentHost; }

bool IsHourInWindow(int hour, int begin, int end) {
  if (begin < 0 || begin > 24 || end < 0 || end > 24 || begin == end) return false;
  if (begin < end) return begin <= hour && hour < end;
  return hour >= begin || hour < end;
}

std::wstring TrimTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  std::wstring left = folder;
  while (!left.empty() && left.back() == L'/') left.pop_back();
  size_t skip = 0;
  while (skip < name.size() && name[skip] == L'/') ++skip;
  if (skip == name.size()) return left.empty() ? L"/" : left;
  return left + L"/" + name.substr(skip);
}

std::wstring MirrorOf(const std::wstring& diskRoot, const std::wstring& cloudPath) {
  std::wstring collapsed;
  for (wchar_t c : cloudPath)
    if (!(c == L'/' && !collapsed.empty() && collapsed.back() == L'/')) collapsed += c;
  return TrimTrailingSeparators(Join(diskRoot, collapsed));
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t at = path.find_last_of(L'/');
  if (at == std::wstring::npos) return L"";
  return at == 0 ? L"/" : path.substr(0, at);
}

std::wstring NameOf(const std::wstring& path) {
  const std::wstring trimmed = TrimTrailingSeparators(path);
  const size_t at = trimmed.find_last_of(L'/');
  return at == std::wstring::npos ? trimmed : trimmed.substr(at + 1);
}

bool IsSameOrBelow(const std::wstring& folder, const std::wstring& path) {
  const std::wstring f = TrimTrailingSeparators(folder);
  if (f.empty()) return false;
  if (path.compare(0, f.size(), f) != 0) return false;
  if (path.size() == f.size()) return true;
  return f == L"/" || path[f.size()] == L'/';
}

bool IsSameFileRecord(uint64_t sizeA, uint64_t timeA, uint64_t sizeB, uint64_t timeB, bool fat32) {
  if (sizeA != sizeB) return false;
  auto seconds = [](uint64_t t) -> int64_t {
    constexpr uint64_t kEpoch = 116444736000000000ull;
    if (t == 0 || t == ~0ull || t < kEpoch) return 0;
    return static_cast<int64_t>((t - kEpoch) / 10000000ull);
  };
  const int64_t a = seconds(timeA), b = seconds(timeB);
  if (a == b) return true;
  return fat32 && (a - b == 1 || b - a == 1);
}

}  // namespace backup
