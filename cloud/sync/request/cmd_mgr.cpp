#include "sync/request/cmd_mgr.h"

#include <cstring>

#include "engine/sync_log.h"
#include "request/api_url.h"
#include "request/command_core.h"
#include "request/connectivity_test.h"
#include "request/error_types.h"
#include "request/reply_log.h"
#include "sync/request/catalogue.h"
#include "sync/base/settings.h"
#include "sync/request/sign_params.h"
#include "sync/base/engine_messages.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/message.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {
namespace {

void PostNotice(DWORD thread, ReplyNotice notice) {
  auto* heap = new ReplyNotice(std::move(notice));
  if (!PostThreadMessageW(thread, SYNCMSG_REPLY, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

// A header of the raw response header block, without regard to the name's letter case.
std::string HeaderOf(const std::string& block, const char* name) {
  const std::string wanted = std::string(name) + ":";
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(start, end - start);
    if (line.size() >= wanted.size() && strncasecmp(line.c_str(), wanted.c_str(), wanted.size()) == 0) {
      std::string value = line.substr(wanted.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      return value;
    }
    start = end + 1;
  }
  return {};
}

// The address that answered (the record's field need not end in a zero).
std::wstring ServerAddress(const HttpTaskResult& r) {
  return win::Utf8ToWide(std::string(r.serverIp, strnlen(r.serverIp, sizeof r.serverIp)));
}

}  // namespace

std::wstring FormatCommandError(const SyncCommand& c) {
  return cloudreq::CommandErrorText(c.errorType, c.errorCode, c.errorMessage);
}

// ---- command ----

SyncCommand::SyncCommand(SyncCmdMgr& manager, RequestPlan plan, uint32_t sequence, DWORD engineThread)
    : manager_(manager), plan_(std::move(plan)), sequence_(sequence), engineThread_(engineThread),
      createdTick_(GetTickCount()) {}

SyncCommand::~SyncCommand() {
  if (task_) task_->Release();
}

std::string SyncCommand::Header(const char* name) const { return HeaderOf(headers_, name); }

uint32_t SyncCommand::AgeMs() const { return GetTickCount() - createdTick_; }

void SyncCommand::OnHttpTaskEvent(IHttpTask*, const HttpTaskResult* record) {
  if (!record || (record->state != 2 && record->state != 3)) return;  // progress only
  result_ = *record;
  body_.assign(record->body ? record->body : "", record->body ? record->bodyLength : 0);
  headers_ = record->headerText ? record->headerText : "";
  result_.body = body_.data();
  result_.headerText = headers_.c_str();
  result_.diagnostic = "";
  result_.url = nullptr;
  url_ = record->url ? record->url : "";
  const std::string& url = url_;
  if (record->transportError == kHttpErrorCancelled) {
    cancelled_ = true;  // the manager sweeps it; nothing reaches the engine
    return;
  }
  const uint32_t age = GetTickCount() - createdTick_;
  if (cloudreq::SettleTransport(result_, age, manager_.LibraryA(), {SyncCmdMgr::kYoungErrorMs, true, false})) {
    ReplyNotice notice;
    notice.method = win::Utf8ToWide(cloudreq::GetMethodFromUrl(url));
    notice.server = ServerAddress(result_);
    if (result_.httpStatus < 303) {
      if (result_.transportError != 0) {
        notice.kind = 20;
        notice.value = result_.transportError;
        PostNotice(engineThread_, notice);
      }
    } else {
      const int32_t errnoValue = cloudreq::ParseErrnoHeader(Header("errno"));
      if (errnoValue != 0) notice.errnoText = L"err_" + std::to_wstring(errnoValue);
      notice.kind = 21;
      notice.value = result_.httpStatus;
      PostNotice(engineThread_, notice);
    }
    cloudreq::NoteFailedExchange(result_, age, url,
                                 win::Utf8ToWide(record->diagnostic ? std::string(record->diagnostic) + "\r\n" : ""),
                                 manager_.registry);
    const int32_t cmd = plan_.command;
    // Asks for the https test, and still delivers this command below.
    if (cloudreq::NeedsHttpsTest(manager_.Session().useHttps, result_,
                                 cmd == kCmdGetConfig || cmd == kCmdUploadAddr || cmd == kCmdDownloadInfo, plan_.method))
      PostThreadMessageW(engineThread_, SYNCMSG_HTTPS_TEST, 0, 0);
  }
  if (result_.state == 2) PostNotice(engineThread_, ReplyNotice{});
  PostThreadMessageW(engineThread_, plan_.command == 9 ? SYNCMSG_VERSION_REPLY : SYNCMSG_COMMAND_DONE, 0,
                     static_cast<LPARAM>(sequence_));
}

// ---- manager ----

SyncCmdMgr& CommandManager() {
  static SyncCmdMgr* manager = new SyncCmdMgr();  // lives until the library unloads
  return *manager;
}

SenderSession SyncCmdMgr::Session() const {
  std::lock_guard<std::mutex> hold(sessionLock_);
  return session_;
}

bool SyncCmdMgr::Throttled(int32_t command, uint32_t ms) {
  std::lock_guard<std::mutex> hold(lock_);
  const uint32_t now = GetTickCount();
  auto it = lastSent_.find(command);
  if (it != lastSent_.end() && it->second != 0 && now - it->second < ms) return true;
  lastSent_[command] = now ? now : 1;
  return false;
}

SyncCmdMgr::~SyncCmdMgr() { Unbind(); }

bool SyncCmdMgr::Bind(const std::wstring& folder) {
  const std::wstring path = folder + L"/VexaNetUL.so";
  libraryPath_ = path;
  const bool ok = libraries_.Load(path);
  engine::WriteSyncLog(0, L"init VexaNetUL.dll ok:%d\r\n", ok ? 1 : 0);
  stat.Load(path);
  stat.SetHost(Settings().Defaults().statHost);
  stat.SetGate([] { return Settings().joinPlan != 0; });
  return ok;
}

void SyncCmdMgr::Attach(IHttpLibrary* a, IHttpLibrary* b) { libraries_.Attach(a, b); }

void SyncCmdMgr::Unbind() {
  commands_.DropAll();  // releases the tasks: no event reaches a command after this
  DropPoll();
  libraries_.Unload();
  stat.Unload();
}

void SyncCmdMgr::Sweep() {
  commands_.DropIf([](const SyncCommand& command) { return command.cancelled_.load(); });
}

uint32_t SyncCmdMgr::Send(SendRequest request, DWORD engineThread, uint32_t rtick) {
  const bool secondLibrary =
      request.hostClass == kHostWapi || request.hostClass == kHostWeb || request.command == kCmdHttpsTest;
  RequestPlan plan = ComposeSend(std::move(request), Session(), rtick);
  return Start(std::move(plan), libraries_.Pick(secondLibrary), NextSequence(), engineThread, false);
}

uint32_t SyncCmdMgr::Start(RequestPlan plan, IHttpLibrary* library, uint32_t sequence, DWORD engineThread, bool poll) {
  if (plan.refused) {
    engine::WriteSyncLog(0, L"[req] %s not sent: no transfer key\r\n", plan.method);
    return 0;
  }
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return 0;
  auto command = std::make_unique<SyncCommand>(*this, std::move(plan), sequence, engineThread);
  command->task_ = task;
  task->SetCallback(command.get());
  SyncCommand* started = Hold(std::move(command), poll);
  if (!started) return 0;
  cloudreq::StartPlan(task, started->plan_, cloudreq::OptionStyle::kText);
  return sequence;
}

SyncCommand* SyncCmdMgr::Hold(std::unique_ptr<SyncCommand> command, bool poll) {
  SyncCommand* held = command.get();
  Sweep();
  if (poll) {
    std::unique_ptr<SyncCommand> before;
    std::lock_guard<std::mutex> hold(lock_);
    before = std::move(poll_);
    poll_ = std::move(command);
    return held;
  }
  // A number still held is not given twice (only a resend reuses one, once its command
  // has been taken); the command goes with its task.
  return commands_.Hold(held->sequence_, command) ? held : nullptr;
}

uint32_t SyncCmdMgr::SendTest(int32_t command, DWORD engineThread, uint32_t rtick) {
  return StartTest(command, Settings().Defaults().loginHost, engineThread, rtick, false);
}

uint32_t SyncCmdMgr::SendSpeedTest(const std::wstring& host, DWORD engineThread, uint32_t rtick) {
  engine::WriteSyncLog(1, L"[req] SpeedTest.css @ %s\r\n", host);
  return StartTest(kCmdDownSpeedTest, host, engineThread, rtick, true);
}

uint32_t SyncCmdMgr::StartTest(int32_t command, const std::wstring& host, DWORD engineThread, uint32_t rtick,
                               bool speedTest) {
  IHttpLibrary* library = libraries_.B();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return 0;
  const CSyncSettings& settings = Settings();
  RequestPlan plan;
  plan.command = command;
  plan.hostClass = speedTest ? kHostGiven : kHostLogin;
  plan.method = CommandName(command);
  plan.host = host;
  const uint32_t sequence = NextSequence();
  auto owned = std::make_unique<SyncCommand>(*this, std::move(plan), sequence, engineThread);
  owned->task_ = task;
  task->SetCallback(owned.get());
  SyncCommand* held = Hold(std::move(owned), false);
  if (!held) return 0;
  cloudreq::TestRequest request;
  request.method = held->plan_.method;
  request.host = held->plan_.host;
  request.rtick = rtick;
  request.encoding = engine::ValueEncoding::kKeepSlash;
  request.sign = [](const engine::CSignRequest& list) { return SignWithSalt(list); };
  request.hostHeaders = !speedTest;
  const SenderSession session = Session();
  if (speedTest) {
    request.buildUrl = [](const std::wstring& to, const std::wstring& query) {
      return win::WideToUtf8(L"http://" + to + L"/speedtest.css?" + query);
    };
  } else {
    request.buildUrl = [&session](const std::wstring& to, const std::wstring& query) {
      return BuildApiUrl(session, to, query, false, 0);
    };
  }
  if (cloudreq::StartTestRequest(task, {settings.ModeAnsi(), settings.version, settings.deviceId, settings.productId},
                                 request))
    return sequence;
  // Never started: no event will come for it.
  Take(sequence);
  return 0;
}

void SyncCmdMgr::SetDirectNoProxy(int value) {
  if (IHttpLibrary* library = libraries_.B()) library->SetIntOption("direct_noproxy", value);
}

uint32_t SyncCmdMgr::SendHttpsTest(const std::string& storedLogin, DWORD engineThread, uint32_t rtick) {
  if (httpsTested_.exchange(true)) return 0;
  return Send(catalogue::HttpsTest(storedLogin), engineThread, rtick);
}

bool SyncCmdMgr::Resend(SyncCommand& command, DWORD engineThread, uint32_t rtick) {
  if (command.result_.noResend) return false;
  SendRequest again;
  again.command = command.plan_.command;
  again.hostClass = command.plan_.hostClass;
  // The saved list without what the sender added to it ("encrypt", "feedback", "token").
  for (const auto& e : command.plan_.params.Entries())
    if (e.name != L"encrypt" && e.name != L"feedback" && e.name != L"token") again.params.AddParamW(e.name, e.value);
  RequestPlan plan = ComposeSend(std::move(again), Session(), rtick);
  const bool secondLibrary = plan.command == kCmdHttpsTest || command.plan_.hostClass == kHostWapi ||
                             command.plan_.hostClass == kHostWeb;
  return Start(std::move(plan), libraries_.Pick(secondLibrary), command.sequence_, engineThread, false) != 0;
}

uint32_t SyncCmdMgr::PollVersion(int32_t cloudVersion, DWORD engineThread, uint32_t rtick) {
  DropPoll();
  return Start(ComposePoll(Session(), cloudVersion, rtick), libraries_.B(), NextSequence(), engineThread, true);
}

SyncCommand* SyncCmdMgr::PendingPoll(uint32_t sequence) {
  std::lock_guard<std::mutex> hold(lock_);
  return poll_ && poll_->sequence_ == sequence ? poll_.get() : nullptr;
}

void SyncCmdMgr::DropPoll() {
  std::unique_ptr<SyncCommand> poll;
  {
    std::lock_guard<std::mutex> hold(lock_);
    poll = std::move(poll_);
  }
  // Released outside the lock: no event reaches the poll after this.
}

std::unique_ptr<SyncCommand> SyncCmdMgr::Take(uint32_t sequence) {
  Sweep();
  return commands_.Take(sequence);
}

void SyncCmdMgr::HandleResult(SyncCommand& c) {
  const HttpTaskResult& r = c.result_;
  const std::wstring tag = L"cmd(" + c.plan_.method + L")";
  if (r.state == 2 && !c.body_.empty()) {
    if (c.plan_.command == kCmdDownloadBlock || c.plan_.command == 79) {
      c.errorType = kErrOk;
      return;
    }
    if (engine::IsLogCategoryOn(engine::kLogResponse)) {
      // The login reply's token and the transfer key and iv never reach the log.
      const std::wstring text = cloudreq::BreakBetweenTags(win::Utf8ToWide(cloudreq::MaskCredentialAttributes(c.body_)));
      engine::WriteSyncLog(engine::kLogResponse, L"[PROTOCOL] response\r\n%s\r\n", text);
    }
    ReplyInput in;
    in.registry = &registry;
    in.command = c.plan_.command;
    in.staleListing = c.sequence_ != allNodesSequence.load();
    in.server = ServerAddress(r);
    in.url = win::Utf8ToWide(c.url_);
    in.taskId = c.plan_.params.GetParam(L"task_id");
    in.wireBytes = r.wireBytes;
    in.tag = win::WideToUtf8(tag);
    in.currentUserId = Settings().UserId();
    in.dateHeader = c.Header("Date");
    if (!protocolFolder.empty()) in.protocolDumpFile = protocolFolder + L"/" + c.plan_.method + L".xml";
    ReplyOutcome out = ParseReply(in, c.body_.data(), c.body_.size());
    c.errorType = out.type;
    c.errorCode = out.code;
    c.errorMessage = out.message;
    c.reply = std::move(out.record);
    return;
  }
  if (r.httpStatus == 200 && c.body_.empty()) {
    c.errorType = kErrServerProtocol;
    c.errorCode = r.transportError;
    engine::WriteSyncLog(0, L"[Network] HttpDataLen = 0,%s\r\n", tag);
    return;
  }
  const cloudreq::CommandError error =
      cloudreq::ExchangeError(r, [&c](const char* name) { return c.Header(name); }, tag);
  c.errorType = error.type;
  c.errorCode = error.code;
  c.errorMessage = error.message;
}

}  // namespace skysync
