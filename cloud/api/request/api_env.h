// What the request engine reads of the library around it: identity texts, login values,
// settings, the host configuration and the switches of the connection, and the engine
// that receives finished commands and error reports.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/service_errors.h"
#include "request/error_types.h"

namespace cloudreq {
class IUserValues;
}

namespace skyapi {

class CmdContext;

// Error types of a command or transfer and the service's codes: the engines' one list.
using engine::SyncErrorType;
using enum engine::SyncErrorType;
using engine::ServiceCode;
using enum engine::ServiceCode;
using engine::PassesByItself;

// Engine messages posted by the request engine.
enum EngineMessageId : uint32_t {
  SYNCMSG_COMMAND_DONE = 9235,
  SYNCMSG_REPLY = 9236,
  SYNCMSG_HTTPS_TEST = 9251,
  SYNCMSG_VERSION_REPLY = 9257,
};

struct NetErrorInfo {
  std::string method;
  std::string host;
  std::wstring errorText;
};

// The engine side of a command's life.
class IEngineSink {
 public:
  virtual ~IEngineSink() = default;
  virtual uint32_t EngineThreadId() = 0;
  virtual void PostEngineMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) = 0;
  // A SYNCMSG_REPLY error report (kind, code, text, description of the failed request).
  virtual void PostSyncError(int kind, int code, const std::wstring& text, const NetErrorInfo* info) = 0;
  // Appends the sequence number of a finished command to the engine's list (the caller
  // posts SYNCMSG_COMMAND_DONE); the engine takes the context from the command manager.
  virtual void AddFinishedCommand(uint32_t sequence) = 0;
  virtual void AddProgressSample(uint64_t bytes, uint32_t sequence, int command, int figure) = 0;
  // Hands a finished command over: the success report first when it succeeded, then its
  // sequence number and SYNCMSG_COMMAND_DONE. An engine may do it as one post, one wake-up.
  virtual void FinishCommand(uint32_t sequence, bool succeeded) {
    if (succeeded) PostSyncError(kErrOk, 0, std::wstring(), nullptr);
    AddFinishedCommand(sequence);
    PostEngineMessage(SYNCMSG_COMMAND_DONE, 0, 0);
  }
};

// One group of server addresses of the configuration.
struct HostGroup {
  std::wstring http;
  std::wstring addr1[3];
  std::wstring addr2[3];
  std::wstring backup;
  std::wstring url1;
  std::wstring url2;
};

// Login values (narrow texts) set by the client and by the login reply.
struct LoginValues {
  std::string qid;
  std::string token;
  std::string transKey;
  std::string transIv;
};

struct ConfigReply;

class ApiEnvironment {
 public:
  ApiEnvironment();
  ~ApiEnvironment();

  // Identity texts.
  std::string devType = "pc";
  std::string clientVersion = "1.0.0.1";
  std::string devId;
  std::wstring devName;
  std::wstring productId;
  std::wstring userName;

  // Settings ([sync] and [user]).
  int httpKeepAlive = 1;
  int httpGzip = 1;
  int transEncrypt = 1;
  std::wstring clientIp;
  // [server] hosts of the login server (host kind 1), "qdns" (3) and "w" (6).
  std::wstring loginHost;
  std::wstring qdnsHost;
  std::wstring wHost;
  // Fallback addresses of the login server; a deployment setting, empty by default.
  std::vector<std::wstring> loginFallback;
  // The "Protocol" folder; raw replies are kept there when it exists at start.
  std::wstring protocolFolder;

  std::atomic<int> useHttps{0};
  std::atomic<int> dnsCross{1};
  // Chosen API route: 0 direct, 1 proxy (the name is ApiName).
  std::atomic<int> apiIndex{0};
  // Statistics: the host the beacons go to, the switch and the user-experience consent.
  std::wstring statHost;
  std::atomic<int> statSwitch{1};
  std::atomic<int> statConsent{1};
  // The [user] values the API route choice is remembered in (none: kept in memory).
  cloudreq::IUserValues* userValues = nullptr;

  LoginValues Login() const;
  // The qid and token alone: what a request that sends no sealed body needs of the login.
  LoginValues LoginIdentity() const;
  void SetLogin(const LoginValues& values);
  void ClearLogin();

  // The host configuration: the last configuration reply and the chosen API route.
  std::shared_ptr<const ConfigReply> HostConfig() const;
  void SetHostConfig(std::shared_ptr<const ConfigReply> config);
  std::wstring ApiName() const;
  void SetApiName(const std::wstring& name);

 private:
  mutable std::mutex lock_;
  LoginValues login_;
  std::shared_ptr<const ConfigReply> hostConfig_;
  std::wstring apiName_;
};

// The host of a URL: after "://" up to the first ":" or "/" ("" when no "/" follows).
std::wstring GetUrlHost(const std::wstring& url);
// The host with its port: after "://" up to the first "/".
std::wstring GetUrlHostPort(const std::wstring& url);
// Unix seconds of an HTTP date (RFC 1123, RFC 850 or asctime form); 0 when it is none.
uint32_t HttpDateToUnixTime(const char* text);

}  // namespace skyapi
