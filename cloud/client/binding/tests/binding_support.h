// What the binding's tests share: a recording view, a stand-in host, a message-only
// window that collects posted messages, record builders, and a fixture that binds a
// FakeEngine and signs in.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binding/zeroze_impl.h"
#include "fake_engine.h"
#include "own_sync_ini.h"
#include "front/callback.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/text.h"
#include "win/user.h"

namespace desk::testing {

// Waits on a condition of recorded state.
class Recorder {
 public:
  template <class Pred>
  bool WaitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] { return pred(); });
  }

 protected:
  void Changed() { changed_.notify_all(); }
  std::mutex lock_;
  std::condition_variable changed_;
};

// A view that writes down what it hears.
class ViewRecorder : public NetDiskViewHandler, public Recorder {
 public:
  struct Entry {
    std::wstring path;
    uint32_t flags;
  };
  std::vector<std::string> events;
  std::vector<Entry> entries;
  std::function<void(uint32_t)> onProgress;  // runs on the worker thread
  std::vector<std::wstring> removed, thumbs;
  std::vector<std::wstring> rows;  // what GetAllItemNames answers
  int ready = 0, updateEnds = 0, resets = 0, lotteryState = -2;
  uint32_t awardLow = 0, awardHigh = 0;
  int idle = 0;
  std::vector<uint32_t> progressCodes;
  void SetProgressHook(std::function<void(uint32_t)> hook) {
    std::lock_guard<std::mutex> hold(lock_);
    onProgress = std::move(hook);
  }

  template <class Pred>
  bool Wait(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return WaitFor([&] { return pred(*this); }, limit);
  }
  int OnEngineReady() override { return Note("ready", [&] { ++ready; }), 1; }
  void OnItemUpdateBegin(uint32_t count, const std::wstring& folder, uint32_t total) override {
    Note("begin " + std::to_string(count) + " " + win::WideToUtf8(folder) + " " + std::to_string(total));
  }
  void OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) override {
    Note("end " + std::to_string(count) + " " + win::WideToUtf8(folder) + " " + std::to_string(total),
         [&] { ++updateEnds; });
  }
  int OnDirEntry(const FileItemRecord& item, uint32_t flags) override {
    Note("entry", [&] { entries.push_back({item.localPath, flags}); });
    return 1;
  }
  int OnDirEntryRemoved(const FileItemRecord& item) override {
    Note("removed", [&] { removed.push_back(item.localPath); });
    return 1;
  }
  void OnDirReset() override { Note("reset", [&] { ++resets; }); }
  int GetAllItemNames(std::vector<std::wstring>& out) override {
    std::lock_guard<std::mutex> hold(lock_);
    out.insert(out.end(), rows.begin(), rows.end());
    return 1;
  }
  void OnTaskProgress(uint32_t code, const SyncStatusRecord&) override {
    std::function<void(uint32_t)> hook;
    Note("progress", [&] {
      progressCodes.push_back(code);
      hook = onProgress;
    });
    if (hook) hook(code);
    Changed();
  }
  void OnThumbnailReady(const std::wstring& path, const std::wstring&) override {
    Note("thumb", [&] { thumbs.push_back(path); });
  }
  void OnViewEvent15(int state) override { Note("lottery", [&] { lotteryState = state; }); }
  void OnViewEvent16(uint32_t low, uint32_t high) override {
    Note("award", [&] {
      awardLow = low;
      awardHigh = high;
    });
  }
  int IsViewIdle() override { return idle; }
  // The update passes ended so far, read under the lock (the worker counts them).
  int UpdateEnds() {
    std::lock_guard<std::mutex> hold(lock_);
    return updateEnds;
  }
  size_t Count(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }

 private:
  void Note(const std::string& event, const std::function<void()>& also = {}) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      events.push_back(event);
      if (also) also();
    }
    Changed();
  }
};

