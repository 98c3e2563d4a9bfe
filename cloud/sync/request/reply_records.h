// The records that skysync's reply parser makes of the service's XML replies, one per
// command family, and the parser's outcome. The parser is a pure function of the command id
// and the body; the request engine stores the outcome in the command's context and the
// engine's reply handlers own the record.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "request/address_registry.h"
#include "request/reply_envelope.h"
#include "sync/base/callback.h"
#include "sync/tree/file_record.h"

namespace skysync {

// Command ids of skysync's request engine (they differ from skyapi's: Incr.getBgsp is 14).
enum SyncCommandId : int32_t {
  kCmdGetConfig = 1, kCmdLogin = 2, kCmdLogout = 3, kCmdUserDetail = 4, kCmdGetVersion = 5, kCmdActivate = 6,
  kCmdQueryConfig = 7, kCmdUserSpace = 8, kCmdAllNodes = 10, kCmdFolderList = 11, kCmdGetDirList = 13,
  kCmdGetBgsp = 14, kCmdGlobalNodes = 15, kCmdIncrGlobal = 16, kCmdCreateDir = 20, kCmdDelete = 21,
  kCmdRename = 22, kCmdMove = 23, kCmdDownloadInfo = 30, kCmdMetaInfo = 31, kCmdDownloadBlock = 32,
  kCmdUploadAddr = 40, kCmdUploadRequest = 41, kCmdUploadBlock = 42, kCmdUploadCommit = 43, kCmdAddFile = 44,
  kCmdUploadFile = 45, kCmdDevices = 60, kCmdUserTask = 61, kCmdSignIn = 62, kCmdLevelInfo = 63,
  kCmdLevelLogin = 64, kCmdTaskReward = 71, kCmdSendSms = 72, kCmdHttpsTest = 73, kCmdClientTask = 76,
  kCmdSpeedTest = 77, kCmdProxyTest = 78, kCmdDownSpeedTest = 79, kCmdCreateShare = 90, kCmdCancelShare = 91, kCmdCancelShareNode = 92, kCmdSharePassword = 93,
  kCmdSendLink = 94, kCmdHashList = 100,
};

// Error types of a finished command and the service's codes: the engines' one list.
using engine::SyncErrorType;
using enum engine::SyncErrorType;
using engine::ServiceCode;
using enum engine::ServiceCode;
// Older names of the refused sign-in's type and of the codes of replies that cannot be used
// (no body or no "response", an XML declaration that breaks off), kept for the callers that
// still spell them so.
constexpr SyncErrorType kErrLoginData = kErrLoginRefused;
constexpr ServiceCode kReplyUnusable = kCodeNoValidReply;
constexpr ServiceCode kReplyCorrupt = kCodeCorruptXml;

struct ReplyRecord {
  virtual ~ReplyRecord() = default;
};

struct AddressTriple {
  std::wstring a, b, c;
};
struct HostGroup {
  std::wstring host;
  AddressTriple first, second;
  std::wstring backup, testUrl1, testUrl2;
};
struct ServiceConfigRecord : ReplyRecord {
  std::wstring loginHttp, loginHttps;  // left empty by the parser
  HostGroup api, wapi, q, p;
  int32_t diff = 10, limit = 170;
  std::wstring cip;
  int32_t exptime = 86400, dtimeout = 300000, ptimeout = 1800000;
};
struct LoginRecord : ReplyRecord {
  std::string qid, token, key, iv;
};
struct UserDetailRecord : ReplyRecord {
  int32_t level = 0, lastLoginTime = 0;
  std::wstring lastLoginIp;
  int32_t loginCount = 0;
  int64_t maxFileSize = 0, usedSize = 0, totalSize = 0;
  int32_t ver = 0;
};
struct VersionReplyRecord : ReplyRecord {
  int32_t ver = 0, serverTime = 0;
};
struct AllNodesPageRecord : ReplyRecord {  // command 10: one page of the full listing
  int32_t ver = 0;
  std::wstring position;  // where the next page starts; empty after the last page
  std::map<std::wstring, SyncFileRecord> nodes;  // by node id
};
struct FolderListRecord : ReplyRecord {
  std::vector<std::wstring> folders;
};
struct BgspRecord : ReplyRecord {
  int32_t ver = 0, total = 0;
  std::wstring bgsp;
};
struct NodesRecord : ReplyRecord {  // commands 15 and 16
  int32_t ver = 0, retnum = 0, total = 0;
  std::wstring gsp, spnid;
  std::map<std::wstring, SyncFileRecord> nodes;
};
struct NodeVersionRecord : ReplyRecord {
  int32_t ver = 0;
};
struct BlockInfo {
  int32_t index = 0, size = 0;
  int64_t offset = 0;
  std::wstring hash, dt;
  int32_t flag = 0;  // downloads: 1; upload checks: the block is already there
};
struct DownloadInfoRecord : ReplyRecord {
  SyncFileRecord file;
  HostGroup group;
  std::wstring url1, url2, dt, nid;
  int32_t compress = 0;
};
struct BlockListRecord : ReplyRecord {
  int64_t fileSize = 0;
  std::vector<BlockInfo> blocks;
};
struct UploadAddressRecord : ReplyRecord {
  std::wstring tk;
  HostGroup group;
  int32_t compress = 0;
  std::wstring url1, url2;
  int32_t ver = 0, autoCommit = 0;
};
struct UploadCheckRecord : ReplyRecord {
  std::wstring tid;
  std::vector<BlockInfo> blocks;
};
struct CommitRecord : ReplyRecord {
  int32_t ver = 0;
  std::wstring tk;
  int32_t autoCommit = 0;
};
struct DeviceListRecord : ReplyRecord {
  DeviceListReply bytes{};  // handed to the client as it stands (code 105)
};
struct SignInfoRecord : ReplyRecord {
  int32_t currentTime = 0, isAllow = 0;
};
struct AwardRecord : ReplyRecord {
  int64_t awardSize = 0;
};
struct LevelRecord : ReplyRecord {
  int32_t level = 0, exp = 0, nextExp = 0;
};
struct RewardRecord : ReplyRecord {
  int64_t rewardToSize = 0, rewardSize = 0;
};
struct ShareLinkRecord : ReplyRecord {
  std::wstring name, url, shortUrl, password, preview;
};
struct SharePasswordRecord : ReplyRecord {
  std::wstring password;
};
struct SendLinkRecord : ReplyRecord {
  int32_t retStatus = 0;
  std::wstring retMsg;
};
struct HashListEntry {
  std::wstring name, fhash, md5, sha1;
};
struct HashListRecord : ReplyRecord {
  std::vector<HashListEntry> entries;
};

// What the parser needs besides the body.
struct ReplyInput {
  int32_t command = 0;
  std::string tag;              // the command's tag for log lines
  std::wstring server, url;     // where the reply came from (log lines)
  std::wstring taskId;          // the request's "task_id" (Task.clientTask's log line)
  std::wstring currentUserId;   // a login reply for another user is refused
  std::string dateHeader;       // response header "Date"
  std::wstring protocolDumpFile;  // non-empty: the body is dumped there, credentials masked
  // The proxy ("p") and backup addresses of configuration, download information and
  // upload address replies are registered here under the command id; none: not registered.
  cloudreq::AddressRegistry* registry = nullptr;
  // A "File.getAllNodesV2" page of a listing that a newer one replaced: dropped without
  // record and without error.
  bool staleListing = false;
  uint64_t wireBytes = 0;  // the reply's bytes on the wire, for the node list log lines
};

struct ReplyOutcome {
  int32_t type = kErrOk;
  int32_t code = 0;
  std::wstring message;
  std::unique_ptr<ReplyRecord> record;
};

ReplyOutcome ParseReply(const ReplyInput& input, const char* body, size_t length);

// The long poll's verdict.
enum VersionVerdict : int32_t { kPollChanged = 0, kPollNothingNew = 1, kPollRefused = 2, kPollOtherType = 3, kPollError = 4 };
struct PollInput {
  int32_t httpStatus = 0;
  int32_t state = 0;  // the HTTP library's task state (3: ended)
  std::string dateHeader;
};
VersionVerdict ParseVersionReply(const PollInput& input, const char* body, size_t length, int32_t& serverTime);

}  // namespace skysync
