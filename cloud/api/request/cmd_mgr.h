// The request engine: binds the maker's HTTP library, hands out sequence numbers, composes
// and sends every API command with its signed common parameters, cookie, headers and
// alternate addresses, sorts finished exchanges and parses their XML replies.
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/sign_request.h"
#include "request/address_registry.h"
#include "request/api_env.h"
#include "request/api_host_select.h"
#include "request/cmd_context.h"
#include "request/command_core.h"
#include "request/connectivity_test.h"
#include "request/http_binding.h"
#include "request/reply_xml.h"
#include "request/usage_counters.h"
#include "request/usage_stats.h"

namespace skyapi {

// Which server a command goes to.
enum HostKind : int {
  kHostGiven = -1,
  kHostApi = 0,
  kHostLogin = 1,
  kHostVersion = 2,
  kHostQdns = 3,
  kHostWapi = 5,
  kHostW = 6,
};

// The change-notification poll reply.
enum PollReplyKind : int { kPollVersion = 0, kPollTimeout = 1, kPollRefused = 2, kPollUnknownType = 3, kPollFailed = 4 };

class CmdMgr {
 public:
  CmdMgr(ApiEnvironment& env, IEngineSink& sink);
  virtual ~CmdMgr();
  CmdMgr(const CmdMgr&) = delete;
  CmdMgr& operator=(const CmdMgr&) = delete;

  // Binds the library "VexaNetUL.so" beside the program (or one folder up) twice.
  bool Init();
  bool InitFrom(const std::wstring& libraryPath);
  // Uses library objects that no module owns (tests and embedders); the commands held until
  // then are freed first. The objects must stay until they are replaced or the manager goes.
  void AttachLibraries(IHttpLibrary* first, IHttpLibrary* second);
  void Uninit();
  bool Bound() const { return bound_; }
  const std::wstring& LibraryPath() const { return libraryPath_; }
  IHttpLibrary* FirstLibrary() const { return first_.Library(); }
  IHttpLibrary* SecondLibrary() const { return second_.Library(); }
  // The engine's thread drives the first library while it waits (see CVexaNetULLoader::Drive).
  int DriveFirstLibrary(int fd, int milliseconds) { return first_.Drive(fd, milliseconds); }
  void HandBackFirstLibrary() { first_.HandBack(); }

  uint32_t NextSeq() { return ++sequence_; }
  void ReleasePollCmd();
  // The held change poll (set by the poll request).
  void SetPollCmd(CmdContext* context);
  CmdContext* PollCmd() const { return pollCmd_; }

  std::string BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command);
  static std::wstring ToServerPath(const std::wstring& path, bool isFolder);

  // Sends a command owned by the engine thread; its sequence number. Safe from any thread.
  uint32_t SendCommand(int command, int hostKind, engine::CSignRequest& params, const std::wstring& address,
                       uint32_t bodyLength, const unsigned char* body, const std::wstring& alternates,
                       uint32_t* taskId = nullptr);
  // The same with a body handed over (a block): it reaches the HTTP library without a copy
  // where the library takes it over; `body` is left empty.
  uint32_t SendCommand(int command, int hostKind, engine::CSignRequest& params, const std::wstring& address,
                       std::string&& body, const std::wstring& alternates, uint32_t* taskId = nullptr);
  // Makes, composes and starts a command (sequence 0: a new number) and returns its sequence
  // number, also when the command could not be sent (no library, no task, no transfer key):
  // such a command is freed here and no reply ever comes for it. A started command is held
  // here until its owner takes it (TakeCommand) or its task is cancelled; the context is not
  // touched again here once its task has started, since from then on the library's thread
  // may finish it. `taskId` receives the library's task id (0 when not sent).
  uint32_t StartCommand(int command, int hostKind, engine::CSignRequest& params, const std::wstring& address,
                        uint32_t bodyLength, const unsigned char* body, uint32_t ownerThread,
                        const engine::CSignRequest* secondList, const std::wstring& alternates, uint32_t sequence,
                        uint32_t* taskId = nullptr, std::string* ownedBody = nullptr);
  // Composes the request on the task and starts it; false (not started) when a block was to
  // be encrypted and could not be.
  bool ComposeRequest(IHttpTask* task, bool hostHeaders, int retry, int command, int hostKind,
                      engine::CSignRequest& params, engine::CSignRequest& request, const std::wstring& address,
                      uint32_t bodyLength, const unsigned char* body, const std::wstring& alternates,
                      std::string* ownedBody = nullptr);
  // Sends the command once more from its saved parameters, under its sequence number; false
  // when its task said not to. The context given must have been taken from the manager.
  bool ResendCommand(CmdContext* context);

