// An HTTP library that records what the request pieces ask of it, with tasks a test ends by
// hand, and a capture of the engine log.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sync_log.h"
#include "netul/netul.h"
#include "win/text.h"

namespace cloudreq::testing {

class FakeTask : public IHttpTask {
 public:
  void SetCallback(IHttpTaskCallback* c) override { callback = c; }
  bool Start(int m, const wchar_t* u) override {
    mode = m;
    url = win::WideToUtf8(u);
    started = true;
    return startResult;
  }
  bool StartA(int m, const char* u) override {
    mode = m;
    url = u;
    started = true;
    return startResult;
  }
  void Release() override { ++released; }
  void SetHeaderA(const char* n, const char* v) override { headers[n] = v; }
  void SetHeader(const wchar_t* n, const wchar_t* v) override { headers[win::WideToUtf8(n)] = win::WideToUtf8(v); }
  void AddFormFieldA(const char*, const char*) override {}
  void AddFormField(const wchar_t*, const wchar_t*) override {}
  bool AddFilePath(const char*, const char*, const char*, const char*) override { return false; }
  void AddFileData(const char*, const void*, size_t, const char*, const char*) override {}
  int GetTaskId() override { return 1; }
  void SetOption(const char* n, const char* v) override { options[n] = v; }
  void SetOptionInt(const char* n, int v) override { options[n] = std::to_string(v); }
  bool GetResult(HttpTaskResult* out) override {
    *out = current;
    return true;
  }
  bool GetHeader(const wchar_t*, wchar_t*, int*) override { return false; }
  bool GetHeaderA(const char*, char*, int*) override { return false; }

  // Reports an event as the library's thread would.
  void Fire(int state, uint32_t bytes, int httpStatus = 200) {
    HttpTaskResult r = current;
    r.state = state;
    r.bodyLength = bytes;
    r.httpStatus = httpStatus;
    callback->OnHttpTaskEvent(this, &r);
  }

  IHttpTaskCallback* callback = nullptr;
  int mode = -1;
  std::string url;
  bool started = false;
  bool startResult = true;
  int released = 0;
  std::map<std::string, std::string> headers, options;
  HttpTaskResult current{};
};

class FakeLibrary : public IHttpLibrary {
 public:
  IHttpTask* CreateTask() override {
    if (!giveTasks) return nullptr;
    tasks.push_back(std::make_unique<FakeTask>());
    return tasks.back().get();
  }
  bool SetStringOption(const char*, const char*) override { return true; }
  bool SetIntOption(const char* n, int v) override {
    intOptions[n] = v;
    return true;
  }
  bool GetStringOption(const char*, char*, int*) override { return false; }
  bool GetIntOption(const char* n, int* v) override {
    auto it = intOptions.find(n);
    if (it == intOptions.end()) return false;
    *v = it->second;
    return true;
  }

  FakeTask& Task(size_t i) { return *tasks.at(i); }

  bool giveTasks = true;
  std::vector<std::unique_ptr<FakeTask>> tasks;
  std::map<std::string, int> intOptions;
};

// The process's engine log in a folder of the test; Text() reads what was written.
class LogCapture {
 public:
  LogCapture() {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "request-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dir_ = made;
    engine::SyncLog().Close();
    engine::SyncLog().Open((dir_ / "sync.log").wstring(), 0, false, true, false);
    engine::SyncLog().SetCategories({0, 1});
  }
  ~LogCapture() {
    engine::SyncLog().Close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::wstring Text() const {
    std::ifstream in(dir_ / "sync.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.size() < 2 ? std::wstring() : win::Utf16LeToWide(bytes.substr(2));
  }
  bool Has(const std::wstring& line) const { return Text().find(line) != std::wstring::npos; }

 private:
  std::filesystem::path dir_;
};

}  // namespace cloudreq::testing
