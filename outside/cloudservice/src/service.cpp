#include "service.h"

#include <chrono>
#include <cstdlib>

namespace cloudservice {

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Reply InOneWrite(Store& store, const std::function<Reply()>& command) {
  Reply reply;
  store.db().Write([&] { reply = command(); });
  return reply;
}

bool ValidName(const std::string& name, int* errnoValue) {
  switch (CheckName(name)) {
    case NameCheck::kOk: return true;
    case NameCheck::kTooLong: *errnoValue = kErrNameTooLong; return false;
    default: *errnoValue = kErrNameInvalid; return false;
  }
}

int64_t Request::Int(std::string_view name, int64_t fallback) const {
  bool found = false;
  std::string v = Find(cookie, name, &found);
  if (!found || v.empty()) return fallback;
  char* end = nullptr;
  long long value = std::strtoll(v.c_str(), &end, 10);
  return (end && *end == 0) ? value : fallback;
}

Reply Reply::Xml(std::string document) {
  Reply r;
  r.body = std::move(document);
  return r;
}

Reply Reply::Error(int errnoValue, std::string_view message) { return Xml(ErrorXml(errnoValue, message)); }

Reply Reply::HeaderError(int errnoValue, std::string_view message, int status) {
  Reply r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.headers.emplace_back("errno", std::to_string(errnoValue));
  r.headers.emplace_back("errmsg", std::string(message));
  return r;
}

void FaultSwitch::Add(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}

void FaultSwitch::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultSwitch::Take(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->method.empty() && it->method != method) continue;
    Fault f = *it;
    if (--it->count <= 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

std::vector<Fault> FaultSwitch::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

Service::Service(Settings settings) : settings_(std::move(settings)), store_(settings_.dataDir) {
  store_.onChange = [this](int64_t) {
    std::lock_guard<std::mutex> lock(changeMutex_);
    ++changeCount_;
    changeCv_.notify_all();
  };
  RegisterAccountCommands(*this);
  RegisterTreeCommands(*this);
  RegisterFileCommands(*this);
  RegisterUploadCommands(*this);
  RegisterDownloadCommands(*this);
  RegisterShareCommands(*this);
  RegisterVideoCommands(*this);
  RegisterGroupCommands(*this);
  RegisterSafeBoxCommands(*this);
  RegisterSFileCommands(*this);
  RegisterTaskCommands(*this);
  RegisterNoticeCommands(*this);
  RegisterAccountServiceCommands(*this);
  RegisterXiangceCommands(*this);
  RegisterPhotoCommands(*this);
  RegisterAllPhotoCommands(*this);
  RegisterMemberCommands(*this);
  RegisterSyncAddrCommands(*this);
  RegisterSyncDownloadAddrCommands(*this);
  RegisterPhotoTransferForms(*this);
  RegisterGroupInfoCommands(*this);
  RegisterGroupFileCommands(*this);
  RegisterGroupSpaceCommands(*this);
  RegisterGroupDumpCommands(*this);
  RegisterConfigCommands(*this);
  RegisterNodeLookupCommands(*this);
  RegisterTrendsCommands(*this);
}

void Service::Register(Command command) { commands_[command.method] = std::move(command); }

const Command* Service::Lookup(const std::string& method) const {
  auto it = commands_.find(method);
  return it == commands_.end() ? nullptr : &it->second;
}

Reply Service::Handle(Request& request) {
  const Command* command = Lookup(request.method);
  if (!command) return Reply::Error(kErrUnknownMethod, "unknown method");
  // One read transaction per database for the command, not one per statement; no command
  // waits here for another's change (the long poll has a door of its own).
  Db::CommandReads reads;
  if (!request.authorized) {
    if (auto refused = Authorize(request)) return *refused;
  }
  return command->handler(request);
}

std::optional<Reply> Service::Authorize(Request& request) {
  const Command* command = Lookup(request.method);
  if (!command) return Reply::Error(kErrUnknownMethod, "unknown method");
  auto fail = [command](int errnoValue, std::string_view message) {
    return command->binaryReply ? Reply::HeaderError(errnoValue, message) : Reply::Error(errnoValue, message);
  };
  if (command->auth == Auth::kAccountSig) {
    if (!AccountSigValid(request.rawQuery, settings_.accountSignSalt)) return fail(kErrBadSign, "bad signature");
    request.account = store_.AccountByCookies(request.Param("q"), request.Param("t"));
    if (!request.account) return fail(kErrLogin, "login failed");
    request.authorized = true;
    return std::nullopt;
  }
  // The signature covers the query pairs before "sign".
  ParamList signedPairs;
  std::string sign;
  bool hasSign = false;
  for (const auto& pair : request.query) {
    if (pair.first == "sign") {
      sign = pair.second;
      hasSign = true;
      break;
    }
    signedPairs.push_back(pair);
  }
  if (!hasSign || !ConstantTimeEqual(SignPairs(signedPairs, settings_.signSecret), sign)) {
    return fail(kErrBadSign, "bad signature");
  }

  if (command->auth == Auth::kCookies) {
    request.account = store_.AccountByCookies(request.Param("q"), request.Param("t"));
    if (!request.account) return fail(kErrLogin, "login failed");
  } else if (command->auth == Auth::kToken) {
    request.session = SessionByToken(request.Param("token"));
    if (request.session) request.account = store_.AccountById(request.session->account);
    std::string qid = Find(request.query, "qid");
    if (!request.session || !request.account || (!qid.empty() && qid != request.session->qid)) {
      return fail(kErrToken, "token expired");
    }
  }
  request.authorized = true;
  return std::nullopt;
}

std::string Service::NewSession(const Account& account, Session* out, const std::string& devid, const std::string& devtype,
                               const std::string& devname) {
  static const char* alnum = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string token = RandomToken(32);
  Session s;
  s.account = account.id;
  s.qid = account.qid;
  s.key = RandomToken(32, alnum);
  s.iv = RandomToken(16, alnum);
  s.devid = devid;
  s.devtype = devtype;
  s.devname = devname;
  s.loginTime = Now();
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    sessions_[Sha256Hex(token)] = s;
  }
  if (out) *out = s;
  return token;
}

std::vector<Session> Service::SessionsOf(int64_t account) {
  std::lock_guard<std::mutex> lock(sessionMutex_);
  std::vector<Session> out;
  for (const auto& [key, s] : sessions_) {
    if (s.account == account) out.push_back(s);
  }
  return out;
}

std::optional<Session> Service::SessionByToken(const std::string& token) {
  if (token.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(sessionMutex_);
  auto it = sessions_.find(Sha256Hex(token));
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

bool Service::WaitForChange(int64_t account, int64_t ver, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(changeMutex_);
      seen = changeCount_;
    }
    auto current = store_.AccountById(account);
    if (!current || current->ver != ver) return true;
    std::unique_lock<std::mutex> lock(changeMutex_);
    if (!changeCv_.wait_until(lock, deadline, [&] { return changeCount_ != seen || stopping_; })) return false;
    if (stopping_) return false;
  }
}

void Service::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(changeMutex_);
    stopping_ = true;
    changeCv_.notify_all();
  }
  holds_.ReleaseAll();
}

