// Test fixtures of the shell helpers: a private XDG tree (icon theme "SuiteTest", thumbnail
// cache, data home) per test, pictures written on demand, and a window on a thread of its
// own that takes WM_THUMBNAIL_READY records.
#pragma once
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "shell/thumbnail_common.h"
#include "win/user.h"

namespace shelltest {

namespace fs = std::filesystem;

// Base fixture for the shell tests. The environment variables SetUp sets belong to the whole
// process and TearDown leaves them set, so the next test relies on its own SetUp to point them at
// its own tree.
class ShellTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs of one test apart; a folder left under the same name by
    // an earlier run is removed before the new one is filled.
    root_ = fs::temp_directory_path() /
            ("shell_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "cache");
    fs::create_directories(root_ / "files");
    // The last argument 1 replaces a value inherited from the user's session, which would
    // otherwise lead lookups to the real icons and caches.
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("SUITE_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    setenv("SUITE_ICON_THEME", "SuiteTest", 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A solid picture of the theme: icons/SuiteTest/<size>x<size>/<context>/<name>.png
  void ThemeIcon(const std::string& context, const std::string& name, int size, QColor colour) {
    const fs::path dir = root_ / "data" / "icons" / "SuiteTest" / (std::to_string(size) + "x" + std::to_string(size)) / context;
    fs::create_directories(dir);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    // ASSERT_TRUE needs a void function and leaves only this helper: after a failed save the
    // calling test runs on, marked as failed.
    ASSERT_TRUE(image.save(QString::fromStdString((dir / (name + ".png")).string())));
  }
  // Returns the full path of a w x h picture in "files". The format is passed to Qt explicitly, so
  // the extension in the name does not choose the encoding.
  std::wstring Picture(const std::string& name, int w, int h, const char* format = "PNG") {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    const fs::path p = root_ / "files" / name;
    EXPECT_TRUE(image.save(QString::fromStdString(p.string()), format));
    return p.wstring();
  }
  // The name may hold subfolders, which are made first. The length comes from bytes.size(), so NUL
  // bytes inside the content are written too.
  std::wstring File(const std::string& name, const std::string& bytes = "x") {
    const fs::path p = root_ / "files" / name;
    fs::create_directories(p.parent_path());
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return p.wstring();
  }
  fs::path root_;
};

// Puts a tEXt chunk (key, NUL, text) right after the IHDR chunk of a PNG file, as the
// desktop's thumbnailers write "Thumb::MTime".
inline void AddPngText(const std::wstring& file, const std::string& key, const std::string& text) {
  FILE* f = fopen(fs::path(file).c_str(), "rb");
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  fclose(f);
  // The separator is built by count, since a "\0" literal converted to a string would come out
  // empty.
  std::string data = key + std::string(1, '\0') + text;
  std::string chunk;
  // PNG stores its integers with the high byte first: 258 becomes 00 00 01 02.
  auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const std::string typed = "tEXt" + data;
  // The checksum covers the chunk type and the data, but not the length field. The length in turn
  // counts the data alone: key "Thumb::MTime" with text "100" gives 12 + 1 + 3 = 16, in a chunk of
  // 4 + 4 + 16 + 4 = 28 bytes.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()));
  chunk = be(static_cast<uint32_t>(data.size())) + typed + be(crc);
  bytes.insert(8 + 25, chunk);  // signature, then IHDR (4 + 4 + 13 + 4)
  f = fopen(fs::path(file).c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Plain copies of a record's values, so a test can look at them after the record and its image are
// gone. Width and height stay 0 when the record came without an image.
struct Delivered {
  int size = 0;
  std::wstring path;
  int width = 0;
  int height = 0;
};

// A window on its own thread that records every WM_THUMBNAIL_READY it is sent, frees the
// record and answers `answer`.
class ThumbnailReceiver {
 public:
  // Returns only once the window exists, because the handle comes back through the promise. The
  // window is made on the new thread so that its messages are handled there.
  explicit ThumbnailReceiver(LRESULT answer = 0) {
    std::promise<HWND> made;
    thread_ = std::thread([this, answer, &made] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = L"ShellTestReceiver";
      RegisterClassW(&wc);
      HWND h = CreateWindowExW(0, L"ShellTestReceiver", L"r", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      // The object pointer and the answer are stored before the handle is published; Proc needs
      // both for the first record that arrives.
      SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      answer_ = answer;
      made.set_value(h);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
      DestroyWindow(h);
    });
    hwnd_ = made.get_future().get();
  }
  // WM_QUIT ends the message loop, and the thread destroys its own window. The join comes before
  // the members go, as Proc uses the mutex and the list.
  ~ThumbnailReceiver() {
    PostThreadMessageW(GetWindowThreadProcessId(hwnd_, nullptr), WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  // Hands out a copy taken under the lock; later deliveries show up only in a new call.
  std::vector<Delivered> Seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }

 private:
  static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_THUMBNAIL_READY) {
      auto* self = reinterpret_cast<ThumbnailReceiver*>(GetWindowLongPtrW(h, GWLP_USERDATA));
      const auto record = TakeThumbnailReady(w);
      // A message without a record is answered 1 and leaves no entry, whatever answer was
      // configured.
      if (!record) return 1;
      Delivered d{record->size, record->path, 0, 0};
      if (record->image != nullptr) {
        d.width = static_cast<int>(record->image->GetWidth());
        d.height = static_cast<int>(record->image->GetHeight());
      }
      std::lock_guard<std::mutex> lock(self->mu_);
      self->seen_.push_back(d);
      return self->answer_;
    }
    return DefWindowProcW(h, msg, w, l);
  }
  std::thread thread_;
  HWND hwnd_ = nullptr;
  LRESULT answer_ = 0;
  std::mutex mu_;
  std::vector<Delivered> seen_;
};

}  // namespace shelltest
