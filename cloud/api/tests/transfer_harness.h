// The engine side of block transfers for tests and benchmarks: the command manager bound
// to the HTTP library module, the finished commands and progress samples of its tasks,
// and a loop that checks each finished command and hands it to the task that owns it.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_records.h"
#include "transfer/block_download.h"
#include "transfer/block_registry.h"
#include "transfer/block_upload.h"
#include "transfer/out_upload.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi::testing {

class TransferHarness : public ITransferHost, public IEngineSink {
 public:
  struct Finished {
    CSyncFile* task;
    int type;
    int code;
  };

  TransferHarness() : mgr(env, *this) {
    env.devId = "dev-transfer";
    env.devName = L"transfer box";
    env.productId = L"P1";
    env.dnsCross = 0;
  }
  ~TransferHarness() override {
    // Contexts still in the library's hands are cancelled by the tasks' destructors.
    tasks.clear();
    mgr.Uninit();
    std::lock_guard<std::mutex> hold(lock_);
    done_.clear();
  }

  // Binds the module beside the program (or at the given path).
  bool Bind(const std::wstring& path = std::wstring()) { return path.empty() ? mgr.Init() : mgr.InitFrom(path); }

  // Configuration and login against the server at host:port.
  bool SignIn(const std::string& hostPort, const std::string& qid, const std::string& q, const std::string& t) {
    env.userName = win::Utf8ToWide(qid);
    env.loginHost = win::Utf8ToWide(hostPort);
    engine::CSignRequest cookies;
    cookies.AddParam("q", q.c_str());
    cookies.AddParam("t", t.c_str());
    auto config = Run(kCmdGetConfigV4, kHostLogin, cookies);
    if (!config || config->errorType != kErrOk || !config->Reply<ConfigReply>()) return false;
    env.SetHostConfig(std::shared_ptr<const ConfigReply>(static_cast<ConfigReply*>(config->reply.release())));
    auto login = Run(kCmdLogin, kHostLogin, cookies);
    return login && login->errorType == kErrOk && env.Login().transKey.size() >= 32;
  }

  std::unique_ptr<CmdContext> Run(int command, int kind, engine::CSignRequest params) {
    return Await(mgr.SendCommand(command, kind, params, L"", 0, nullptr, L""));
  }

