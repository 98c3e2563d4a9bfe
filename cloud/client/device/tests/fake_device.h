// A folder-backed fake device: a folder standing for a memory card (or a camera or phone in
// mass-storage mode). Plugging it in injects a mount table that mounts the folder, so the
// layer's device notices announce it as a volume with its UUID; unplugging moves the folder
// away and injects the table without it. Read through it, the device's tree is the volume
// tree of its folder, with hooks at each listing and each detail read so that a test can
// unplug it at an exact point of a scan. A phone the desktop mounts (PhoneFolder) has no
// block device: its folder in the desktop's mount folder comes and goes, no table changes.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "device/device_namespace.h"
#include "foundation/ui_config.h"
#include "import_test_support.h"
#include "win/device_notices.h"
#include "win/time.h"

namespace device_test {

using namespace skydesk;
namespace fs = std::filesystem;

// Gives a JPEG file an Exif orientation tag (an APP1 "Exif" segment behind the start marker:
// a little-endian TIFF header and one IFD entry, tag 274 SHORT).
inline void AddExifOrientation(const fs::path& path, int orientation) {
  const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(orientation), 0, 0, 0,
                                0, 0, 0, 0};
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  bytes.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FakeDevice : public IDeviceNamespace {
 public:
  FakeDevice(fs::path folder, std::wstring uuid, std::string blockDevice = "/dev/sdz1")
      : folder_(std::move(folder)), uuid_(std::move(uuid)), blockDevice_(std::move(blockDevice)) {
    fs::create_directories(folder_);
  }

  const fs::path& Folder() const { return folder_; }
  bool Plugged() const { return plugged_; }

  // The mount table line of this device (blanks escaped as the kernel writes them).
  std::string MountLine() const {
    std::string mount;
    for (char c : folder_.string()) mount += c == ' ' ? std::string("\\040") : std::string(1, c);
    return blockDevice_ + " " + mount + " vfat rw,nosuid,nodev 0 0\n";
  }
  void Plug() {
    if (fs::exists(Away())) fs::rename(Away(), folder_);
    plugged_ = true;
    if (blockDevice_.empty()) return;
    win::devices::InjectMountTable(MountLine(), {{win::Utf8ToWide(blockDevice_), uuid_}}, {win::Utf8ToWide(blockDevice_)});
  }
  // Unmounted; the folder goes with it unless `keepFolder` (a mount point outliving its mount).
  void Unplug(bool keepFolder = false) {
    std::error_code ec;
    if (!keepFolder) fs::rename(folder_, Away(), ec);
    plugged_ = false;
    if (!blockDevice_.empty()) win::devices::InjectMountTable("");
  }

  // A noisy JPEG (large enough for the import's filter), written at `written`.
  fs::path AddPicture(const std::string& relative, int w, int h, unsigned seed, fs::file_time_type written) {
    const fs::path path = folder_ / relative;
    EXPECT_TRUE(import_test::WriteJpeg(path, w, h, seed)) << relative;
    fs::last_write_time(path, written);
    return path;
  }
  // `count` pictures "DCIM/Camera/IMG_<n>.JPG" of w x h, the n-th written 24 + n hours ago.
  void AddCameraPictures(int count, int w = 520, int h = 400) {
    for (int i = 0; i < count; ++i)
      AddPicture("DCIM/Camera/IMG_" + std::to_string(i) + ".JPG", w, h, static_cast<unsigned>(i),
                 fs::file_time_type::clock::now() - std::chrono::hours(24 + i));
  }
  // A file of `size` bytes of the given fill: a damaged picture, an empty one, a text.
  fs::path AddBytes(const std::string& relative, size_t size, char fill) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }

  bool Exists(const CString& name) override { return volume_.Exists(name); }
  bool List(const CString& folder, std::vector<DeviceItem>& out) override {
    ++lists;
    if (onList) onList(lists);
    return volume_.List(folder, out);
  }
  bool ReadDetails(const CString& name, DeviceItemDetails& out) override {
    ++detailReads;
    if (onDetails) onDetails(detailReads);
    return volume_.ReadDetails(name, out);
  }
  bool DeviceGone(const CString& path) override { return volume_.DeviceGone(path); }

  std::function<void(int)> onList;     // before the n-th listing
  std::function<void(int)> onDetails;  // before the n-th detail read
  int lists = 0;
  int detailReads = 0;

 private:
  // Hidden beside the folder, so that the desktop's mount folder does not list it as a phone.
  fs::path Away() const { return folder_.parent_path() / ("." + folder_.filename().string() + ".unplugged"); }

  fs::path folder_;
  std::wstring uuid_;
  std::string blockDevice_;
  bool plugged_ = false;
  CVolumeNamespace volume_;
};

// A phone in the desktop's mount folder ($SUITE_GVFS_DIR, a folder of the test's own), named
// as the desktop names it ("mtp:host=<id>", "afc:host=<udid>"). It is there once made.
inline FakeDevice PhoneFolder(const std::string& name) {
  const char* root = std::getenv("SUITE_GVFS_DIR");
  return FakeDevice(fs::path(root ? root : "") / name, L"", "");
}

// What an import manager's test runs on: the test clock, the data folder with the engine's
// mirror, the UI settings and the card.
struct ImportRig {
  win::ManualClock clock_{1000};
  SuiteRoots roots_;
  fs::path data_ = roots_.Root("SUITE_DATA_HOME");
  CUIConfig config_;
  import_test::FakeEngine engine_{data_ / "mirror"};
  FakeDevice card_{data_ / "card", L"C0DE-0001"};
};

}  // namespace device_test
