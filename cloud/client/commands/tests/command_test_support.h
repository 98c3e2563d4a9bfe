// What the command tests share: a task that records what a command sets and fires the
// events a test gives it, a window that collects the messages posted to it, and a link to
// a signed-in account of the cloud service stand-in over the real HTTP library.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api_client.h"
#include "cloud_server_fixture.h"
#include "commands/cloud_api_link.h"
#include "netul/netul.h"
#include "win/message.h"
#include "win/text.h"
#include "win/user.h"
#include "win/testing/wait.h"

namespace commands_test {

// ---- a task that only records ----
class RecordingTask : public IHttpTask {
 public:
  void SetCallback(IHttpTaskCallback* callback) override { this->callback = callback; }
  bool Start(int mode, const wchar_t* url) override {
    startMode = mode;
    startUrl = win::WideToUtf8(url ? url : L"");
    return true;
  }
  bool StartA(int mode, const char* url) override { return Start(mode, win::Utf8ToWide(url).c_str()); }
  void Release() override { ++released; }
  void SetHeaderA(const char* name, const char* value) override { headers[name] = value; }
  void SetHeader(const wchar_t* name, const wchar_t* value) override {
    headers[win::WideToUtf8(name)] = win::WideToUtf8(value);
  }
  void AddFormFieldA(const char* name, const char* value) override { form.emplace_back(name, value); }
  void AddFormField(const wchar_t* name, const wchar_t* value) override {
    form.emplace_back(win::WideToUtf8(name), win::WideToUtf8(value));
  }
  bool AddFilePath(const char*, const char*, const char*, const char*) override { return true; }
  void AddFileData(const char* field, const void*, size_t size, const char* fileName, const char*) override {
    fileField = std::string(field) + ":" + fileName + ":" + std::to_string(size);
  }
  int GetTaskId() override { return id; }
  void SetOption(const char* name, const char* value) override { options.emplace_back(name, value); }
  void SetOptionInt(const char* name, int value) override { intOptions[name] = value; }
  bool GetResult(HttpTaskResult* out) override {
    if (out) *out = result;
    return true;
  }
  bool GetHeader(const wchar_t* name, wchar_t* buffer, int* length) override {
    auto it = replyHeaders.find(win::WideToUtf8(name));
    if (it == replyHeaders.end()) return false;
    std::wstring value = win::Utf8ToWide(it->second);
    const int copy = std::min<int>(static_cast<int>(value.size()), *length - 1);
    std::copy(value.begin(), value.begin() + copy, buffer);
    buffer[copy] = 0;
    return true;
  }
  bool GetHeaderA(const char* name, char* buffer, int* length) override {
    auto it = replyHeaders.find(name);
    if (it == replyHeaders.end()) return false;
    const int copy = std::min<int>(static_cast<int>(it->second.size()), *length - 1);
    std::copy(it->second.begin(), it->second.begin() + copy, buffer);
    buffer[copy] = 0;
    return true;
  }

  // Ends the task as the library would: state, status, body.
  void Finish(int state, int status, const std::string& body, int transportError = 0) {
    this->body = body;
    result = HttpTaskResult{};
    result.version = 1;
    result.state = state;
    result.httpStatus = status;
    result.transportError = transportError;
    result.body = this->body.c_str();
    result.bodyLength = static_cast<uint32_t>(this->body.size());
    callback->OnHttpTaskEvent(this, &result);
  }

  int id = 77;
  IHttpTaskCallback* callback = nullptr;
  int startMode = -1;
  std::string startUrl;
  int released = 0;
  std::map<std::string, std::string> headers, replyHeaders;
  std::vector<std::pair<std::string, std::string>> form, options;
  std::map<std::string, int> intOptions;
  std::string fileField;
  std::string body;
  HttpTaskResult result{};
};

// The API link of a test whose commands run on one recording task: host "api.example",
// unsigned addresses, token "tok"; log lines kept.
class TaskLink : public skydesk::ICloudApiLink {
 public:
  explicit TaskLink(RecordingTask* task) : task_(task) {}
  IHttpTask* CreateHttpTask() override { return task_; }
  std::wstring GetHost(int) override { return L"api.example"; }
  std::wstring GetHostList(int) override { return L""; }
  std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) override {
    return L"http://" + host + L"/intf.php?method=" + method;
  }
  void FillUserToken(skydesk::CUserToken& record) override { std::snprintf(record.token, sizeof record.token, "tok"); }
  void WriteLog(int, const std::wstring& text) override { log.push_back(win::WideToUtf8(text)); }
  void RefreshUserInfo() override {}
  std::vector<std::string> log;

