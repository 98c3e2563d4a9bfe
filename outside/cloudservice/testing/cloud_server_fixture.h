// Test fixture: the real cloud service program on a free loopback port.
//
//   cloudservice::testing::CloudServer server;          // starts it (temporary data folder)
//   ASSERT_TRUE(server.running());
//   auto account = server.CreateAccount("10001", "pw");  // qid, Q and T cookie values
//   server.baseUrl();                                    // "http://127.0.0.1:PORT"
//   server.SetFault({.method = "Upload.block", .count = 2, .httpStatus = 503});
//   server.Stop();                                       // also done by the destructor
//
// The server runs as a child process (the program target "cloudservice", or the
// path in the environment variable CLOUDSERVICE_PROGRAM) with a fresh data folder
// under $TMPDIR that is removed afterwards, and an admin token known only to the
// fixture; it also stops by itself when the test process goes away. Options: TLS with a certificate made at start (certificatePath() for
// clients that verify it), the change-poll hold time, the signing secret and the
// default quota. Accounts are made through the admin endpoint; their password is
// stored salted and hashed by the server, and LoginText() gives the "Q=..;T=..;"
// text the clients keep. The helpers below compose signed requests the way the
// clients do, for tests that speak raw HTTP.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cloudservice::testing {

struct ServerOptions {
  bool tls = false;
  int pollTimeoutSeconds = 60;
  std::string signSecret{};  // empty: the service default
  int64_t quota = 0;       // 0: the service default (10 GiB)
  int64_t maxFileSize = 0; // 0: the service default
  int idleTimeoutSeconds = 0;  // 0: the service default (a connection without a request)
  int headTimeoutSeconds = 0;  // 0: the service default (a request head that does not end)
};

struct AccountCookies {
  std::string qid;
  std::string q;
  std::string t;
  std::string LoginText() const { return "Q=" + q + ";T=" + t + ";"; }
};

struct FaultSpec {
  std::string method{};  // empty: any request; "ClientPush/poll" for the poll
  int count = 1;       // the next count matching requests
  int errnoValue = 0;  // an XML reply with this errno
  int httpStatus = 0;  // a bare status (with errno/errmsg headers when errnoValue is set)
  std::string errmsg{};
  int delayMs = 0;        // answered that much later
  bool truncate = false;  // body cut to half (corrupt document)
  bool cut = false;       // connection closed in the middle of the body
  bool drop = false;      // connection closed without a reply
};

class CloudServer {
 public:
  explicit CloudServer(ServerOptions options = {});
  ~CloudServer();
  CloudServer(const CloudServer&) = delete;
  CloudServer& operator=(const CloudServer&) = delete;

  bool running() const { return pid_ > 0 && !baseUrl_.empty(); }
  const std::string& baseUrl() const { return baseUrl_; }
  std::string hostPort() const;
  int port() const { return port_; }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& certificatePath() const { return certificatePath_; }
  const std::string& signSecret() const { return signSecret_; }

