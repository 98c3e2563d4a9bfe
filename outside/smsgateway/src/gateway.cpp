#include "smsgateway/gateway.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace smsgateway {

namespace {

std::vector<Field> Common(bool ok, const std::string& msg) {
  return {{"RetCode", ok ? "Sucess" : "Faild"}, {"Msg", msg}};
}

int ToInt(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (...) {
    return 0;
  }
}

// Numbers are separated by commas, semicolons or white space.
std::vector<std::string> SplitPhones(const std::string& phones) {
  std::vector<std::string> out;
  std::string current;
  for (char c : phones) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return buffer;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void Gateway::AddAccount(const Account& account) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.account == account.account; });
  if (it != accounts_.end()) *it = account;
  else accounts_.push_back(account);
}

int Gateway::Balance(const std::string& account) const {
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_)
    if (a.account == account) return a.balance;
  return -1;
}

std::vector<SentText> Gateway::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void Gateway::AddReply(const std::string& account, const Reply& reply) {
  std::lock_guard lock(mutex_);
  replies_.emplace(account, reply);
}

void Gateway::Record(const Request& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
}

std::vector<Request> Gateway::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> Gateway::Tokens() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [token, account] : tokens_) out.push_back(token);
  return out;
}

void Gateway::SetFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void Gateway::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

bool Gateway::TakeFault(const std::string& operation, bool description, Fault* fault) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->onDescription != description) continue;
    if (!description && !it->operation.empty() && it->operation != operation) continue;
    *fault = *it;
    if (--it->count <= 0) faults_.erase(it);
    return true;
  }
  return false;
}

void Gateway::Sleep(int ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return woken_; });
}

void Gateway::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  wake_.notify_all();
}

const Account* Gateway::Check(const std::string& userId, const std::string& account, const std::string& password) const {
  for (const auto& a : accounts_)
    if (a.userId == userId && a.account == account && a.password == password) return &a;
  return nullptr;
}

const Account* Gateway::ByToken(const std::string& token) const {
  auto it = tokens_.find(token);
  if (token.empty() || it == tokens_.end()) return nullptr;
  for (const auto& a : accounts_)
    if (a.account == it->second) return &a;
  return nullptr;
}

