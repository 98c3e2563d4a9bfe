// An HTTP library that records what the request engine asks of its tasks, and an engine
// sink that records what the command contexts hand over.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "netul/netul.h"
#include "request/api_env.h"
#include "request/cmd_context.h"
#include "request/cmd_mgr.h"
#include "win/text.h"

namespace skyapi::testing {

class FakeTask : public IHttpTask {
 public:
  // `guard`: the lock of the library that made the task; the start and the release are
  // written under it, since a test may wait on another thread for them (null: no lock).
  explicit FakeTask(int id, std::mutex* guard = nullptr, std::condition_variable* changed = nullptr)
      : id_(id), guard_(guard), changed_(changed) {}
  void SetCallback(IHttpTaskCallback* callback) override { this->callback = callback; }
  bool Start(int mode, const wchar_t*) override {
    this->mode = mode;
    return true;
  }
  bool StartA(int mode, const char* url) override {
    Guarded([&] {
      this->mode = mode;
      this->url = url;
      started = true;
    });
    if (onStart) onStart(this);
    return true;
  }
  void Release() override {
    Guarded([&] { released = true; });
    if (onRelease) onRelease(this);
  }
  void SetHeaderA(const char* name, const char* value) override { headers.emplace_back(name, value); }
  void SetHeader(const wchar_t* name, const wchar_t* value) override {
    headers.emplace_back(win::WideToUtf8(name), win::WideToUtf8(value));
  }
  void AddFormFieldA(const char* name, const char* value) override { forms.emplace_back(name, value); }
  void AddFormField(const wchar_t* name, const wchar_t* value) override {
    forms.emplace_back(win::WideToUtf8(name), win::WideToUtf8(value));
  }
  bool AddFilePath(const char*, const char*, const char*, const char*) override { return false; }
  void AddFileData(const char* field, const void* data, size_t size, const char* fileName, const char*) override {
    files.push_back({field, std::string(static_cast<const char*>(data), size), fileName});
  }
  bool TakeFileData(const char* field, std::string* data, const char* fileName, const char*) override {
    if (!takesFiles) return false;
    files.push_back({field, std::move(*data), fileName, true});
    data->clear();
    return true;
  }
  int GetTaskId() override { return id_; }
  void SetOption(const char* name, const char* value) override { options.emplace_back(name, value); }
  void SetOptionInt(const char* name, int value) override { intOptions[name] = value; }
  bool GetResult(HttpTaskResult*) override { return false; }
  bool GetHeader(const wchar_t* name, wchar_t* buffer, int* length) override {
    auto it = replyHeaders.find(win::WideToUtf8(name));
    if (it == replyHeaders.end()) return false;
    std::wstring value = win::Utf8ToWide(it->second);
    int n = std::min<int>(static_cast<int>(value.size()), *length);
    std::copy(value.begin(), value.begin() + n, buffer);
    buffer[n] = 0;
    *length = n;
    return true;
  }
  bool GetHeaderA(const char* name, char* buffer, int* length) override {
    auto it = replyHeaders.find(name);
    if (it == replyHeaders.end()) return false;
    int n = std::min<int>(static_cast<int>(it->second.size()), *length);
    std::copy(it->second.begin(), it->second.begin() + n, buffer);
    buffer[n] = 0;
    *length = n;
    return true;
  }

  std::string Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (n == name) return v;
    return "<none>";
  }
  std::vector<std::string> RetryUrls() const {
    std::vector<std::string> urls;
    for (const auto& [n, v] : options)
      if (n == "retry_url") urls.push_back(v);
    return urls;
  }

  struct File {
    std::string field, data, name;
    bool taken = false;  // handed over (TakeFileData), not copied
  };
  bool takesFiles = true;  // false: a library without TakeFileData
  IHttpTaskCallback* callback = nullptr;
  int mode = -1;
  std::string url;
  bool started = false;
  bool released = false;
  std::vector<std::pair<std::string, std::string>> headers, options, forms;
  std::map<std::string, int> intOptions;
  std::vector<File> files;
  std::map<std::string, std::string> replyHeaders;
  // Runs once the task has started, on the thread that started it (a library that answers
  // at once).
  std::function<void(FakeTask*)> onStart;
  // Runs when the task is released, on the releasing thread (a library that waits there for
  // a callback still running on its own thread).
  std::function<void(FakeTask*)> onRelease;