  // An empty qid on failure.
  AccountCookies CreateAccount(const std::string& qid, const std::string& password = "secret", int64_t quota = 0);
  bool SetFault(const FaultSpec& fault);
  // A notice for the account, dated "YYYY-MM-DD hh:mm:ss" (Notice.getNoticeCount).
  bool AddNotice(const std::string& qid, const std::string& time);
  // The account's new-user task counts as rewarded (118: the first sign-in's prize is not offered).
  bool MarkTaskRewarded(const std::string& qid, int taskId);
  bool ClearFaults();
  // Holds the next request of `method` at its hold point (a group command that writes: between
  // its first check and its write) until ReleaseHold; WaitHeld answers once it is held there.
  // With a count the hold takes that many requests and WaitHeld answers once they are held at
  // once; `atAnswer` holds any command just before its answer goes out; `letGoWhenFull` lets
  // them go as soon as they are all held. A hold nobody lets go ends after 30 s.
  struct HoldSpec {
    int count = 1;
    bool atAnswer = false;
    bool letGoWhenFull = false;
  };
  bool HoldAt(const std::string& method, const HoldSpec& hold);
  bool HoldAt(const std::string& method) { return HoldAt(method, HoldSpec{}); }
  bool WaitHeld(const std::string& method, int timeoutMs = 10000);
  bool ReleaseHold(const std::string& method);
  // The faults not yet used up, one "method count" line each (a delayed fault goes from the
  // list when its request arrives, before the delay).
  std::vector<std::string> PendingFaults();
  // How many requests of `method` came since SetFault({.method = method, .count = watched}), a
  // fault that changes nothing and counts them (one used up has left the list).
  int RequestsCounted(const std::string& method, int watched);
  // Shared groups (admin endpoints, see src/admin_groups.h). Roles: 1 creator, 10 manager,
  // 5 member; a cid other than 0 puts the group on the numbered group host of that cluster.
  struct GroupSetup {
    std::string gid;
    std::string name{};
    std::string creator{};  // qid; becomes a member with role 1
    std::string code{};
    int cid = 0;
    bool hot = false;
    int categoryId = 0;
    std::string ctime{};  // "YYYY-MM-DD hh:mm:ss"; empty: now
    std::string remark{};
    std::string logo{};
  };
  bool CreateGroup(const GroupSetup& group);
  bool AddGroupMember(const std::string& gid, const std::string& qid, int role);
  // The group's logo: a stored picture, listed as the signed address of its 256 x 256 copy.
  bool SetGroupLogo(const std::string& gid, const std::string& picture);
  // The account's own picture: the passport's sign-in names its address from then on.
  bool SetAccountPicture(const std::string& qid, const std::string& picture);
  // The account's picture is taken away: the passport names none.
  bool RemoveAccountPicture(const std::string& qid);
  // The advertisement Sys.getConfig gives.
  bool SetClientConfig(const std::string& adUrl, const std::string& adDesc, const std::string& uiVersion = "");
  // Enables the account's safe box with a password (keys live `keyLife` seconds).
  bool EnableSafeBox(const std::string& qid, const std::string& password, int keyLife = 600);
  // Ends every safe key the account holds now.
  bool ExpireSafeKeys(const std::string& qid);
  // A file (or a folder, for a path ending in "/") in the group, owned by `owner`; every other
  // member counts it as an unseen update.
  bool PutGroupFile(const std::string& gid, const std::string& path, const std::string& owner,
                    const std::string& content = {});
  // Adds `count` pictures to the account's all-photos space.
  bool AddAllPhotos(const std::string& qid, int count);
  // The mobile-device check's answer for a device id ("VID_PID"): "-1" marks no phone.
  bool SetMobileDevice(const std::string& id, const std::string& answer);
  // The device ids the mobile-device check was asked about, oldest first.
  std::vector<std::string> MobileChecks();
  // A file of the update host ("/Vexacloud/<name>"), or its removal.
  bool PublishUpdateFile(const std::string& name, const std::string& content);
  bool RemoveUpdateFile(const std::string& name);
  // The names of the update host's files the clients asked for, oldest first; a request is
  // listed as soon as it came, before its fault (a delay) or its answer.
  std::vector<std::string> UpdateRequests();
  // The query texts of the statistics beacons the server received, oldest first.
  std::vector<std::string> StatReports();
  void Stop();
  // Stops the program and starts it again over the same data folder (on a new port): what
  // the service keeps across its restarts. True once it listens again.
  bool Restart();
  // The same after killing the program outright (SIGKILL): what it had acknowledged must be
  // there when it starts again.
  bool KillAndRestart();
  // After Stop(): starts the program again over the same data folder on the port it had, so
  // that clients which keep the old address find the service back (a service that was away
  // for a while). True once it listens again.
  bool StartAgain();
  // After Stop(): the wait status of the program (0 for a clean exit), -1 before.
  int exitStatus() const { return exitStatus_; }

 private:
  // Starts the program over dataDir_ on the port (0: any free one) and waits for it to listen.
  void Launch(int port = 0);
  // The lines of an admin endpoint's text answer.
  std::vector<std::string> AdminLines(const std::string& path);
  bool AdminPost(const std::string& path, const std::vector<std::pair<std::string, std::string>>& form, std::string* body);
  bool AdminMultipart(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields);

  ServerOptions options_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  int stdinPipe_ = -1;
  int port_ = 0;
  std::string baseUrl_;
  std::string dataDir_;
  std::string certificatePath_;
  std::string adminToken_;
  std::string signSecret_;
};

// Client-side request forms.
using Pairs = std::vector<std::pair<std::string, std::string>>;
std::string UrlEncodeValue(const std::string& value);
// MD5 of the pairs sorted by name (ASCII case folded), joined name=value, secret appended.
std::string Sign(const Pairs& pairs, const std::string& secret);
// The query of an API request: method, qid, devtype, v, devid, devname, rtick, sign, ofmt, pid.
std::string ApiQuery(const std::string& method, const std::string& qid, const std::string& secret);
// "a=1; b=2; " with URL-encoded values.
std::string CookieText(const Pairs& pairs);
// The "fsum" of an upload address request.
std::string FileSum(const std::string& qid, const std::string& fhash, const std::string& fname, const std::string& fsize,
                    const std::string& secret);
// Reads an attribute of the first element with that name out of an XML reply (raw text).
std::string XmlAttr(const std::string& xml, const std::string& element, const std::string& attribute);
std::string Sha1Hex(const std::string& data);
// The content hash of a file's bytes: SHA-1 over its 512 KiB blocks' SHA-1 texts.
std::string ContentHash(const std::string& data);
// A 24-bit BMP picture of the size (a gradient), for the picture scaler.
std::string BitmapPicture(int width, int height);
// Width and height of a JPEG (its first start-of-frame marker); {0, 0} when it has none.
std::pair<int, int> JpegSize(const std::string& jpeg);

}  // namespace cloudservice::testing
