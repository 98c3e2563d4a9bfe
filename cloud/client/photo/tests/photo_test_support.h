// What the photo manager's tests share: an HTTP library whose tasks only record (a test ends
// them by hand), a manager set up on temporary folders with a window for its records, and
// the wait for one record.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "commands/cloud_api_link.h"
#include "photo/album_cmd_mgr.h"
#include "suite_roots.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace photo_test {

using commands_test::MessageWindow;
using commands_test::RecordingTask;

// A recording task whose setters run under its library's lock, so that a test may look at
// the tasks the worker is making (through FakeLibrary's lock) while it makes them.
class LockedTask : public RecordingTask {
 public:
  explicit LockedTask(std::mutex& lock) : lock_(lock) {}
  void SetCallback(IHttpTaskCallback* c) override { Locked([&] { RecordingTask::SetCallback(c); }); }
  bool Start(int mode, const wchar_t* url) override {
    bool started = false;
    Locked([&] { started = RecordingTask::Start(mode, url); });
    return started;
  }
  void Release() override { Locked([&] { RecordingTask::Release(); }); }
  void SetHeader(const wchar_t* n, const wchar_t* v) override { Locked([&] { RecordingTask::SetHeader(n, v); }); }
  void AddFormField(const wchar_t* n, const wchar_t* v) override { Locked([&] { RecordingTask::AddFormField(n, v); }); }
  void AddFileData(const char* f, const void* d, size_t s, const char* n, const char* t) override {
    Locked([&] { RecordingTask::AddFileData(f, d, s, n, t); });
  }
  void SetOptionInt(const char* n, int v) override { Locked([&] { RecordingTask::SetOptionInt(n, v); }); }
  int Released() {
    std::lock_guard<std::mutex> hold(lock_);
    return released;
  }

 private:
  template <class F>
  void Locked(F f) {
    std::lock_guard<std::mutex> hold(lock_);
    f();
  }
  std::mutex& lock_;
};

// Tasks numbered from 1; the library keeps them, Release only counts.
class FakeLibrary : public IHttpLibrary {
 public:
  IHttpTask* CreateTask() override {
    std::lock_guard<std::mutex> hold(lock);
    tasks.push_back(std::make_unique<LockedTask>(lock));
    tasks.back()->id = static_cast<int>(tasks.size());
    return tasks.back().get();
  }
  bool SetStringOption(const char* name, const char* value) override {
    std::lock_guard<std::mutex> hold(lock);
    stringOptions.emplace_back(name, value);
    return true;
  }
  bool SetIntOption(const char*, int) override { return true; }
  bool GetStringOption(const char*, char*, int*) override { return false; }
  bool GetIntOption(const char* name, int* value) override {
    if (std::string(name) != "network_connect") return false;
    *value = 1;
    return true;
  }
  LockedTask& Task(int id) {
    std::lock_guard<std::mutex> hold(lock);
    return *tasks.at(static_cast<size_t>(id - 1));
  }
  size_t TaskCount() {
    std::lock_guard<std::mutex> hold(lock);
    return tasks.size();
  }

  std::mutex lock;
  std::vector<std::unique_ptr<LockedTask>> tasks;
  std::vector<std::pair<std::string, std::string>> stringOptions;
};

// skyapi's side as far as the commands need it: signed addresses and credentials.
class FakeApiLink : public skydesk::ICloudApiLink {
 public:
  IHttpTask* CreateHttpTask() override { return nullptr; }
  std::wstring GetHost(int) override { return L""; }
  std::wstring GetHostList(int) override { return L""; }
  std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) override {
    return L"http://" + host + L"/intf.php?method=" + method + L"&sign=s";
  }
  void FillUserToken(skydesk::CUserToken& record) override { std::snprintf(record.token, sizeof record.token, "tk"); }
  void WriteLog(int, const std::wstring& text) override {
    std::lock_guard<std::mutex> hold(lock);
    log.push_back(win::WideToUtf8(text));
  }
  void RefreshUserInfo() override {}
  std::mutex lock;
  std::vector<std::string> log;
};

// Bytes that do not compress, the same for the same seed.
inline std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned long long x = 0x9E3779B97F4A7C15ull ^ seed;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The message numbers the tests give the transfers and the progress report.
constexpr UINT kTestProgress = 1305;
constexpr UINT kTestUploaded = 1300;
constexpr UINT kTestDownloaded = 1301;

// Frees a record posted to the test window that no test waits for (progress reports,
// transfer notices): the receiver owns them.
inline void FreeRecord(const MSG& msg) {
  switch (msg.message) {
    case kTestProgress: PostedRecords<skydesk::TransferProgress>::Take(msg.wParam); break;
    case kTestUploaded:
    case skydesk::kPictureBackupUploadMessage: PostedRecords<skydesk::PhotoCopyItem>::Take(msg.wParam); break;
    case kTestDownloaded: PostedRecords<skydesk::DownloadDoneNotice>::Take(msg.wParam); break;
    default: break;
  }
}

// Pumps this thread's queue until `message` reaches the window (true, the message in `out`)
// or the time is up; the other records posted to the window meanwhile are freed.
inline bool WaitForRecord(MessageWindow& window, UINT message, MSG* out, int seconds = 60) {
  return win::testing::TakeQueued([&](const MSG& msg) { return msg.hwnd == window.hwnd && msg.message == message; },
                                  out, {.limit = std::chrono::seconds(seconds)}, [&](const MSG& msg) {
                                    if (msg.hwnd == window.hwnd) FreeRecord(msg);
                                  });
}

// Waits for the record posted with `message` and takes it over.
template <class Record>
std::unique_ptr<Record> TakeRecord(MessageWindow& window, UINT message, int seconds = 60) {
  MSG msg{};
  if (!WaitForRecord(window, message, &msg, seconds)) return nullptr;
  return PostedRecords<Record>::Take(msg.wParam);
}

// Frees the records still queued for the window once the manager has stopped.
inline void DrainRecords(MessageWindow& window) {
  MSG msg{};
  while (PeekMessageW(&msg, window.hwnd, 0, 0, PM_REMOVE)) FreeRecord(msg);
}

inline skydesk::AlbumMgrSettings TestSettings(const SuiteRoots& roots, const CString& host) {
  skydesk::AlbumMgrSettings settings;
  settings.appDataDir = win::Utf8ToWide(roots.Root("SUITE_DATA_HOME").string()).c_str();
  settings.cacheRoot = settings.appDataDir + L"/cache";
  settings.accountId = L"10001";
  settings.apiHost = host;
  return settings;
}

}  // namespace photo_test
