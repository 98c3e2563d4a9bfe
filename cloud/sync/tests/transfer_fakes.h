// A transfer task's host and made-up replies, for the block download and upload tests: the
// host keeps every request the task sends and the end it reports, and frees the task there.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/transfer/transfer_task.h"
#include "sync_temp.h"
#include "win/message.h"
#include "win/sync.h"

namespace skysync::testing {

// The library's end of an exchange that brought `body` with status 200 from `url`.
inline void Deliver(SyncCommand& command, const std::string& body, const char* url) {
  HttpTaskResult r{};
  r.state = 2;
  r.httpStatus = 200;
  r.body = body.c_str();
  r.bodyLength = static_cast<uint32_t>(body.size());
  r.headerText = "";
  r.diagnostic = "";
  r.url = url;
  command.OnHttpTaskEvent(nullptr, &r);
}

class FakeHost : public ITransferHost {
 public:
  explicit FakeHost(std::wstring folder) : folder_(std::move(folder)) {}
  uint32_t SendCommand(SendRequest request) override {
    sent.push_back(request.command);
    requests.push_back(std::move(request));
    return static_cast<uint32_t>(sent.size());
  }
  bool IsStopEvent() override { return false; }
  engine::LocalBlockCache& BlockCache() override { return cache; }
  std::wstring CacheFilesDir() override { return folder_ + L"/.Vexacache/files"; }
  std::wstring SyncFolder() override { return folder_; }
  engine::BlockCoding Coding() override { return {}; }
  void OnTransferDone(CSyncFile* task, int32_t type, int32_t code, const std::wstring&) override {
    ended = true;
    endType = type;
    endCode = code;
    delete task;
  }

  void OnBlockRequested(uint64_t fileSize, const std::wstring& host, const std::wstring& further) override {
    blockRequests.push_back(std::to_wstring(fileSize) + L"@" + host + L"|" + further);
  }

  std::vector<int32_t> sent;
  std::vector<SendRequest> requests;
  std::vector<std::wstring> blockRequests;  // what the download speed test was offered
  engine::LocalBlockCache cache;
  bool ended = false;
  int32_t endType = -1, endCode = -1;

 private:
  std::wstring folder_;
};

class TransferTaskTest : public ::testing::Test {
 protected:
  // More settings of the test's sync.ini.
  virtual std::string ExtraIni() const { return ""; }
  void SetUp() override {
    Settings().Init(L"2", {tree_.Write("prog/sync.ini", "[sync]\ntrans_encrypt=0\n" + ExtraIni()), tree_.Path("appdata")});
    folder_ = tree_.Path("Sync");
    std::filesystem::create_directories(folder_);
    host_ = std::make_unique<FakeHost>(folder_);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread stands in for the engine thread
  }
  void TearDown() override {
    // The notices the made-up replies posted.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) CLocalStoreMgr::FreeRecord(msg);
  }

  // A finished command with the record as its reply, for the request numbered `sequence`.
  std::unique_ptr<SyncCommand> Reply(int32_t command, uint32_t sequence, std::unique_ptr<ReplyRecord> record,
                                     std::string body = "") {
    RequestPlan plan;
    plan.command = command;
    auto reply = std::make_unique<SyncCommand>(manager_, std::move(plan), sequence, GetCurrentThreadId());
    if (!body.empty()) Deliver(*reply, body, "http://h.test/intf.php?method=Download.downloadBlock");
    reply->errorType = kErrOk;
    reply->errorCode = 0;
    reply->reply = std::move(record);
    return reply;
  }

  skysync::testing::TempTree tree_;
  std::wstring folder_;
  std::unique_ptr<FakeHost> host_;
  SyncCmdMgr manager_;
};

}  // namespace skysync::testing