// The application as far as the binding asks it.
class TestHost : public IBindingHost, public Recorder {
 public:
  std::vector<std::wstring> log;
  std::vector<std::wstring> tips;
  int syncStates = 0;
  bool loggedIn = false, player = false;
  std::vector<uint32_t> groupRecords, safeBoxRecords;
  std::map<std::wstring, std::wstring> safeBoxPaths;  // local -> safe-box path
  std::vector<std::wstring> safeBoxUploads;
  std::vector<NewDocumentTemplate> templates;

  void WriteLog(const std::wstring& tag, const std::wstring& line) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      log.push_back(tag + L": " + line);
    }
    Changed();
  }
  bool Logged(const std::wstring& part) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::wstring& l : log)
      if (l.find(part) != std::wstring::npos) return true;
    return false;
  }
  void PostSyncState(int) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++syncStates;
    }
    Changed();
  }
  bool IsLogined() override { return loggedIn; }
  bool IsPlayerPresent() override { return player; }
  void ShowTip(const std::wstring& text, const std::wstring&) override { tips.push_back(text); }
  void OnGroupTransfer(const void*, uint32_t length) override {
    std::lock_guard<std::mutex> hold(lock_);
    groupRecords.push_back(length);
  }
  void OnSafeBoxTransfer(const void*, uint32_t length) override {
    std::lock_guard<std::mutex> hold(lock_);
    safeBoxRecords.push_back(length);
  }
  bool SafeBoxPathOf(const std::wstring& local, std::wstring& out) override {
    auto it = safeBoxPaths.find(local);
    if (it == safeBoxPaths.end()) return false;
    out = it->second;
    return true;
  }
  int SafeBoxUpload(const std::vector<std::wstring>& paths, const std::wstring& target) override {
    safeBoxUploads = paths;
    safeBoxUploads.push_back(target);
    return 7;
  }
  std::vector<NewDocumentTemplate> NewDocumentTemplates() override { return templates; }
  bool CreateFromTemplate(const std::wstring& path, const NewDocumentTemplate&) override {
    std::ofstream(win::WideToUtf8(path)) << "";
    return true;
  }
};

// A message-only window of the test thread; posted messages wait in the thread's queue
// until Take reads them.
class MessageWindow {
 public:
  MessageWindow() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &MessageWindow::Proc;
      wc.lpszClassName = L"desk_binding_test_window";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(0, L"desk_binding_test_window", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  ~MessageWindow() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  // The posted messages so far, in order.
  std::vector<MSG> Take() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) out.push_back(msg);
    return out;
  }
  HWND hwnd = nullptr;
  static inline std::atomic<int> sent{0};

 private:
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 5) ++sent;
    return DefWindowProcW(h, m, w, l);
  }
};

// A listing record (codes 200, 201, 202) over an engine-owned array of items.
struct Listing {
  skyapi::ViewItemRecord record{};
  Listing(const std::wstring& folder, const std::vector<FileItemRecord>& items, uint32_t total = 0) {
    std::memset(&record, 0, sizeof record);
    CopyText(record.viewPath, folder);
    record.count = static_cast<uint32_t>(items.size());
    record.total = total ? total : record.count;
    if (!items.empty()) {
      record.items = static_cast<FileItemRecord*>(std::malloc(items.size() * sizeof(FileItemRecord)));
      std::memcpy(record.items, items.data(), items.size() * sizeof(FileItemRecord));
    }
  }
};

inline FileItemRecord Item(const std::wstring& path, uint32_t state = skyapi::kItemSynced, bool folder = false) {
  FileItemRecord r;
  Zero(r);
  r.state = state;
  r.isFolder = folder ? 1 : 0;
  CopyText(r.localPath, path);
  return r;
}

inline SyncStatusRecord Status(uint32_t state, uint32_t errorKind = 0) {
  SyncStatusRecord s;
  s.PutU32(SyncStatusRecord::kDisplayStatus, state);
  s.PutU32(SyncStatusRecord::kErrorKind, errorKind);
  return s;
}

// The test programs' own (cmake/test_env.cpp; weak, as benchmarks use these folders too): the
// folder goes also when a death test's child ends without unwinding.
extern "C" __attribute__((weak)) void SuiteTestRemoveAtExit(const char* folder);