  // Who frees a command. The manager holds every started command by its sequence number.
  // The context's callback hands a finished command over by posting only that number; the
  // owner then takes the context out of the manager and frees it when done. A cancelled
  // command is freed by its own callback; whatever is still held when the library is
  // unbound (or the manager goes) is freed then, its task released before the library goes.
  // Each of these takes the context out under the manager's lock, so a context is freed
  // exactly once, and freeing it releases its task first, which waits for a callback of it
  // that is still running on the library's thread.
  //
  // Takes a finished command out of the manager; null when none of that number is held
  // (dropped, or taken already).
  std::unique_ptr<CmdContext> TakeCommand(uint32_t sequence);
  // Frees the command when the manager holds this very context (its own callback).
  void DropCommand(CmdContext* context);
  // Frees every command the manager holds.
  void DropCommands();
  // Commands held: in flight, or finished and not taken yet.
  size_t HeldCommands() const;
  // Whether the command of that number is held: false once it was taken, or dropped with no
  // reply (cancelled, or never started).
  bool HoldsCommand(uint32_t sequence) const { return held_.Holds(sequence); }
  // Sorts a finished command and parses its reply.
  void CheckReply(CmdContext* context);
  void ParseReply(CmdContext* context);
  // The "response" element of the context's reply as ParseReply read it on this thread, while
  // that is the reply read last here; null otherwise (the body is then to be parsed anew).
  static XmlNode* ParsedResponse(const CmdContext& context);
  PollReplyKind ClassifyPollReply(CmdContext* context);

  // ---- the connectivity test's requests (User.DirectTest, User.ProxyTest) ----
  // Sends the test on the second library instance to the login host; its reply comes back
  // as a finished command like any other. False when nothing was sent (no library, no task).
  bool SendTestCommand(int command);
  // The second instance's "direct_noproxy" (nothing while it is not loaded).
  void SetDirectNoProxy(int value);

  // ---- the API route (configuration reply, engine step) ----
  bool ChooseApiHost(const ConfigReply& config);
  void StartApiSpeedTest(const ConfigReply& config);
  void ApiSpeedTestStep();
  ApiHostSelector& RouteSelector() { return routeSelector_; }
  // Where the route test's outcome is reported (the statistics collector).
  void SetRouteReport(std::function<void(const cloudreq::ProxyTestStat&)> report) { routeReport_ = std::move(report); }
  // The statistics sender; bound with the same library file as the commands.
  CStat& Stat() { return stat_; }

  ApiEnvironment& Env() { return env_; }
  IEngineSink& Sink() { return sink_; }
  AddressRegistry& Registry() { return registry_; }
  UsageCounterSet& UsageCounters() { return usage_; }
  bool HttpsTestSent() const { return httpsTestSent_; }
  void SetProtocolDump(bool on) { protocolDump_ = on; }

 private:
  // The body of this command travels encrypted with the login's transfer key.
  bool BodySealed(int command, uint32_t bodyLength, const unsigned char* body) const;

  ApiEnvironment& env_;
  IEngineSink& sink_;
  std::wstring libraryPath_;
  CVexaNetULLoader first_;
  CVexaNetULLoader second_;
  bool bound_ = false;
  std::atomic<uint32_t> sequence_{0};
  std::atomic<bool> httpsTestSent_{false};
  UsageCounterSet usage_;
  AddressRegistry registry_;
  cloudreq::ApiHostSelectorHooks RouteHooks();

  CStat stat_{cloudreq::StatQueryStyle::kKeyOrder};
  std::function<void(const cloudreq::ProxyTestStat&)> routeReport_;
  std::unique_ptr<cloudreq::IUserValues> userValues_;  // the environment's, or memory
  ApiHostSelector routeSelector_;
  bool protocolDump_ = false;
  CmdContext* pollCmd_ = nullptr;
  cloudreq::CommandTable<CmdContext> held_;  // by sequence number
};

}  // namespace skyapi