 private:
  template <typename F>
  void Guarded(F write) {
    if (!guard_) {
      write();
      return;
    }
    {
      std::lock_guard<std::mutex> hold(*guard_);
      write();
    }
    if (changed_) changed_->notify_all();
  }

  int id_;
  std::mutex* guard_;
  std::condition_variable* changed_;
};

// Tasks are made and started on whatever thread the request engine runs; a test that
// reads them from another thread holds `lock` (and may wait on `changed`).
class FakeLibrary : public IHttpLibrary {
 public:
  IHttpTask* CreateTask() override {
    FakeTask* task = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (refuse) return nullptr;
      tasks.push_back(std::make_unique<FakeTask>(static_cast<int>(tasks.size()) + 100, &lock, &changed));
      task = tasks.back().get();
      if (onStart) task->onStart = onStart;
      task->takesFiles = takeFiles;
    }
    changed.notify_all();
    return task;
  }
  bool SetStringOption(const char*, const char*) override { return true; }
  bool SetIntOption(const char*, int) override { return true; }
  bool GetStringOption(const char*, char*, int*) override { return false; }
  bool GetIntOption(const char* name, int* value) override {
    if (std::string(name) != "network_connect" || networkKnown == false) return false;
    *value = networkConnect;
    return true;
  }
  FakeTask* Last() { return tasks.empty() ? nullptr : tasks.back().get(); }

  bool refuse = false;
  bool takeFiles = true;  // the tasks made from now on take file parts over
  bool networkKnown = true;
  int networkConnect = 1;
  std::vector<std::unique_ptr<FakeTask>> tasks;
  // Given to every task made from now on.
  std::function<void(FakeTask*)> onStart;
  std::mutex lock;
  std::condition_variable changed;
};

// A result record of a task event.
inline HttpTaskResult TaskEvent(int state, int status, int error, const char* url = "http://srv.host:81/intf.php?method=M&x=1") {
  HttpTaskResult r{};
  r.state = state;
  r.httpStatus = status;
  r.transportError = error;
  r.url = url;
  r.attempts = 1;
  std::snprintf(r.serverIp, sizeof r.serverIp, "127.0.0.9");
  return r;
}

class RecordingSink : public IEngineSink {
 public:
  struct Report {
    int kind;
    int code;
    std::wstring text;
    bool hasInfo;
    std::string method;
  };
  uint32_t EngineThreadId() override { return 4242; }
  void PostEngineMessage(uint32_t id, uintptr_t, intptr_t lParam) override {
    std::lock_guard<std::mutex> hold(lock);
    messages.push_back({id, lParam});
  }
  void PostSyncError(int kind, int code, const std::wstring& text, const NetErrorInfo* info) override {
    std::lock_guard<std::mutex> hold(lock);
    reports.push_back({kind, code, text, info != nullptr, info ? info->method : std::string()});
  }
  void AddFinishedCommand(uint32_t sequence) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      finished.push_back(sequence);
    }
    changed.notify_all();
  }
  // Waits (bounded) until n commands have finished; false when they have not.
  bool WaitFinished(size_t n, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [&] { return finished.size() >= n; });
  }
  // Takes the oldest finished command out of the manager, as the engine does.
  std::unique_ptr<CmdContext> TakeFinished(CmdMgr& mgr) {
    uint32_t sequence = 0;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (finished.empty()) return nullptr;
      sequence = finished.front();
      finished.erase(finished.begin());
    }
    return mgr.TakeCommand(sequence);
  }
  void AddProgressSample(uint64_t bytes, uint32_t, int command, int) override {
    std::lock_guard<std::mutex> hold(lock);
    progress.emplace_back(bytes, command);
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<uint32_t, intptr_t>> messages;
  std::vector<Report> reports;
  std::vector<uint32_t> finished;  // sequence numbers
  std::vector<std::pair<uint64_t, int>> progress;
};

}  // namespace skyapi::testing

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/sync_log.h"
#include "win/text.h"

namespace skyapi::testing {

// Points the process-wide engine log at a fresh file (no time stamps, request, response and
// debug categories on) for one test.
class TempLogFile {
 public:
  TempLogFile() {
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("api-log-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log");
    engine::SyncLog().Open(path_.wstring(), 0, false, true, false);
    engine::SyncLog().SetCategories({1, 2, 999});
  }
  ~TempLogFile() {
    engine::SyncLog().Close();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.size() < 2 ? std::string() : win::WideToUtf8(win::Utf16LeToWide(bytes.substr(2)));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace skyapi::testing