  // Waits for the command of that sequence number and checks and parses its reply.
  std::unique_ptr<CmdContext> Await(uint32_t sequence) {
    std::unique_ptr<CmdContext> context;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!context && std::chrono::steady_clock::now() < limit) {
      std::unique_lock<std::mutex> hold(lock_);
      cv_.wait_for(hold, std::chrono::milliseconds(100), [&] { return !done_.empty(); });
      for (auto it = done_.begin(); it != done_.end(); ++it)
        if (*it == sequence) {
          done_.erase(it);
          context = mgr.TakeCommand(sequence);
          break;
        }
    }
    if (context) {
      mgr.CheckReply(context.get());
      ParseExtendedReply(mgr, *context);
    }
    return context;
  }

  CSyncUploadFile* AddUpload(const std::wstring& localPath, const std::wstring& serverPath, uint32_t mtime = 1700000000) {
    CloudNode item;
    item.serverPath = serverPath;
    item.mtime = mtime;
    item.ctime = mtime;
    auto task = std::make_unique<CSyncUploadFile>(*this, EngineThreadId(), item);
    task->SetLocalFile(localPath);
    task->SetTaskNumber(mgr.NextSeq());
    tasks.push_back(std::move(task));
    return static_cast<CSyncUploadFile*>(tasks.back().get());
  }

  CSyncDownloadFile* AddDownload(const std::wstring& serverPath, const std::wstring& localPath, uint64_t size,
                                 uint32_t ver = 0, uint32_t mtime = 0) {
    CloudNode item;
    item.serverPath = serverPath;
    item.size = size;
    item.ver = ver;
    item.mtime = mtime;
    item.ctime = mtime;
    auto task = std::make_unique<CSyncDownloadFile>(*this, EngineThreadId(), item);
    task->SetLocalFile(localPath);
    task->SetTaskNumber(mgr.NextSeq());
    tasks.push_back(std::move(task));
    return static_cast<CSyncDownloadFile*>(tasks.back().get());
  }

  // Runs the engine's part until the task has finished or failed (or the time is up).
  bool RunTask(CSyncFile* task, std::chrono::seconds limit = std::chrono::seconds(120)) {
    auto finishedOrFailed = [&] {
      if (FinishedOf(task)) return true;
      auto* upload = dynamic_cast<CSyncUploadFile*>(task);
      return upload && upload->Failed();
    };
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!finishedOrFailed()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(std::chrono::milliseconds(200));
    }
    return true;
  }

  // Takes the finished commands and progress samples that are there (waiting up to the
  // given time for the first) and hands them to their tasks.
  void Pump(std::chrono::milliseconds wait) {
    std::deque<uint32_t> numbers;
    std::deque<std::pair<uint32_t, uint64_t>> samples;
    {
      std::unique_lock<std::mutex> hold(lock_);
      cv_.wait_for(hold, wait, [&] { return !done_.empty() || !progress_.empty(); });
      numbers.swap(done_);
      samples.swap(progress_);
    }
    for (auto& [sequence, bytes] : samples)
      if (CSyncFile* owner = OwnerOf(sequence)) owner->OnBlockProgress(sequence, bytes);
    for (uint32_t number : numbers) {
      std::unique_ptr<CmdContext> context = mgr.TakeCommand(number);
      if (!context) continue;
      mgr.CheckReply(context.get());
      if (CSyncFile* owner = OwnerOf(context->sequence)) {
        ++commandsRouted;
        owner->OnCommand(*context);
      } else if (otherCommands) {
        otherCommands(*context);
      }
    }
    const uint32_t now = GetTickCount();
    for (auto& task : tasks) task->Tick(now);
  }

  const Finished* FinishedOf(const CSyncFile* task) const {
    for (const Finished& f : finished)
      if (f.task == task) return &f;
    return nullptr;
  }

  // IEngineSink
  uint32_t EngineThreadId() override { return 4242; }
  void PostEngineMessage(uint32_t, uintptr_t, intptr_t) override {}
  void PostSyncError(int kind, int code, const std::wstring&, const NetErrorInfo*) override {
    std::lock_guard<std::mutex> hold(lock_);
    errors.emplace_back(kind, code);
  }
  void AddFinishedCommand(uint32_t sequence) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_.push_back(sequence);
    }
    cv_.notify_all();
  }
  void AddProgressSample(uint64_t bytes, uint32_t sequence, int, int) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      progress_.emplace_back(sequence, bytes);
    }
    cv_.notify_all();
  }

  // ITransferHost
  CmdMgr& Commands() override { return mgr; }
  const TransferSettings& Settings() override { return settings; }
  void OnTransferFinished(CSyncFile* task, int type, int code, const std::wstring&) override {
    finished.push_back({task, type, code});
    if (onFinished) onFinished(task);
  }
  void ReportTaskEvent(int, const CloudNode& item, int event) override {
    events.push_back(event);
    lastPercent = item.percent;
  }
  void AddInstantUpload(uint64_t bytes) override {
    ++instantUploads;
    instantBytes += bytes;
  }
  void AddSavedBytes(uint64_t bytes) override { savedBytes += bytes; }
  bool IsSyncPath(const std::wstring& path) override {
    return !syncRoot.empty() && path.rfind(syncRoot + L"/", 0) == 0;
  }
  std::wstring FilesDir() override { return filesDir; }
  BlockSourceRegistry* BlockSources() override { return &blockSources; }
  CopyCache* Copies() override { return &copies; }
  void HandleSyncError(int kind, int code, const std::wstring&) override { syncErrors.emplace_back(kind, code); }
  int RunningDownloadCount() override { return runningDownloads; }
  int RunningUploadCount() override { return runningUploads; }

  ApiEnvironment env;
  CmdMgr mgr;
  TransferSettings settings;
  BlockSourceRegistry blockSources;
  CopyCache copies;
  std::wstring syncRoot;
  std::wstring filesDir;
  int runningDownloads = 0;
  int runningUploads = 0;
  std::vector<std::unique_ptr<CSyncFile>> tasks;
  std::vector<Finished> finished;
  std::vector<int> events;
  int lastPercent = -1;
  int instantUploads = 0;
  uint64_t instantBytes = 0;
  uint64_t savedBytes = 0;
  int commandsRouted = 0;
  std::vector<std::pair<int, int>> errors;
  std::vector<std::pair<int, int>> syncErrors;
  std::function<void(CSyncFile*)> onFinished;
  // Finished commands that no task owns.
  std::function<void(CmdContext&)> otherCommands;

 private:
  CSyncFile* OwnerOf(uint32_t sequence) {
    for (auto& task : tasks)
      if (task->OwnsCommand(sequence)) return task.get();
    return nullptr;
  }

  std::mutex lock_;
  std::condition_variable cv_;
  std::deque<uint32_t> done_;  // sequence numbers of finished commands
  std::deque<std::pair<uint32_t, uint64_t>> progress_;
};

}  // namespace skyapi::testing
