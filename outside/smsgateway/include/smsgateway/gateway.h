// The SMS gateway stand-in's state and operations, without HTTP: accounts with a
// balance, the logins (tokens) made at UserLogin, the texts sent, and a fault switch
// that tests set to make the next replies refuse ("Faild"), fail (SOAP fault or a
// broken reply, also one whose body the test writes) or stay silent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace smsgateway {

// The namespace the stand-in's description names unless configured otherwise.
inline constexpr const char* kDefaultNamespace = "http://tempuri.org/";
inline constexpr const char* kServicePath = "/GateWay/Services.asmx";

struct Account {
  std::string userId;
  std::string account;
  std::string password;
  int balance = 0;  // messages the account can still send
};

struct SentText {
  std::string userId;
  std::string account;
  std::string phones;
  std::string content;  // as it arrived (the caller's encoding)
  std::string sendTime;
  int sendType = 0;
  std::string postFixNumber;
  int count = 0;  // numbers charged
};

// A message a phone sent back, waiting for FetchSMS / DirectFetchSMS.
struct Reply {
  std::string phone, recDateTime, postFixNumber;  // attributes on the wire
  std::string group, data, base;                  // child elements on the wire
};

enum class FaultMode {
  kNone,
  kFaild,    // a normal reply with RetCode "Faild" and the fault's message
  kFault,    // a SOAP fault (HTTP 500)
  kHttp,     // a bare HTTP error status
  kGarbage,  // a 200 reply that is not XML
  kHuge,     // a 200 reply of `size` bytes
  kRaw,      // a 200 reply whose body is the fault's message as it stands
  kSilence,  // no reply for `delayMs` (or until the server stops)
};

struct Fault {
  FaultMode mode = FaultMode::kNone;
  std::string operation{};  // empty: any operation
  int count = 1;            // how many matching requests it applies to
  std::string message{};
  int status = 503;
  size_t size = 0;
  int delayMs = 0;
  bool onDescription = false;  // applies to the description (?WSDL) instead of operations
};

// A request as it reached the service (for tests that check the client's bytes).
struct Request {
  std::string method, path, contentType, soapAction, body;
};

// One SOAP operation's reply: the result element's children (name, text) and, for
// RepliedSMS, the raw XML of the Nodes element.
struct Field {
  std::string name;
  std::string value;
  bool raw = false;  // value is XML written as it stands
};

std::string XmlEscape(const std::string& text);

class Gateway {
 public:
  void AddAccount(const Account& account);
  int Balance(const std::string& account) const;
  std::vector<SentText> Sent() const;
  void AddReply(const std::string& account, const Reply& reply);
  void Record(const Request& request);
  std::vector<Request> Requests() const;
  std::vector<std::string> Tokens() const;
  void SetFault(const Fault& fault);
  void ClearFaults();
  // Takes the fault that applies to this request, if any (and counts it down).
  bool TakeFault(const std::string& operation, bool description, Fault* fault);

  // Runs one operation on its parameters (by name). Unknown operation: false.
  bool Run(const std::string& operation, const std::map<std::string, std::string>& params, std::vector<Field>* result);

  // Waits up to `ms` or until Wake(); used by the silence fault.
  void Sleep(int ms);
  void Wake();

 private:
  const Account* Check(const std::string& userId, const std::string& account, const std::string& password) const;
  const Account* ByToken(const std::string& token) const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::vector<Account> accounts_;
  std::map<std::string, std::string> tokens_;  // token -> account name
  std::vector<SentText> sent_;
  std::vector<Request> requests_;
  std::multimap<std::string, Reply> replies_;  // account -> reply
  std::vector<Fault> faults_;
  int nextJob_ = 1;
  uint64_t tokenSeed_ = 0;
};

}  // namespace smsgateway