void HoldPoints::Arm(const std::string& method, Hold hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Round>& round = holds_[method];
  if (round != nullptr) round->released = true;
  round = std::make_shared<Round>(Round{.hold = hold});
  changed_.notify_all();
}

void HoldPoints::At(const std::string& method, Point point) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = holds_.find(method);
  if (it == holds_.end()) return;
  const std::shared_ptr<Round> round = it->second;
  if (round->hold.point != point || round->released || round->taken >= round->hold.count) return;
  if (++round->taken >= round->hold.count) {
    round->full = true;
    if (round->hold.letGoWhenFull) round->released = true;
  }
  changed_.notify_all();
  if (!changed_.wait_for(lock, std::chrono::milliseconds(kLimitMs), [&] { return round->released; })) {
    round->released = true;  // the others it holds go on too
    changed_.notify_all();
  }
}

bool HoldPoints::WaitHeld(const std::string& method, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A full hold answers until the method is armed again, also once it has let go.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    auto it = holds_.find(method);
    return it != holds_.end() && it->second->full;
  });
}

void HoldPoints::Release(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = holds_.find(method);
  if (it == holds_.end()) return;
  it->second->released = true;
  changed_.notify_all();
}

void HoldPoints::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [method, round] : holds_) round->released = true;
  changed_.notify_all();
}

}  // namespace cloudservice