// A temporary folder of its own per test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "binding-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    if (SuiteTestRemoveAtExit != nullptr) SuiteTestRemoveAtExit(path_.c_str());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::wstring Path(const std::string& relative = "") const {
    return win::Utf8ToWide((relative.empty() ? path_ : path_ / relative).string());
  }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::wstring& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(win::WideToUtf8(path)).parent_path());
  std::ofstream(win::WideToUtf8(path), std::ios::binary) << bytes;
}

// A bound, signed-in binding over a FakeEngine; the disk root is <temp>/Cache/bob.
// Writes the process's own "sync.ini" (own_sync_ini.h) for the cloud service stand-in at
// hostPort (with any further lines), binds the real skyapi.so to the binding and signs the user in; the
// result says which step failed. The ini file's path goes to iniPath.
inline ::testing::AssertionResult SignInOverSkyapi(ZErozeimpl& binding, ViewRecorder& view, HWND mainWindow,
                                                  const std::wstring& user, const std::string& loginText,
                                                  const std::string& hostPort, std::chrono::seconds limit,
                                                  std::string& iniPath, const std::string& moreIni = "") {
  iniPath = WriteOwnSyncIni("[server]\nlogin=" + hostPort + "\n" + moreIni);
  if (!binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) return ::testing::AssertionFailure() << "skyapi.so was not bound";
  binding.AddObserver(&view);
  binding.SetMainWindow(mainWindow);
  if (binding.StartSession(user, win::Utf8ToWide(loginText)) != 1) return ::testing::AssertionFailure() << "no session";
  if (!view.Wait([](ViewRecorder& v) { return v.ready > 0; }, limit)) return ::testing::AssertionFailure() << "never signed in";
  return ::testing::AssertionSuccess();
}

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<FakeEngine>();
    engine->dataDir = temp.Path();
    binding = std::make_unique<ZErozeimpl>(&host);
    ASSERT_TRUE(binding->InitWith(engine.get(), L""));
    binding->AddObserver(&view);
    binding->SetMainWindow(main.hwnd);
    ASSERT_EQ(binding->StartSession(L"bob", L"pw"), 1);
    root = temp.Path("Cache/bob");
    std::filesystem::create_directories(win::WideToUtf8(root));
    SignIn();
  }
  void TearDown() override {
    if (binding) binding->Stop();
  }
  void SignIn() {
    const int before = view.ready;
    const SyncStatusRecord s = Status(1);
    engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
    ASSERT_TRUE(view.Wait([&](ViewRecorder& v) { return v.ready > before; }));
  }
  // Delivers the events from the worker thread itself (inside the general pass), so that
  // the next catalogue pass sees all of them together.
  void DeliverTogether(const std::function<void()>& deliver) {
    auto stage = std::make_shared<std::atomic<int>>(0);
    view.SetProgressHook([stage, deliver](uint32_t code) {
      int expected = 0;
      if (code == skyapi::CLOUDMSG_TASK_INFO && stage->compare_exchange_strong(expected, 1)) {
        deliver();
        stage->store(2);
      }
    });
    const SyncStatusRecord s = Status(1);
    engine->Deliver(skyapi::CLOUDMSG_TASK_INFO, SyncStatusRecord::kSize, s.bytes);
    ASSERT_TRUE(view.Wait([&](ViewRecorder&) { return stage->load() == 2; }));
    view.SetProgressHook(nullptr);
  }
  // Waits until the worker finished the update pass that follows.
  bool WaitEnds(int n) { return view.Wait([&](ViewRecorder& v) { return v.updateEnds >= n; }); }
  std::wstring At(const std::wstring& relative) { return root + L"/" + relative; }

  TempFolder temp;
  TestHost host;
  ViewRecorder view;
  MessageWindow main;
  std::unique_ptr<FakeEngine> engine;
  std::unique_ptr<ZErozeimpl> binding;
  std::wstring root;
};

}  // namespace desk::testing