 private:
  RecordingTask* task_;
};

// ---- a message-only window that keeps what is posted to it ----
class MessageWindow {
 public:
  MessageWindow() {
    static const bool registered = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = DefWindowProcW;
      cls.lpszClassName = L"CommandsTestSink";
      return RegisterClassW(&cls) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(0, L"CommandsTestSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  ~MessageWindow() { DestroyWindow(hwnd); }
  // Takes this thread's queue until `message` reaches the window or the time is up (what
  // comes before it is dropped).
  bool WaitFor(UINT message, MSG* out, int seconds = 60) {
    return win::testing::TakeQueued([&](const MSG& msg) { return msg.hwnd == hwnd && msg.message == message; }, out,
                                    {.limit = std::chrono::seconds(seconds)}, [](const MSG&) {});
  }
  HWND hwnd = nullptr;
};

// ---- the stand-in's account behind the command link ----
class StandInLink : public skydesk::ICloudApiLink {
 public:
  StandInLink(cloudservice::testing::CloudServer& server, IHttpLibrary* library, std::string qid, std::string token,
              std::string q, std::string t)
      : server_(server), library_(library), qid_(std::move(qid)), token_(std::move(token)), q_(std::move(q)),
        t_(std::move(t)) {}
  IHttpTask* CreateHttpTask() override { return library_->CreateTask(); }
  std::wstring GetHost(int) override { return win::Utf8ToWide(server_.hostPort()); }
  std::wstring GetHostList(int) override { return alternates; }
  std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) override {
    std::string query = cloudservice::testing::ApiQuery(win::WideToUtf8(method), qid_, server_.signSecret());
    query.resize(query.find("&ofmt="));
    return win::Utf8ToWide((server_.certificatePath().empty() ? "http://" : "https://") + win::WideToUtf8(host) +
                           "/intf.php?" + query);
  }
  void FillUserToken(skydesk::CUserToken& record) override {
    std::snprintf(record.q, sizeof record.q, "%s", q_.c_str());
    std::snprintf(record.t, sizeof record.t, "%s", t_.c_str());
    std::snprintf(record.token, sizeof record.token, "%s", token_.c_str());
  }
  void WriteLog(int, const std::wstring& text) override { log.push_back(win::WideToUtf8(text)); }
  void RefreshUserInfo() override { ++refreshes; }

  std::wstring alternates;
  std::vector<std::string> log;
  int refreshes = 0;

 private:
  cloudservice::testing::CloudServer& server_;
  IHttpLibrary* library_;
  std::string qid_, token_, q_, t_;
};

// A library object of the HTTP library for one test, trusting the stand-in's certificate.
class Library {
 public:
  explicit Library(const cloudservice::testing::CloudServer& server) : library_(HttpInit()) {
    if (!server.certificatePath().empty()) library_->SetStringOption("ca_file", server.certificatePath().c_str());
  }
  ~Library() { HttpUninit(library_); }
  IHttpLibrary* get() const { return library_; }

 private:
  IHttpLibrary* library_;
};

// A stand-in with one account signed in, linked as skyapi's interface object for the
// lifetime of the object.
class SignedInStandIn {
 public:
  explicit SignedInStandIn(const std::string& qid) {
    if (!server.running()) return;
    account = server.CreateAccount(qid);
    client = std::make_unique<cloudservice::testing::ApiClient>(server);
    signedIn = client->Login(account);
    library = std::make_unique<Library>(server);
    skydesk::LinkCloudApi(
        std::make_unique<StandInLink>(server, library->get(), client->qid, client->token, account.q, account.t));
  }
  ~SignedInStandIn() { skydesk::UnlinkCloudApi(); }  // the tasks go before the library

  cloudservice::testing::CloudServer server;
  cloudservice::testing::AccountCookies account;
  std::unique_ptr<cloudservice::testing::ApiClient> client;
  std::unique_ptr<Library> library;
  bool signedIn = false;
};

}  // namespace commands_test
