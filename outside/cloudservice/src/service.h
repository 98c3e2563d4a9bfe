// The service core: request records, sessions, the command registry and the
// fault switch. Command families register themselves from their own files
// (commands_*.cpp); adding a family is one file and one line in service.cpp.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloudservice/settings.h"
#include "store.h"
#include "wire.h"

namespace cloudservice {

// Service error numbers.
enum Errno : int {
  kErrBadParam = 1000,
  kErrBadSign = 1001,
  kErrUnknownMethod = 1005,
  kErrTooLarge = 1006,
  kErrLogin = 2000,
  kErrToken = 2006,
  kErrCloudFull = 2007,
  kErrNotFound = 3001,
  kErrParentMissing = 3004,
  kErrExists = 3005,
  kErrVersionConflict = 3030,  // the file changed in the cloud since the version an upload is based on
  kErrSourceMissing = 3008,
  kErrDestMissing = 3009,
  kErrNameTooLong = 3021,
  kErrNameInvalid = 3022,
  kErrIncrPosition = 3203,
  kErrTicket = 4001,
  kErrBlockData = 4002,
  kErrTransfer = 4003,
  kErrFileHash = 4004,
  kErrCommitIncomplete = 4021,
  kErrDownloadTicket = 5001,
  kErrShareUnknown = 5101,
  kErrSafeKey = 6001,
  kErrRewardTaken = 23005,
  kErrTaskRewarded = 23025,  // a new-user task's reward was given already
  kErrSignedToday = 27002,
  kErrDrawnToday = 27003,  // the daily draw (Webapi.signin) was made already that day
};

struct Session {
  int64_t account = 0;
  std::string qid;
  std::string key;  // 32 characters: AES-256 key of the transfer blocks
  std::string iv;   // 16 characters
  std::string devid, devtype, devname;
  int64_t loginTime = 0;
};

// Takes a large file part while it arrives (whole-file uploads).
class BodySink {
 public:
  virtual ~BodySink() = default;
  virtual bool Write(const char* data, size_t size) = 0;
};

struct Request {
  std::string method;
  std::string rawQuery;  // the query text as sent (the account service signs its pieces)
  ParamList query;
  ParamList cookie;
  ParamList form;
  bool hasFile = false;
  std::string fileData;             // the "file" part kept in memory
  std::unique_ptr<BodySink> sink;   // or handed to this sink as it arrives
  bool sinkFailed = false;          // the sink refused the data
  bool authorized = false;          // signature and login already checked
  std::string remoteIp;
  std::string host;  // the Host header as sent
  std::optional<Account> account;
  std::optional<Session> session;

  std::string Param(std::string_view name) const { return Find(cookie, name); }
  bool Has(std::string_view name) const {
    bool found = false;
    Find(cookie, name, &found);
    return found;
  }
  int64_t Int(std::string_view name, int64_t fallback = 0) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/xml; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;

  static Reply Xml(std::string document);
  static Reply Error(int errnoValue, std::string_view message);
  // Status 514 with the errno and errmsg headers and no body (for binary replies).
  static Reply HeaderError(int errnoValue, std::string_view message, int status = 514);
};

enum class Auth {
  kNone,     // signature only
  kCookies,  // the q and t sign-in cookies
  kToken,    // the login token
  // The account service's "intf.php": the query's "sig" with the account salt, and the
  // q and t sign-in cookies.
  kAccountSig,
};

struct Command {
  std::string method;
  Auth auth = Auth::kToken;
  std::function<Reply(Request&)> handler;
  bool binaryReply = false;  // errors as status 514 with errno headers (the body is data)
  // Opens a sink for the "file" part after the request was authorized (large bodies).
  std::function<std::unique_ptr<BodySink>(Request&)> openSink{};
};

struct Fault {
  std::string method;  // empty: any request
  int count = 1;
  int errnoValue = 0;  // an XML error reply
  int httpStatus = 0;  // a bare status (with errno headers when errno is set)
  std::string errmsg;
  int delayMs = 0;     // delay before answering
  bool truncate = false;  // the body cut to half (a corrupt document)
  bool cut = false;       // the connection closed in the middle of the body
  bool drop = false;      // the connection closed without any reply
};

class FaultSwitch {
 public:
  void Add(const Fault& fault);
  void Clear();
  std::optional<Fault> Take(const std::string& method);
  // The faults still waiting for a request, oldest first.
  std::vector<Fault> Pending();

 private:
  std::mutex mutex_;
  std::vector<Fault> faults_;
};

// Points where a test holds a command between two of its steps (admin "/admin/hold"): once a
// method is armed, the next request of it that comes to its point (a group command that writes:
// between its first check and its write; or any command just before its answer goes out) waits
// there until the test lets it go, so that another request can run in between. Armed with a
// count, the hold takes that many requests and is full once they wait there at once; it may
// then let them go by itself, so that requests the client sends together are known to be under
// way together. A hold nobody lets go ends after kLimitMs, and all end at stop.
class HoldPoints {
 public:
  static constexpr int kLimitMs = 30000;
  enum class Point { kStep, kAnswer };
  struct Hold {
    int count = 1;
    Point point = Point::kStep;
    bool letGoWhenFull = false;
  };
  void Arm(const std::string& method, Hold hold);
  // The point of a request of `method`: waits there while a hold armed for it lasts.
  void At(const std::string& method, Point point = Point::kStep);
  // Waits until the hold of `method` is full (also once a full hold has let go by itself);
  // false after `timeoutMs`.
  bool WaitHeld(const std::string& method, int timeoutMs);
  // Lets the held requests go on; a hold whose requests have not come takes none. A method is
  // armed again only by another Arm, which lets go whatever the earlier hold still keeps.
  void Release(const std::string& method);
  void ReleaseAll();

