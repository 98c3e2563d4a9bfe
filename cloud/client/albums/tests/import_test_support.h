// What the import tests share: a cloud engine whose mirror is a temporary folder (the test
// says which files are in the cloud), a device scan over a folder of pictures, and a
// callback that records what the dialog would hear.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "albums/import_copier.h"
#include "albums/import_target.h"
#include "photo/picture_files.h"
#include "suite_roots.h"
#include "win/gdiplus.h"
#include "win/text.h"
#include "win/time.h"

namespace import_test {

using namespace skydesk;

inline CString W(const std::filesystem::path& p) { return CString(win::Utf8ToWide(p.string()).c_str()); }
inline std::filesystem::path N(const CString& p) { return win::WideToUtf8(p.view()); }

class FakeEngine : public IImportEngine {
 public:
  explicit FakeEngine(std::filesystem::path root) : root_(std::move(root)) { std::filesystem::create_directories(root_); }
  CString GetDiskRoot() override { return W(root_); }
  bool HasCloudFile(const CString& path) override { return cloud.count(N(path).string()) != 0; }
  bool ListFolder(const CString& folder, std::vector<ImportEngineEntry>& out) override {
    ++listings;
    if (onList) onList();
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(N(folder), ec)) {
      if (!e.is_regular_file()) continue;
      const bool up = uploadAll || cloud.count(e.path().string());
      if (up) cloud.insert(e.path().string());
      out.push_back(ImportEngineEntry{W(e.path()), up ? 2u : 1u, static_cast<uint64_t>(e.file_size())});
    }
    return true;
  }
  uint64_t GetFreeSpace() override { return freeSpace; }
  DWORD GetStatusTime(bool) override { return 7; }
  void PauseSync() override { paused = true; }
  void ResumeSync() override {
    paused = false;
    ++resumes;
  }
  bool IsSyncPaused() override { return paused; }

  std::filesystem::path root_;
  std::set<std::string> cloud;  // mirror paths the cloud has
  bool uploadAll = false;       // every listed file is in the cloud
  uint64_t freeSpace = uint64_t(1) << 40;
  bool paused = false;
  int resumes = 0;
  int listings = 0;
  std::function<void()> onList;
};

class FakeScan : public IImportScan {
 public:
  bool StopRequested() override { return stop; }
  bool DeviceGone() override { return gone; }
  CImportPicTarget& Target() override { return target; }
  const std::vector<ImportPicItem>& Items() override { return items; }
  CImportPicTarget target;
  std::vector<ImportPicItem> items;
  std::atomic<bool> stop{false}, gone{false};
};

class RecordingCallback : public IBackupFolderCallback {
 public:
  void OnCopyResult(const ImportPicResult& r) override { results.push_back(r); }
  void OnPictureUploaded(const CString& source) override { uploaded.push_back(win::WideToUtf8(source.view())); }
  void OnBackupProgress(const ImportPicProgress& p) override { progress.push_back(p); }
  std::vector<ImportPicResult> results;
  std::vector<std::string> uploaded;
  std::vector<ImportPicProgress> progress;
};

// A JPEG of w x h with noise, so that it is large enough for the import's filter.
inline bool WriteJpeg(const std::filesystem::path& path, int w, int h, unsigned seed) {
  std::filesystem::create_directories(path.parent_path());
  Gdiplus::Bitmap bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  unsigned long long x = 0x9E3779B97F4A7C15ull ^ seed;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      bitmap.SetPixel(i, y, Gdiplus::Color(static_cast<BYTE>(x), static_cast<BYTE>(x >> 8), static_cast<BYTE>(i + y)));
    }
  CLSID jpeg{};
  return GetEncoderClsid(L"image/jpeg", &jpeg) >= 0 && bitmap.Save(W(path).GetString(), &jpeg) == Gdiplus::Ok;
}

// A local time as FILETIME.
inline FILETIME LocalTime(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  FILETIME local{}, utc{};
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

// The scan's record of a file on the "device".
inline ImportPicItem Item(const std::filesystem::path& file, const FILETIME& written) {
  ImportPicItem item;
  item.namePath = W(file);
  item.source = W(file);
  item.written = written;
  item.size = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
  return item;
}

}  // namespace import_test
