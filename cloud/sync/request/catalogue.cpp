#include "sync/request/catalogue.h"

#include "engine/block_transfer.h"

#include "engine/sync_log.h"
#include "sync/base/settings.h"
#include "sync/request/sign_params.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/text.h"

namespace skysync::catalogue {
namespace {

SendRequest Make(int32_t command, int32_t hostClass) {
  SendRequest r;
  r.command = command;
  r.hostClass = hostClass;
  return r;
}

// "q" and "t" of a login text (nothing when it carries none).
void AddQT(SendRequest& r, const std::string& loginText) {
  std::string q, t;
  FindQTFromPwd(loginText, q, t);
  r.params.AddParam("q", q.c_str());
  r.params.AddParam("t", t.c_str());
}

SendRequest WithQT(int32_t command, int32_t hostClass, const std::string& loginText, const wchar_t* log) {
  SendRequest r = Make(command, hostClass);
  AddQT(r, loginText);
  engine::WriteSyncLog(0, log);
  return r;
}

SendRequest Logged(int32_t command, int32_t hostClass, const wchar_t* log) {
  engine::WriteSyncLog(0, log);
  return Make(command, hostClass);
}

std::wstring Server(const std::wstring& path, bool folder) { return ToServerPath(path, folder); }

SendRequest PathPair(int32_t command, const EventPaths& e, const wchar_t* log) {
  SendRequest r = Make(command, kHostApi);
  r.params.AddParamW(L"src_name", Server(e.path, e.folder));
  r.params.AddParamW(L"new_name", Server(e.newPath, e.folder));
  engine::WriteSyncLog(0, log, e.path, e.newPath);
  return r;
}

SendRequest Given(int32_t command, const std::wstring& host, const std::wstring& addresses) {
  SendRequest r = Make(command, kHostGiven);
  r.host = host;
  r.alternatives = addresses;
  return r;
}

}  // namespace

SendRequest GetConfig(const std::string& l) { return WithQT(kCmdGetConfig, kHostLogin, l, L"[req] getConfigV3\r\n"); }
SendRequest QueryConfig(const std::string& l) { return WithQT(kCmdQueryConfig, kHostDns, l, L"[req] queryConfigV3\r\n"); }
SendRequest Login(const std::string& l) {
  SendRequest r = WithQT(kCmdLogin, kHostApi, l, L"[req] login\r\n");
  r.params.AddParam("sv", "1");
  return r;
}
SendRequest LevelLogin(const std::string& l) { return WithQT(kCmdLevelLogin, kHostApi, l, L"[req] LevelLogin\r\n"); }
SendRequest GetUserDetail(bool spaceOnly) {
  return spaceOnly ? Logged(kCmdUserSpace, kHostApi, L"[req] GetUserSpace\r\n")
                   : Logged(kCmdUserDetail, kHostApi, L"[req] GetUserDetail\r\n");
}
SendRequest GetVersion() {
  engine::WriteSyncLog(10, L"[req] getVersion\r\n");
  return Make(kCmdGetVersion, kHostQ);
}

SendRequest GetDirList(const std::wstring& path) {
  SendRequest r = Make(kCmdGetDirList, kHostApi);
  const std::wstring server = Server(path, true);
  r.params.AddParamW(L"path", server);
  r.params.AddParam("start", "0");
  r.params.AddParam("count", "1000000");
  r.params.AddParam("thumb", "0");
  engine::WriteSyncLog(0, L"[req] GetDirList %s\r\n", server);
  return r;
}

SendRequest CreateDir(const EventPaths& e) {
  SendRequest r = Make(kCmdCreateDir, kHostApi);
  r.params.AddParamW(L"fname", Server(e.path, true));
  r.params.AddParamUInt("fctime", e.createTime);
  r.params.AddParamUInt("fmtime", e.modifyTime);
  r.params.AddParamUInt("fattr", e.attributes);
  engine::WriteSyncLog(0, L"[req] CreateDir %s\r\n", e.path);
  return r;
}

SendRequest Delete(const EventPaths& e) {
  SendRequest r = Make(kCmdDelete, kHostApi);
  r.params.AddParamW(L"fname", Server(e.path, e.folder));
  engine::WriteSyncLog(0, L"[req] delete %s\r\n", e.path);
  return r;
}

SendRequest Rename(const EventPaths& e) { return PathPair(kCmdRename, e, L"[req] rename %s -> %s\r\n"); }
SendRequest Move(const EventPaths& e) { return PathPair(kCmdMove, e, L"[req] Move %s -> %s\r\n"); }

SendRequest GetDownloadInfo(const std::wstring& path) {
  SendRequest r = Make(kCmdDownloadInfo, kHostApi);
  r.params.AddParamW(L"fpaths", Server(path, false));
  return r;
}

SendRequest GetMetaInfo(const std::wstring& hash, const std::wstring& nodeId, const std::wstring& token,
                        const std::wstring& host, const std::wstring& addresses) {
  SendRequest r = Given(kCmdMetaInfo, host, addresses);
  r.params.AddParamW(L"fhash", hash);
  r.params.AddParamW(L"nid", nodeId);
  r.params.AddParamW(L"dt", token);
  return r;
}

SendRequest DownloadBlock(const std::wstring& blockHash, const std::wstring& token, uint32_t blockSize,
                          bool compressionAllowed, const std::wstring& host, const std::wstring& addresses) {
  SendRequest r = Given(kCmdDownloadBlock, host, addresses);
  r.params.AddParamW(L"bhash", blockHash);
  r.params.AddParamW(L"dt", token);
  if (Settings().Tuning().transEncrypt) r.params.AddParam("encrypt", "2");
  if (compressionAllowed && blockSize > 1024) r.params.AddParam("compress", "1");
  return r;
}

namespace {
void AddUploadFile(SendRequest& r, const UploadFile& f) {
  r.params.AddParamW(L"fname", Server(f.path, false));
  r.params.AddParamUInt64("fsize", static_cast<uint64_t>(f.size));
  r.params.AddParamW(L"fhash", f.hash);
  r.params.AddParamUInt("fctime", f.createTime);
  r.params.AddParamUInt("fmtime", f.modifyTime);
  r.params.AddParamUInt("fattr", f.attributes);
}
}  // namespace

SendRequest GetUploadAddr(const UploadFile& f) {
  SendRequest r = Make(kCmdUploadAddr, kHostApi);
  AddUploadFile(r, f);
  // "fsum" signs the file's identity; the list it is made of is not sent.
  engine::CSignRequest sum = NewSignRequest();
  sum.AddParamW(L"qid", Settings().UserId());
  sum.AddParamW(L"fhash", f.hash);
  sum.AddParamW(L"fname", Server(f.path, false));
  sum.AddParamUInt64("fsize", static_cast<uint64_t>(f.size));
  r.params.AddParamW(L"fsum", SignWithSalt(sum));
  if (f.baseHash) r.params.AddParamW(L"base_fhash", *f.baseHash);
  return r;
}

SendRequest UploadRequest(const UploadFile& f, const std::vector<BlockInfo>& blocks, const std::wstring& host,
                          const std::wstring& addresses) {
  SendRequest r = Given(kCmdUploadRequest, host, addresses);
  AddUploadFile(r, f);
  r.params.AddParamW(L"tk", f.uploadToken);
  std::vector<engine::BlockPiece> pieces;
  pieces.reserve(blocks.size());
  for (const BlockInfo& b : blocks)
    pieces.push_back({static_cast<uint32_t>(b.index), b.hash, static_cast<uint32_t>(b.size), static_cast<uint64_t>(b.offset)});
  r.body = engine::BlockListDocument(pieces);
  return r;
}

SendRequest UploadBlock(const UploadBlockData& block, const std::wstring& host, const std::wstring& addresses) {
  SendRequest r = Given(kCmdUploadBlock, host, addresses);
  r.params.AddParamW(L"tid", block.uploadId);
  r.params.AddParamW(L"bhash", block.hash);
  r.params.AddParamUInt("bidx", block.index);
  r.params.AddParamUInt64("boffset", block.offset);
  r.params.AddParamUInt("bsize", block.size);
  if (block.compressed) {
    r.params.AddParam("compress", "1");
    r.params.AddParamUInt64("compress_size", block.data.size());
  }
  r.body = block.data;
  return r;
}

SendRequest UploadWholeFile(const UploadFile& f, std::string data, bool compressed, const std::wstring& host,
                            const std::wstring& addresses) {
  SendRequest r = Given(kCmdUploadFile, host, addresses);
  AddUploadFile(r, f);
  r.params.AddParamW(L"tk", f.uploadToken);
  if (compressed) {
    r.params.AddParam("compress", "1");
    r.params.AddParamUInt64("compress_size", data.size());
  }
  r.body = std::move(data);
  return r;
}

SendRequest UploadCommit(const std::wstring& uploadId, const std::wstring& host, const std::wstring& addresses) {
  SendRequest r = Given(kCmdUploadCommit, host, addresses);
  r.params.AddParamW(L"tid", uploadId);
  return r;
}

SendRequest AddFile(const std::wstring& path, const std::wstring& uploadToken, const std::wstring* baseHash) {
  SendRequest r = Make(kCmdAddFile, kHostApi);
  r.params.AddParamW(L"fname", Server(path, false));
  r.params.AddParamW(L"tk", uploadToken);
  if (baseHash) r.params.AddParamW(L"base_fhash", *baseHash);
  return r;
}

SendRequest Activate(const std::string& l) { return WithQT(kCmdActivate, kHostWeb, l, L"[req] Active\r\n"); }
SendRequest GetDevices() { return Logged(kCmdDevices, kHostApi, L"[req] Get Devices List\r\n"); }

SendRequest TaskReward(const std::wstring& taskId, const std::wstring& text, const std::string& l) {
  SendRequest r = Make(kCmdTaskReward, kHostWapi);
  r.params.AddParamW(L"task_id", taskId);
  AddQT(r, l);
  engine::WriteSyncLog(0, L"[req] TaskReward %s, %s\r\n", taskId, text);
  return r;
}

SendRequest SendSms(const std::wstring& mobile, const std::wstring& contactType) {
  SendRequest r = Make(kCmdSendSms, kHostWeb);
  r.params.AddParamW(L"mobile", mobile);
  r.params.AddParamW(L"contype", contactType);
  engine::WriteSyncLog(0, L"[req] SMS %s, %s\r\n", mobile, contactType);
  return r;
}

SendRequest DoClientTask(const std::wstring& taskId) {
  SendRequest r = Make(kCmdClientTask, kHostWapi);
  r.params.AddParamW(L"task_id", taskId);
  engine::WriteSyncLog(0, L"[req] do client task %s\r\n", taskId);
  return r;
}

SendRequest GetUserTask() { return Logged(kCmdUserTask, kHostWapi, L"[req] Get User Task\r\n"); }
SendRequest SignIn() { return Logged(kCmdSignIn, kHostWapi, L"[req] Sign\r\n"); }
SendRequest GetLevelInfo() { return Logged(kCmdLevelInfo, kHostWapi, L"[req] Level Info\r\n"); }

SendRequest CreateShare(const std::vector<std::wstring>& paths, const std::string& l) {
  SendRequest r = Make(kCmdCreateShare, kHostWapi);
  AddQT(r, l);
  std::wstring names;
  for (const std::wstring& p : paths) names += (names.empty() ? L"" : L"|") + p;
  r.body = engine::UrlEncodeKeepSlash(names);
  engine::WriteSyncLog(0, L"[req] Share Create %d items\r\n", static_cast<int>(paths.size()));
  return r;
}

SendRequest SendShareLink(const ShareLinkRequest& link, const std::string& l) {
  SendRequest r = Make(kCmdSendLink, kHostWapi);
  r.params.AddParamW(L"shorturl", link.url);
  AddQT(r, l);
  if (const std::wstring notes = TrimSpace(link.notes); !notes.empty()) r.params.AddParamW(L"notes", notes);
  std::wstring list;
  for (const std::wstring& to : link.recipients) list += (list.empty() ? L"" : L"|") + to;
  r.body = win::WideToUtf8(list);
  engine::WriteSyncLog(0, L"[req] Send Link url=%s  %d items\r\n", link.url, static_cast<int>(link.recipients.size()));
  return r;
}

SendRequest CancelShare(const std::wstring& shortUrl, const std::string& l) {
  SendRequest r = Make(kCmdCancelShare, kHostWapi);
  r.params.AddParamW(L"shorturl", shortUrl);
  AddQT(r, l);
  engine::WriteSyncLog(0, L"[req] Share cancel %s\r\n", shortUrl);
  return r;
}

SendRequest SetSharePassword(const std::wstring& shortUrl, bool enable, const std::string& l) {
  SendRequest r = Make(kCmdSharePassword, kHostWapi);
  r.params.AddParamW(L"shorturl", shortUrl);
  r.params.AddParamUInt("ispassword", enable ? 1 : 0);
  AddQT(r, l);
  engine::WriteSyncLog(0, L"[req] Share password(%d) %s\r\n", enable ? 1 : 0, shortUrl);
  return r;
}

SendRequest HttpsTest(const std::string& l) { return WithQT(kCmdHttpsTest, kHostLogin, l, L"[req] HttpsTest \r\n"); }
SendRequest GetBgsp() { return Logged(kCmdGetBgsp, kHostApi, L"[req] GetBgsp\r\n"); }

SendRequest GetGlobalNodes(const std::wstring& bgsp, const std::wstring& gsp, const std::wstring& spnid, uint32_t count) {
  SendRequest r = Make(kCmdGlobalNodes, kHostApi);
  r.params.AddParamW(L"bgsp", bgsp);
  r.params.AddParamW(L"gsp", gsp);
  r.params.AddParamUInt("count", count);
  if (!spnid.empty()) r.params.AddParamW(L"spnid", spnid);
  engine::WriteSyncLog(0, L"[req] GetGlobalNodes \r\n");
  return r;
}

SendRequest GetIncrGlobal(const std::wstring& gsp, const std::wstring& spnid, uint32_t count) {
  SendRequest r = Make(kCmdIncrGlobal, kHostApi);
  r.params.AddParamW(L"gsp", gsp);
  if (!spnid.empty()) r.params.AddParamW(L"spnid", spnid);
  r.params.AddParamUInt("count", count);
  engine::WriteSyncLog(0, L"[req] GetIncrGlobal gsp:%s spnid:%s\r\n", gsp, spnid);
  return r;
}

}  // namespace skysync::catalogue
