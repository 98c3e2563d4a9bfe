// PIC_INFO, the record of one picture the backup knows, and its key. Records are shared
// between the manager thread (scan, upload ends), the album manager's thread (progress) and
// the user-interface thread (windows), so the fields that change after creation (flags,
// progress) are atomic; key and path never change once the record is published.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace picbackup {

enum PictureFlag : int {
  kPicWaiting = 0x1,    // found, waiting for backup
  kPicBackedUp = 0x4,   // in the cloud
  kPicFailed = 0x10,    // the last upload failed
  kPicHidden = 0x20,    // hidden by the user
};

// Upload progress values besides 0..100.
constexpr int kProgressNone = -1;    // not started or interrupted
constexpr int kProgressFailed = -2;

struct PIC_INFO {
  std::wstring key;   // MakePictureKey of the path
  std::atomic<int> flags{0};
  std::wstring path;
  int64_t size = 0;
  uint32_t created = 0;  // Unix seconds
  uint32_t written = 0;  // Unix seconds
  std::atomic<int> progress{kProgressNone};
  int camera = 0;  // 1: carries camera information

  PIC_INFO() = default;
  PIC_INFO(const PIC_INFO& other) { *this = other; }
  PIC_INFO& operator=(const PIC_INFO& other) {
    key = other.key;
    flags = other.flags.load();
    path = other.path;
    size = other.size;
    created = other.created;
    written = other.written;
    progress = other.progress.load();
    camera = other.camera;
    return *this;
  }
  // 1 camera pictures, 2 all others (the folder tree counts them apart).
  int Category() const { return camera == 1 ? 1 : 2; }
  bool IsBackedUp() const { return (flags.load() & kPicBackedUp) != 0; }
  bool IsHidden() const { return (flags.load() & kPicHidden) != 0; }
};

using PicPtr = std::shared_ptr<PIC_INFO>;
using PicWeak = std::weak_ptr<PIC_INFO>;
using PicList = std::vector<PicPtr>;

// The MD5 of the lower-cased path's UTF-8 bytes, 32 lower-case hexadecimal digits: two paths
// that differ only in letter case are one picture.
std::wstring MakePictureKey(const std::wstring& path);

}  // namespace picbackup
