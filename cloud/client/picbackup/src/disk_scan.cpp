// The disk scan.
#include "picbackup/disk_scan.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "foundation/file_util.h"
#include "picbackup/backup_log.h"
#include "foundation/text_file.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/time.h"

namespace picbackup {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Substrings that keep a path out of every scan, compared lower-cased.
const wchar_t* const kBlackWords[] = {L"$recycle.bin", L"system volume information", L".vexacache",
                                      L".vexacloudhide", L"wpcache"};
// Folders at the root of every volume that belong to the client.
const wchar_t* const kRootBlackFolders[] = {L"vexa云盘", L"云盘同步文件夹", L"vexacloudui"};

constexpr DWORD kProgressMs = 1000;
constexpr DWORD kFlushMs = 2000;
constexpr size_t kFlushCount = 2000;

// The names and kinds of a folder's entries, sorted by name as the file layer lists them,
// without "." and "..". The walk needs the attributes of few of them (folders, files named
// like a JPEG); the file layer's listing reads them for every entry (a statx and the
// stored attributes each), which alone made a walk 1.7 times what find takes.
struct FolderEntry {
  std::string name;    // UTF-8, as the folder holds it
  unsigned char type;  // readdir's d_type (DT_UNKNOWN on file systems that do not tell)
};

bool ListFolder(const std::wstring& folder, std::vector<FolderEntry>& out) {
  out.clear();
  DIR* d = opendir(win::WideToUtf8(folder).c_str());
  if (d == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.push_back({e->d_name, e->d_type});
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace

std::vector<std::wstring> FixedVolumesOf(const std::vector<win::VolumeEntry>& volumes) {
  std::vector<std::wstring> fixed;
  for (const win::VolumeEntry& volume : volumes)
    if (!volume.removable && volume.mountPoint != L"/") fixed.push_back(volume.mountPoint);
  return fixed;
}

ScanPlaces ScanPlaces::FromSystem(const std::wstring& cacheRoot) {
  ScanPlaces places;
  places.desktop = win::SpecialFolder(CSIDL_DESKTOP);
  places.documents = win::SpecialFolder(CSIDL_PERSONAL);
  const auto volumes = win::ListMountedVolumes();
  places.fixedVolumes = FixedVolumesOf(volumes);
  for (const win::VolumeEntry& volume : volumes) places.volumeRoots.push_back(volume.mountPoint);
  places.programDir = win::ProgramDir();
  places.cacheRoot = cacheRoot;
  return places;
}

DiskScan::DiskScan(IDiskScanHost& host, const ScanPlaces& places)
    : host_(host), places_(places), keys_(places.desktop, places.documents, places.fixedVolumes),
      pause_([](unsigned ms) { Sleep(ms); }) {
  BuildBlackList();
}

void DiskScan::BuildBlackList() {
  auto addIfThere = [this](const std::wstring& path) {
    if (IsFolder(path)) blackList_.insert(path);
  };
  if (!places_.documents.empty()) {
    addIfThere(Join(places_.documents, L"Tencent Files"));
    if (IsFolder(Join(places_.documents, L"Fetion"))) {
      blackList_.insert(Join(places_.documents, L"Fetion"));
      blackList_.insert(Join(places_.documents, L"My Fetion file"));
    }
  }
  if (!places_.cacheRoot.empty()) addIfThere(places_.cacheRoot);
  std::vector<std::wstring> roots = places_.volumeRoots;
  roots.push_back(L"/");
  for (const std::wstring& root : roots)
    for (const wchar_t* name : kRootBlackFolders) rootBlackList_.push_back(Lower(Join(root, name)));
  PicLog(L"[DiskScan] black-list dir:%d", static_cast<int>(blackList_.size()));
}

void DiskScan::Reset() {
  stop_ = 0;
  nextFlushTick_ = GetTickCount() + 1000;
  batch_.reset();
}

bool DiskScan::IsJpegFile(const std::wstring& path) {
  const size_t slash = path.rfind(L'/');
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
  return Lower(path.substr(dot)) == L".jpg";
}

bool DiskScan::HasBlackWord(const std::wstring& text) {
  const std::wstring lower = Lower(text);
  for (const wchar_t* word : kBlackWords)
    if (lower.find(word) != std::wstring::npos) return true;
  return false;
}

bool DiskScan::IsBlackListed(const std::wstring& path) {
  if (HasBlackWord(path)) return true;
  const std::wstring lower = Lower(path);
  for (const std::wstring& folder : rootBlackList_)
    if (lower.compare(0, folder.size(), folder) == 0) return true;
  if (blackList_.count(path) != 0) return true;
  return host_.IsInHiddenFolder(path);
}

std::vector<std::wstring> DiskScan::LoadScanRoots() const {
  std::vector<std::wstring> roots;
  const std::wstring config = Join(places_.programDir, L"scan_config.ini");
  if (GetFileAttributesW(config.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::vector<CString> lines;
    ReadLinesFromFile(config.c_str(), lines);
    for (const CString& line : lines) roots.push_back(line.str());
    if (roots.empty()) roots.push_back(places_.desktop);
    return roots;
  }
  roots.push_back(places_.desktop);
  roots.push_back(places_.documents);
  roots.insert(roots.end(), places_.fixedVolumes.begin(), places_.fixedVolumes.end());
  return roots;
}

void DiskScan::Progress(const std::wstring& folder) {
  const DWORD now = GetTickCount();
  if (now - lastProgressTick_ > kProgressMs) {
    lastProgressTick_ = now;
    host_.OnScanProgress(folder);
  }
}

PicPtr DiskScan::Accept(const std::wstring& path, int64_t size, const FILETIME& created, const FILETIME& written,
                        const PictureExifInfo& info, const std::wstring& key) {
  PicPtr record = host_.FindPicture(key);
  // A known path whose file lost the size or time it had holds another picture (a new photo
  // saved under an old name, an edited one): it is a new record to back up, not the one the
  // cloud has.
  if (record && (record->size != size || record->written != static_cast<uint32_t>(FileTimeToUnixSeconds(written))))
    record.reset();
  if (!record) {
    record = std::make_shared<PIC_INFO>();
    record->key = key;
    record->path = path;
    record->size = size;
    record->written = static_cast<uint32_t>(FileTimeToUnixSeconds(written));
    record->created = static_cast<uint32_t>(FileTimeToUnixSeconds(created));
    record->camera = info.HasCameraInfo() ? 1 : 0;
    record->flags = kPicWaiting;
  }
  return record;
}

void DiskScan::ScanFolder(PicList& pictures, std::set<std::wstring>& seen, const std::wstring& folder,
                          const std::wstring& root) {
  auto stopHere = [&] {
    host_.OnScanProgress(folder);
    FlushBatch();
    ClearBatches();
  };
  if (stop_) return stopHere();
  if (root.empty() || folder.empty() || IsBlackListed(folder)) return;
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, entries)) {
    PicLog(L"[DiskScan] FindFirstFileEx:%d", static_cast<int>(GetLastError()));
    return;
  }
  for (const FolderEntry& entry : entries) {
    if (stop_) return stopHere();
    ++entries_;
    const std::wstring name = win::Utf8ToWide(entry.name);
    const std::wstring path = Join(folder, name);
    // Only folders and files named like a JPEG are worth their attributes; any other
    // file is left out whatever they say.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool candidate = entry.type != DT_REG || IsJpegFile(name);
    if (candidate && !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;  // gone
    if (candidate && (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
    const bool directory = candidate && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The folder passed the black list already: a file can only add a black word in its
    // own name; the listed folders and the client's root folders are folders.
    if (candidate && (directory ? IsBlackListed(path) : HasBlackWord(name))) continue;
    if (directory) {
      // A linked folder is not walked: a link to a parent would never end.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      ScanFolder(pictures, seen, path, root);
    } else if (candidate) {
      const int64_t size = static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
      if (size > kMinPictureBytes && size < kMaxPictureBytes && IsJpegFile(path)) {
        PictureExifInfo info;
        ReadPictureInfo(path, info);
        if (!info.IsLargeEnough()) continue;
        const std::wstring key = MakePictureKey(path);
        if (seen.count(key) != 0 || host_.IsPictureHidden(key)) continue;
        PicPtr record = Accept(path, size, data.ftCreationTime, data.ftLastWriteTime, info, key);
        pictures.push_back(record);
        seen.insert(key);
        host_.IndexPicture(record);
        AddToBatch(record);
      }
    }
    Progress(folder);
    if (batch_) {
      const size_t n = batch_->size();
      const DWORD now = GetTickCount();
      if (n >= kFlushCount || static_cast<int32_t>(now - (nextFlushTick_ + kFlushMs)) >= 0) {
        FlushBatch();
        nextFlushTick_ = now;
        if (n > 8) pause_(static_cast<unsigned>(std::min<size_t>(n, 30) * 40));
      }
    }
  }
}

PicPtr DiskScan::GetJpegInfo(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return nullptr;
  PicPtr record;
  const int64_t size = static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  if (size > kMinPictureBytes && size < kMaxPictureBytes && IsJpegFile(path)) {
    PictureExifInfo info;
    ReadPictureInfo(path, info);
    if (!info.IsLargeEnough()) {
      PicLog(L"[GetJpegInfo] [%dx%d Exif:%d]:%s", info.width, info.height,
                                 info.HasCameraInfo() ? 1 : 0, path.c_str());
      return nullptr;
    }
    const std::wstring key = MakePictureKey(path);
    if (host_.IsPictureHidden(key)) return nullptr;
    record = Accept(path, size, data.ftCreationTime, data.ftLastWriteTime, info, key);
    host_.IndexPicture(record);
    AddToBatch(record);
  }
  const DWORD now = GetTickCount();
  if (now - lastProgressTick_ > kProgressMs) {
    lastProgressTick_ = now;
    host_.OnScanProgress(path);
  }
  return record;
}

void DiskScan::AddToBatch(const PicPtr& info) {
  if (!batch_) batch_ = std::make_unique<PicList>();
  batch_->push_back(info);
}

void DiskScan::FlushBatch() {
  if (!batch_) return;
  std::unique_ptr<PicList> batch = std::move(batch_);
  if (batch->empty()) return;
  auto groups = std::make_unique<FolderGroups>();
  GroupByFolder(keys_, *batch, *groups);
  host_.OnScanBatch(std::move(batch), std::move(groups));
}

}  // namespace picbackup
