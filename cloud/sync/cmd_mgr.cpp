#include "sync/cmd_mgr.h"

#include <cstring>

#include "engine/sync_log.h"
#include "request/api_url.h"
#include "request/connectivity_test.h"
#include "request/error_types.h"
#include "request/reply_log.h"
#include "sync/catalogue.h"
#include "sync/settings.h"
#include "sync/sign_params.h"
#include "sync/sync_api.h"
#include "sync/system.h"
#include "sync/util.h"
#include "win/message.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {
namespace {

// Transport codes of a lost connection (WinINet's, as the library reports them).
bool IsConnectionLoss(int32_t code) {
  for (int32_t c : {12029, 12030, 12031, 12002, 12152, kHttpErrorNoAttempt})
    if (code == c) return true;
  return false;
}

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
  std::wstring text = L"err_type(" + std::to_wstring(c.errorType) + L":" + cloudreq::ErrorTypeName(c.errorType) + L")";
  if (c.errorCode != 0) text += L" err_code(" + std::to_wstring(c.errorCode) + L":" + c.errorMessage + L")";
  return text;
}

// ---- command ----

SyncCommand::SyncCommand(SyncCmdMgr& manager, RequestPlan plan, uint32_t sequence, DWORD engineThread)
    : manager_(manager), plan_(std::move(plan)), sequence_(sequence), engineThread_(engineThread),
      createdTick_(GetTickCount()) {}

SyncCommand::~SyncCommand() {
  if (task_) task_->Release();
}

std::string SyncCommand::Header(const char* name) const { return HeaderOf(headers_, name); }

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
  if (result_.httpStatus == 514) result_.state = 3;
  const bool failed = result_.httpStatus > 302 || result_.state == 3 || result_.transportError != 0;
  if (failed) {
    if (result_.transportError == 997) result_.transportError = 12030;
    if (IsConnectionLoss(result_.transportError)) {
      int connected = 1;
      IHttpLibrary* a = manager_.LibraryA();
      if (!(a && a->GetIntOption("network_connect", &connected) && connected == 0) &&
          GetTickCount() - createdTick_ < SyncCmdMgr::kYoungErrorMs)
        result_.transportError = 0;
    }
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
    if (result_.attempts <= 5)
      engine::WriteSyncLog(0, L"[Network] slow or error(%d s). retry(%d), NetErr(%d), HttpCode(%d), Recv_bytes(%d), ip(%s)\r\n%s\r\n%s",
                           static_cast<int>((GetTickCount() - createdTick_) / 1000), result_.attempts,
                           result_.transportError, result_.httpStatus, static_cast<int>(result_.bodyLength),
                           GetUrlHost(win::Utf8ToWide(url)), win::Utf8ToWide(url),
                           win::Utf8ToWide(record->diagnostic ? std::string(record->diagnostic) + "\r\n" : ""));
    manager_.registry.MarkFailed(GetUrlHost(win::Utf8ToWide(url)));
    const int32_t cmd = plan_.command;
    if (!manager_.Session().useHttps && result_.httpStatus >= 401 && result_.httpStatus <= 599 &&
        (cmd == kCmdGetConfig || cmd == kCmdUploadAddr || cmd == kCmdDownloadInfo)) {
      // Ask for the https test, and still deliver this command below.
      PostThreadMessageW(engineThread_, SYNCMSG_HTTPS_TEST, 0, 0);
      engine::WriteSyncLog(0, L"[HttpsTest] Need: HttpCode=%d, ErrCode=%d, cmd=%s", result_.httpStatus,
                           result_.transportError, plan_.method);
    }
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
  const bool ok = a_.Load(path) && b_.Load(path);
  engine::WriteSyncLog(0, L"init VexaNetUL.dll ok:%d\r\n", ok ? 1 : 0);
  stat.Load(path);
  stat.SetHost(Settings().Defaults().statHost);
  stat.SetGate([] { return Settings().joinPlan != 0; });
  return ok;
}

void SyncCmdMgr::Attach(IHttpLibrary* a, IHttpLibrary* b) {
  a_.Attach(a);
  b_.Attach(b);
}

void SyncCmdMgr::Unbind() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    commands_.clear();  // releases the tasks: no event reaches a command after this
    poll_.reset();
  }
  a_.Unload();
  b_.Unload();
  stat.Unload();
}

void SyncCmdMgr::Sweep() {
  for (auto it = commands_.begin(); it != commands_.end();)
    it = it->second->cancelled_ ? commands_.erase(it) : std::next(it);
}

uint32_t SyncCmdMgr::Send(SendRequest request, DWORD engineThread, uint32_t rtick) {
  const bool secondLibrary =
      request.hostClass == kHostWapi || request.hostClass == kHostWeb || request.command == kCmdHttpsTest;
  RequestPlan plan = ComposeSend(std::move(request), Session(), rtick);
  return Start(std::move(plan), secondLibrary ? b_.Library() : a_.Library(), NextSequence(), engineThread, false);
}

