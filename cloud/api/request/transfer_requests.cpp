#include "request/transfer_requests.h"

#include "engine/block_transfer.h"

#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "transfer/record_text.h"
#include "win/text.h"

namespace skyapi {

namespace {

std::wstring FilePath(const CloudNode& item) { return CmdMgr::ToServerPath(item.serverPath, false); }

// "fname", "fsize", "fhash", "fctime", "fmtime", "fattr": the file fields of the upload
// address, comparison and single-request commands.
void AddFileFields(engine::CSignRequest& p, const CloudNode& item) {
  p.AddParamW(L"fname", FilePath(item));
  p.AddParamUInt64("fsize", item.size);
  p.AddParamW(L"fhash", item.hash);
  p.AddParamUInt("fctime", item.ctime);
  p.AddParamUInt("fmtime", item.mtime);
  p.AddParamUInt("fattr", item.attr);
}

void AddCompressed(engine::CSignRequest& p, bool compressed, uint32_t bodyLength) {
  if (!compressed) return;
  p.AddParam("compress", "1");
  p.AddParamUInt("compress_size", bodyLength);
}

}  // namespace

std::wstring FileChecksum(CmdMgr& mgr, const CloudNode& item) {
  engine::CSignRequest sum;
  sum.AddParam("qid", mgr.Env().Login().qid.c_str());
  sum.AddParamW(L"fhash", item.hash);
  sum.AddParamW(L"fname", FilePath(item));
  sum.AddParamUInt64("fsize", item.size);
  return sum.Sign();
}

std::wstring BuildBlockListDocument(const std::vector<BlockInfo>& blocks) {
  std::vector<engine::BlockPiece> pieces;
  pieces.reserve(blocks.size());
  for (const BlockInfo& b : blocks)
    pieces.push_back({static_cast<uint32_t>(b.index), b.checkHash.empty() ? b.bhash : b.checkHash,
                      static_cast<uint32_t>(b.bsize), static_cast<uint64_t>(b.boffset)});
  return win::Utf8ToWide(engine::BlockListDocument(pieces));
}

uint32_t ReqDownloadInfo(CmdMgr& mgr, const std::wstring& serverPath) {
  engine::CSignRequest p;
  p.AddParamW(L"fpaths", CmdMgr::ToServerPath(serverPath, false));
  return mgr.SendCommand(kCmdDownloadInfo, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqGroupDownloadInfo(CmdMgr& mgr, const std::wstring& serverPath, const std::wstring& groupId,
                              const std::wstring& groupAddress) {
  engine::CSignRequest p;
  p.AddParamW(L"fpaths", CmdMgr::ToServerPath(serverPath, false));
  p.AddParamW(L"gid", groupId);
  return mgr.SendCommand(kCmdGroupDownloadInfo, kHostGiven, p, groupAddress, 0, nullptr, L"");
}

uint32_t ReqSafeBoxDownloadInfo(CmdMgr& mgr, const std::wstring&, const std::wstring& nid,
                                const std::wstring& groupAddress, const std::wstring& safeBoxKey) {
  engine::CSignRequest p;
  p.AddParamW(L"safe_key", safeBoxKey);
  const std::string body = win::WideToUtf8(nid);
  return mgr.SendCommand(kCmdSafeBoxDownloadInfo, kHostGiven, p, groupAddress, static_cast<uint32_t>(body.size()),
                         reinterpret_cast<const unsigned char*>(body.data()), L"");
}

uint32_t ReqMetaInfo(CmdMgr& mgr, const std::wstring& contentHash, const std::wstring& nid, const std::wstring& dt,
                     const std::wstring& host, const std::wstring& alternates) {
  engine::CSignRequest p;
  p.AddParamW(L"fhash", contentHash);
  p.AddParamW(L"nid", nid);
  p.AddParamW(L"dt", dt);
  return mgr.SendCommand(kCmdMetaInfo, kHostGiven, p, host, 0, nullptr, alternates);
}

uint32_t ReqDownloadBlock(CmdMgr& mgr, const std::wstring&, const std::wstring& blockHash, const std::wstring& dt,
                          uint32_t blockSize, const wchar_t* appId, const std::wstring& host,
                          const std::wstring& alternates, bool compressionAllowed, uint32_t* taskId) {
  engine::CSignRequest p;
  p.AddParamW(L"bhash", blockHash);
  p.AddParamW(L"dt", dt);
  p.AddParamW(L"open_app_id", appId);
  if (mgr.Env().transEncrypt != 0) p.AddParam("encrypt", "2");
  if (compressionAllowed && blockSize > 1024) p.AddParam("compress", "1");
  return mgr.SendCommand(kCmdDownloadBlock, kHostGiven, p, host, 0, nullptr, alternates, taskId);
}

uint32_t ReqUploadAddr(CmdMgr& mgr, const CloudNode& item, const std::wstring* baseHash) {
  engine::CSignRequest p;
  AddFileFields(p, item);
  p.AddParamW(L"fsum", FileChecksum(mgr, item));
  if (baseHash) p.AddParamW(L"base_fhash", *baseHash);
  return mgr.SendCommand(kCmdUploadAddr, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqGroupUploadAddr(CmdMgr& mgr, const CloudNode& item, const std::wstring& groupAddress,
                            const std::wstring& safeBoxKey) {
  engine::CSignRequest p;
  p.AddParamW(L"safe_key", safeBoxKey);
  p.AddParamW(L"gid", item.groupContext);
  p.AddParamW(L"fpath", FilePath(item));
  p.AddParamUInt64("fsize", item.size);
  p.AddParamW(L"fhash", item.hash);
  p.AddParamUInt("fctime", item.ctime);
  p.AddParamUInt("fmtime", item.mtime);
  p.AddParam("fattr", "0");
  p.AddParam("is_rename", "0");
  p.AddParam("is_createdir", "1");
  p.AddParamW(L"fsum", FileChecksum(mgr, item));
  return mgr.SendCommand(kCmdGroupUploadAddr, kHostGiven, p, groupAddress, 0, nullptr, L"");
}

uint32_t ReqSafeBoxUploadAddr(CmdMgr& mgr, const CloudNode& item, const std::wstring& safeBoxKey) {
  engine::CSignRequest p;
  p.AddParamW(L"safe_key", safeBoxKey);
  p.AddParamW(L"fname", FilePath(item));
  p.AddParamUInt64("fsize", item.size);
  p.AddParamUInt("fctime", item.ctime);
  p.AddParamUInt("fmtime", item.mtime);
  p.AddParamUInt("fattr", item.attr);
  p.AddParamW(L"fhash", item.hash);
  p.AddParam("conflict", "0");
  p.AddParam("is_createdir", "1");
  p.AddParamW(L"fsum", FileChecksum(mgr, item));
  return mgr.SendCommand(kCmdSafeBoxUploadAddr, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqUploadRequest(CmdMgr& mgr, const CloudNode& item, const std::vector<BlockInfo>& blocks,
                          const std::wstring& token, const std::wstring& host, const std::wstring& alternates) {
  engine::CSignRequest p;
  AddFileFields(p, item);
  p.AddParamW(L"tk", token);
  const std::string body = win::WideToUtf8(BuildBlockListDocument(blocks));
  return mgr.SendCommand(kCmdUploadRequest, kHostGiven, p, host, static_cast<uint32_t>(body.size()),
                         reinterpret_cast<const unsigned char*>(body.data()), alternates);
}

uint32_t ReqUploadBlock(CmdMgr& mgr, const std::wstring& tid, const std::wstring& blockHash, uint32_t blockSize,
                        uint32_t index, uint64_t offset, const std::wstring& blockKey, std::string&& body,
                        bool compressed, const std::wstring& host, const std::wstring& alternates, uint32_t* taskId) {
  engine::CSignRequest p;
  p.AddParamW(L"tid", tid);
  p.AddParamW(L"bhash", blockHash);
  p.AddParamUInt("bidx", index);
  p.AddParamUInt64("boffset", offset);
  p.AddParamUInt("bsize", blockSize);
  if (!blockKey.empty()) p.AddParamW(L"sess_key", blockKey);
  AddCompressed(p, compressed, static_cast<uint32_t>(body.size()));
  return mgr.SendCommand(kCmdUploadBlock, kHostGiven, p, host, std::move(body), alternates, taskId);
}

uint32_t ReqUploadCommit(CmdMgr& mgr, const std::wstring& tid, const std::wstring& host,
                         const std::wstring& alternates) {
  engine::CSignRequest p;
  p.AddParamW(L"tid", tid);
  return mgr.SendCommand(kCmdUploadCommit, kHostGiven, p, host, 0, nullptr, alternates);
}

uint32_t ReqAddFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token, const std::wstring& extraToken,
                    const std::wstring* baseHash) {
  engine::CSignRequest p;
  p.AddParamW(L"fname", FilePath(item));
  p.AddParamW(L"tk", token);
  p.AddParamW(L"etk", extraToken);
  if (baseHash) p.AddParamW(L"base_fhash", *baseHash);
  return mgr.SendCommand(kCmdAddFile, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqGroupAddFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token,
                         const std::wstring& groupAddress) {
  engine::CSignRequest p;
  p.AddParamW(L"fname", FilePath(item));
  p.AddParamW(L"tk", token);
  p.AddParamW(L"gid", item.groupContext);
  p.AddParam("is_createdir", "1");
  return mgr.SendCommand(kCmdGroupAddFile, kHostGiven, p, groupAddress, 0, nullptr, L"");
}

uint32_t ReqSafeBoxAddFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token) {
  engine::CSignRequest p;
  p.AddParamW(L"fname", FilePath(item));
  p.AddParamW(L"tk", token);
  p.AddParam("is_createdir", "1");
  return mgr.SendCommand(kCmdSafeBoxAddFile, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqUploadFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token, std::string&& body,
                       bool compressed, const std::wstring& host, const std::wstring& alternates) {
  engine::CSignRequest p;
  AddFileFields(p, item);
  p.AddParamW(L"tk", token);
  AddCompressed(p, compressed, static_cast<uint32_t>(body.size()));
  return mgr.SendCommand(kCmdUploadFile, kHostGiven, p, host, std::move(body), alternates);
}

}  // namespace skyapi
