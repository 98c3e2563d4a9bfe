// DiskScan: walks folders of the local disks for the pictures the backup offers: ".jpg"
// files above 80 KiB and below 30 MiB whose picture is at least 500 x 500, outside the black
// list (recycle bins, caches, the cloud client's own folders, chat programs' folders) and
// outside the folders and pictures the user hid. It runs on the manager's thread; what it
// finds goes to its host (the manager) record by record and, in batches, on to the windows.
//
//   ScanFolder --> host.FindPicture / IndexPicture      each accepted picture
//              --> host.OnScanBatch(pictures, groups)   every 2 s or 2000 pictures, and at the end
//              --> host.OnScanProgress(folder)          at most once a second
//
// Symbolic links to folders are not followed, so a link loop ends the walk of that branch.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "picbackup/folder_tree.h"
#include "picbackup/picture_info.h"
#include "picbackup/picture_record.h"
#include "win/types.h"
#include "win/volumes.h"

namespace picbackup {

constexpr int64_t kMinPictureBytes = 81920;      // excluded
constexpr int64_t kMaxPictureBytes = 31457280;   // excluded

class IDiskScanHost {
 public:
  virtual ~IDiskScanHost() = default;
  virtual PicPtr FindPicture(const std::wstring& key) = 0;
  virtual void IndexPicture(const PicPtr& info) = 0;
  virtual bool IsPictureHidden(const std::wstring& key) = 0;
  virtual bool IsInHiddenFolder(const std::wstring& folder) = 0;
  // A batch of found pictures with the same pictures grouped by folder key.
  virtual void OnScanBatch(std::unique_ptr<PicList> pictures, std::unique_ptr<FolderGroups> groups) = 0;
  virtual void OnScanProgress(const std::wstring& folder) = 0;
};

// Where the scanner looks; the defaults come from the platform (XDG folders, mounted
// volumes, the program's folder, the client's cache root).
struct ScanPlaces {
  std::wstring desktop;
  std::wstring documents;
  std::vector<std::wstring> fixedVolumes;  // mount points of fixed volumes other than "/"
  std::vector<std::wstring> volumeRoots;   // every mounted volume ("/" too): the client's
                                           // own folders at their roots are never walked
  std::wstring programDir;                 // holds "scan_config.ini"
  std::wstring cacheRoot;
  static ScanPlaces FromSystem(const std::wstring& cacheRoot);
};

// The fixed volumes of a mount table, other than the one holding "/", in table order.
std::vector<std::wstring> FixedVolumesOf(const std::vector<win::VolumeEntry>& volumes);

class DiskScan {
 public:
  DiskScan(IDiskScanHost& host, const ScanPlaces& places);

  void Reset();
  void ResetCounters() { lastProgressTick_ = 0; }
  void Cancel() { stop_ = 1; }
  bool IsStopped() const { return stop_.load() != 0; }
  // The roots of the next scan: the lines of "scan_config.ini" (the desktop when it gives
  // none), else the desktop, the documents folder and the fixed volumes.
  std::vector<std::wstring> LoadScanRoots() const;
  void ScanFolder(PicList& pictures, std::set<std::wstring>& seen, const std::wstring& folder,
                  const std::wstring& root);
  // One file named in a picture list: the scanner's size and picture rules without the black
  // list; null when it is not a picture to back up.
  PicPtr GetJpegInfo(const std::wstring& path);
  static bool IsJpegFile(const std::wstring& path);
  bool IsBlackListed(const std::wstring& path);
  static bool HasBlackWord(const std::wstring& text);
  void AddToBatch(const PicPtr& info);
  void FlushBatch();
  void ClearBatches() { batch_.reset(); }
  int EntriesExamined() const { return entries_.load(); }
  const std::set<std::wstring>& BlackListedFolders() const { return blackList_; }
  const FolderKeys& Keys() const { return keys_; }
  // The pause after a large batch (so the windows can take it in); tests may shorten it.
  void SetBatchPause(std::function<void(unsigned ms)> pause) { pause_ = std::move(pause); }

 private:
  void BuildBlackList();
  void Progress(const std::wstring& folder);
  PicPtr Accept(const std::wstring& path, int64_t size, const FILETIME& created, const FILETIME& written,
                const PictureExifInfo& info, const std::wstring& key);

  IDiskScanHost& host_;
  ScanPlaces places_;
  FolderKeys keys_;
  std::atomic<int> entries_{0};
  std::atomic<int> stop_{0};
  DWORD lastProgressTick_ = 0;
  DWORD nextFlushTick_ = 0;
  std::set<std::wstring> blackList_;
  std::vector<std::wstring> rootBlackList_;  // lower-cased "<volume>/Vexa云盘" and the like
  std::unique_ptr<PicList> batch_;
  std::function<void(unsigned)> pause_;
};

}  // namespace picbackup