uint32_t SyncCmdMgr::Start(RequestPlan plan, IHttpLibrary* library, uint32_t sequence, DWORD engineThread, bool poll) {
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return 0;
  auto command = std::make_unique<SyncCommand>(*this, std::move(plan), sequence, engineThread);
  command->task_ = task;
  const RequestPlan& p = command->plan_;
  task->SetCallback(command.get());
  for (const auto& [name, value] : p.headers) task->SetHeaderA(name.c_str(), value.c_str());
  for (const auto& [name, value] : p.options) task->SetOption(name.c_str(), value.c_str());
  if (p.bodyMode == kBodyForm) task->AddFormFieldA(p.formField.c_str(), p.body.c_str());
  if (p.bodyMode == kBodyFile) task->AddFileData("file", p.body.data(), p.body.size(), "file.dat", "");
  SyncCommand* started = Hold(std::move(command), poll);
  started->task_->StartA(p.bodyMode, p.url.c_str());
  return sequence;
}

SyncCommand* SyncCmdMgr::Hold(std::unique_ptr<SyncCommand> command, bool poll) {
  SyncCommand* held = command.get();
  std::lock_guard<std::mutex> hold(lock_);
  Sweep();
  if (poll) poll_ = std::move(command);
  else commands_[held->sequence_] = std::move(command);
  return held;
}

uint32_t SyncCmdMgr::SendTest(int32_t command, DWORD engineThread, uint32_t rtick) {
  IHttpLibrary* library = b_.Library();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return 0;
  const CSyncSettings& settings = Settings();
  RequestPlan plan;
  plan.command = command;
  plan.hostClass = kHostLogin;
  plan.method = CommandName(command);
  plan.host = settings.Defaults().loginHost;
  const uint32_t sequence = NextSequence();
  auto owned = std::make_unique<SyncCommand>(*this, std::move(plan), sequence, engineThread);
  owned->task_ = task;
  task->SetCallback(owned.get());
  SyncCommand* held = Hold(std::move(owned), false);
  cloudreq::TestRequest request;
  request.method = held->plan_.method;
  request.host = held->plan_.host;
  request.rtick = rtick;
  request.encoding = engine::ValueEncoding::kKeepSlash;
  request.sign = [](const engine::CSignRequest& list) { return SignWithSalt(list); };
  const SenderSession session = Session();
  request.buildUrl = [&session](const std::wstring& host, const std::wstring& query) {
    return BuildApiUrl(session, host, query, false, 0);
  };
  if (cloudreq::StartTestRequest(task, {settings.ModeAnsi(), settings.version, settings.deviceId, settings.productId},
                                 request))
    return sequence;
  // Never started: no event will come for it.
  Take(sequence);
  return 0;
}

void SyncCmdMgr::SetDirectNoProxy(int value) {
  if (IHttpLibrary* library = b_.Library()) library->SetIntOption("direct_noproxy", value);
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
  return Start(std::move(plan), secondLibrary ? b_.Library() : a_.Library(), command.sequence_, engineThread, false) != 0;
}

uint32_t SyncCmdMgr::PollVersion(int32_t cloudVersion, DWORD engineThread, uint32_t rtick) {
  DropPoll();
  return Start(ComposePoll(Session(), cloudVersion, rtick), b_.Library(), NextSequence(), engineThread, true);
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
  std::lock_guard<std::mutex> hold(lock_);
  Sweep();
  auto it = commands_.find(sequence);
  if (it == commands_.end()) return nullptr;
  std::unique_ptr<SyncCommand> command = std::move(it->second);
  commands_.erase(it);
  return command;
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
  if (r.httpStatus < 303) {
    c.errorType = kErrNetwork;
    c.errorCode = r.transportError;
    return;
  }
  c.errorType = r.state == 3 ? kErrServerProtocol : kErrServer;
  c.errorCode = r.httpStatus;
  if (r.httpStatus == 514) {
    c.errorType = kErrLogic;
    if (const int32_t errnoValue = cloudreq::ParseErrnoHeader(c.Header("errno")); errnoValue != 0) c.errorCode = errnoValue;
    const std::string message = c.Header("errmsg");
    const bool utf8 = LowerAscii(win::Utf8ToWide(c.Header("Content-Type"))).find(L"utf-8") != std::wstring::npos;
    c.errorMessage = utf8 ? win::Utf8ToWide(message) : win::AnsiToWide(message);
  }
  engine::WriteSyncLog(0, L"[Network] HTTP(%d), %s %s\r\n", r.httpStatus, tag, FormatCommandError(c));
}

}  // namespace skysync