bool Gateway::Run(const std::string& op, const std::map<std::string, std::string>& params, std::vector<Field>* result) {
  auto p = [&](const char* name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  };
  std::lock_guard lock(mutex_);
  auto charge = [&](const Account* account, const std::string& phones, const std::string& content, const std::string& sendTime,
                    int sendType, const std::string& postfix) {
    auto numbers = SplitPhones(phones);
    int count = static_cast<int>(numbers.size());
    std::vector<Field> out;
    if (count == 0) {
      out = Common(false, "号码为空");
    } else if (content.empty()) {
      out = Common(false, "内容为空");
    } else if (account->balance < count) {
      out = Common(false, "余额不足");
    } else {
      const_cast<Account*>(account)->balance -= count;
      sent_.push_back({account->userId, account->account, phones, content, sendTime, sendType, postfix, count});
      out = Common(true, "发送成功");
    }
    bool ok = out[0].value == "Sucess";
    out.push_back({"JobID", std::to_string(ok ? nextJob_++ : 0)});
    out.push_back({"OKPhoneCounts", std::to_string(ok ? count : 0)});
    out.push_back({"StockReduced", std::to_string(ok ? count : 0)});
    out.push_back({"ErrPhones", ""});
    return out;
  };

  if (op == "HeartBeating" || op == "UserLogOff" || op == "CancelJob") {
    const Account* a = ByToken(p("Token"));
    *result = Common(a != nullptr, a ? "操作成功" : "令牌无效");
    if (a && op == "UserLogOff") tokens_.erase(p("Token"));
  } else if (op == "PasswordChange") {
    const Account* a = ByToken(p("Token"));
    bool ok = a && a->password == p("oldPSW") && !p("newPSW").empty();
    if (ok) const_cast<Account*>(a)->password = p("newPSW");
    *result = Common(ok, ok ? "密码已修改" : "原密码错误或令牌无效");
  } else if (op == "GetStockDetails") {
    const Account* a = ByToken(p("Token"));
    *result = Common(a != nullptr, a ? "查询成功" : "令牌无效");
    int total = 0;
    if (a)
      for (const auto& s : sent_)
        if (s.account == a->account) total += s.count;
    result->insert(result->end(), {{"StockRemain", std::to_string(a ? a->balance : 0)},
                                   {"Points", "0"},
                                   {"SendTotal", std::to_string(total)},
                                   {"CurDaySend", std::to_string(total)}});
  } else if (op == "UserLogin") {
    const Account* a = Check(p("UserID"), p("Account"), p("Password"));
    std::string token;
    if (a) {
      std::random_device device;
      std::mt19937_64 random(device() ^ ++tokenSeed_);
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(random()),
                    static_cast<unsigned long long>(random()));
      token = buffer;
      tokens_[token] = a->account;
    }
    *result = Common(a != nullptr, a ? "登录成功" : "帐号或密码错误");
    result->insert(result->end(), {{"UserID", a ? a->userId : ""},
                                   {"Account", a ? a->account : ""},
                                   {"Token", token},
                                   {"Alive", a ? "1" : ""},
                                   {"Version", "1.0"},
                                   {"SmsServerAddress", ""},
                                   {"UserType", "1"},
                                   {"UserRight", "1"},
                                   {"AgentID", "0"},
                                   {"SegmentUpperLimit", "1000"},
                                   {"LongSmsLen", "67"},
                                   {"ShortSmsLen", "70"},
                                   {"FetchSendStat", "0"},
                                   {"SmsStock", std::to_string(a ? a->balance : 0)}});
  } else if (op == "CreateJob") {
    const Account* a = ByToken(p("Token"));
    *result = Common(a != nullptr && !p("Content").empty(), a ? "任务已创建" : "令牌无效");
    result->insert(result->end(), {{"JobID", std::to_string(a ? nextJob_++ : 0)}, {"ContentCount", a ? "1" : "0"}, {"SvrTime", Now()}});
  } else if (op == "MessSendSMS") {
    const Account* a = ByToken(p("Token"));
    if (!a) {
      *result = Common(false, "令牌无效");
      result->insert(result->end(), {{"JobID", "0"}, {"OKPhoneCounts", "0"}, {"StockReduced", "0"}, {"ErrPhones", p("Phones")}});
    } else {
      *result = charge(a, p("Phones"), "job:" + p("JobID"), p("SendTime"), 0, "");
    }
  } else if (op == "DirectSend") {
    const Account* a = Check(p("UserID"), p("Account"), p("Password"));
    if (!a) {
      *result = Common(false, "帐号或密码错误");
      result->insert(result->end(), {{"JobID", "0"}, {"OKPhoneCounts", "0"}, {"StockReduced", "0"}, {"ErrPhones", p("Phones")}});
    } else {
      *result = charge(a, p("Phones"), p("Content"), p("SendTime"), ToInt(p("SendType")), p("PostFixNumber"));
    }
  } else if (op == "FetchSMS" || op == "DirectFetchSMS") {
    const Account* a = op == "FetchSMS" ? ByToken(p("Token")) : Check(p("UserID"), p("Account"), p("Password"));
    *result = Common(a != nullptr, a ? "查询成功" : "帐号或令牌无效");
    std::string nodes;
    int count = 0;
    if (a) {
      auto [from, to] = replies_.equal_range(a->account);
      for (auto it = from; it != to; ++it, ++count) {
        const Reply& r = it->second;
        nodes += "<SMSGroup Phone=\"" + XmlEscape(r.phone) + "\" RecDateTime=\"" + XmlEscape(r.recDateTime) +
                 "\" PostFixNumber=\"" + XmlEscape(r.postFixNumber) + "\"><SMSGroup>" + XmlEscape(r.group) +
                 "</SMSGroup><Data>" + XmlEscape(r.data) + "</Data><Base>" + XmlEscape(r.base) + "</Base></SMSGroup>";
      }
      replies_.erase(from, to);
    }
    result->insert(result->end(), {{"Count", std::to_string(count)}, {"Nodes", nodes, true}});
  } else {
    return false;
  }
  return true;
}

}  // namespace smsgateway