 private:
  // One arming of a method: its requests wait on its own release, so that arming the method
  // again neither keeps them nor counts them.
  struct Round {
    Hold hold;
    int taken = 0;  // requests the hold has taken; none of them goes on before it is full or released
    bool full = false;
    bool released = false;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::shared_ptr<Round>> holds_;  // by method, the latest arming
};

class Service {
 public:
  explicit Service(Settings settings);

  void Register(Command command);
  const Command* Lookup(const std::string& method) const;
  // Checks signature and login, then runs the command.
  Reply Handle(Request& request);
  // Only the checks; an error reply when they fail.
  std::optional<Reply> Authorize(Request& request);

  std::string NewSession(const Account& account, Session* out, const std::string& devid = {},
                         const std::string& devtype = {}, const std::string& devname = {});
  std::optional<Session> SessionByToken(const std::string& token);
  std::vector<Session> SessionsOf(int64_t account);

  // Waits until the account's version differs from ver or the time is up; true on a change.
  bool WaitForChange(int64_t account, int64_t ver, int seconds);
  // Ends every wait (server stop).
  void Shutdown();

  Settings& settings() { return settings_; }
  Store& store() { return store_; }
  FaultSwitch& faults() { return faults_; }
  HoldPoints& holds() { return holds_; }
  // host:port the clients are sent back to.
  std::string selfAddress;
  std::string scheme = "http";
  // The start of the addresses the service gives out: the scheme it speaks ("https" under
  // TLS) and its host and port, "https://127.0.0.1:4431".
  std::string SelfUrl() const { return scheme + "://" + selfAddress; }

 private:
  Settings settings_;
  Store store_;
  FaultSwitch faults_;
  HoldPoints holds_;
  std::map<std::string, Command> commands_;
  std::mutex sessionMutex_;
  std::map<std::string, Session> sessions_;  // by SHA-256 of the token
  std::mutex changeMutex_;
  std::condition_variable changeCv_;
  uint64_t changeCount_ = 0;
  bool stopping_ = false;
};

// Command families.
void RegisterAccountCommands(Service& service);
void RegisterTreeCommands(Service& service);
void RegisterFileCommands(Service& service);
void RegisterUploadCommands(Service& service);
void RegisterDownloadCommands(Service& service);
void RegisterShareCommands(Service& service);
void RegisterVideoCommands(Service& service);
void RegisterGroupCommands(Service& service);
void RegisterSafeBoxCommands(Service& service);
// Authority.* and SFile.*: the safe box behind its password (commands_sfile.cpp).
void RegisterSFileCommands(Service& service);
void RegisterTaskCommands(Service& service);
void RegisterNoticeCommands(Service& service);
void RegisterAccountServiceCommands(Service& service);
void RegisterXiangceCommands(Service& service);
void RegisterPhotoCommands(Service& service);
void RegisterAllPhotoCommands(Service& service);
void RegisterMemberCommands(Service& service);
void RegisterSyncAddrCommands(Service& service);
void RegisterSyncDownloadAddrCommands(Service& service);
// After the upload and download families: their JSON form for the photo albums.
void RegisterPhotoTransferForms(Service& service);
void RegisterGroupInfoCommands(Service& service);
void RegisterGroupFileCommands(Service& service);
void RegisterGroupSpaceCommands(Service& service);
void RegisterGroupDumpCommands(Service& service);
void RegisterConfigCommands(Service& service);
void RegisterNodeLookupCommands(Service& service);
// Registers last: it wraps the file and share commands it records.
void RegisterTrendsCommands(Service& service);

// A notice for the account (admin endpoint "/admin/notice"); false for an unknown account.
bool AddNotice(Service& service, const std::string& qid, const std::string& time);
// Marks a new-user task of the account rewarded and gives its space, as a claim would (admin
// endpoint "/admin/task_rewarded"); false for an unknown account or task.
bool MarkNewUserTaskRewarded(Service& service, const std::string& qid, int taskId);
// The account service's "sig" check over the raw query (see commands_account_service.cpp).
bool AccountSigValid(const std::string& rawQuery, const std::string& salt);

// The change long poll (ClientPush/poll): query qid, devid, ver; cookie token.
Reply HandlePoll(Service& service, const ParamList& query, const ParamList& cookie);

// Node attributes shared by the tree and transfer replies.
int64_t Now();
bool ValidName(const std::string& name, int* errnoValue);

// A command's checks and its writes in one write transaction of the store: two clients that
// change the same names at once cannot both pass the checks (two items of one name in a
// folder, an item placed in a folder deleted meanwhile). `command` must not take a lock that
// another thread holds while it waits for the store's writer, such as the lock of the spaces
// (spaces.cpp, which makes a space's account under it): find the space before.
Reply InOneWrite(Store& store, const std::function<Reply()>& command);

}  // namespace cloudservice
