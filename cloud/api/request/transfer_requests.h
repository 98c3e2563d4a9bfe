// Request operations of the transfer commands: download information, block list and
// blocks; upload address, block comparison, blocks, commit, add and the single-request
// upload, with their shared-group and safe-box forms. Each returns the command's sequence
// number (0 when nothing was sent). None writes a log line: the transfer tasks log.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sign_request.h"
#include "request/cloud_node.h"
#include "request/transfer_replies.h"

namespace skyapi {

class CmdMgr;

// The file checksum "fsum": qid, fhash, fname and fsize signed with the application secret.
std::wstring FileChecksum(CmdMgr& mgr, const CloudNode& item);
// The block list document of the block comparison.
std::wstring BuildBlockListDocument(const std::vector<BlockInfo>& blocks);

// Download.
uint32_t ReqDownloadInfo(CmdMgr& mgr, const std::wstring& serverPath);
uint32_t ReqGroupDownloadInfo(CmdMgr& mgr, const std::wstring& serverPath, const std::wstring& groupId,
                              const std::wstring& groupAddress);
uint32_t ReqSafeBoxDownloadInfo(CmdMgr& mgr, const std::wstring& serverPath, const std::wstring& nid,
                                const std::wstring& groupAddress, const std::wstring& safeBoxKey);
uint32_t ReqMetaInfo(CmdMgr& mgr, const std::wstring& contentHash, const std::wstring& nid, const std::wstring& dt,
                     const std::wstring& host, const std::wstring& alternates);
uint32_t ReqDownloadBlock(CmdMgr& mgr, const std::wstring& serverPath, const std::wstring& blockHash,
                          const std::wstring& dt, uint32_t blockSize, const wchar_t* appId,
                          const std::wstring& host, const std::wstring& alternates, bool compressionAllowed,
                          uint32_t* taskId);

// Upload. `baseHash`: the content of the cloud version the upload was made from ("" for a
// file the cloud never had), sent as "base_fhash" so that the service refuses (3030) to
// replace a file that has moved on since; null sends none (the file replaces whatever is there).
uint32_t ReqUploadAddr(CmdMgr& mgr, const CloudNode& item, const std::wstring* baseHash = nullptr);
uint32_t ReqGroupUploadAddr(CmdMgr& mgr, const CloudNode& item, const std::wstring& groupAddress,
                            const std::wstring& safeBoxKey);
uint32_t ReqSafeBoxUploadAddr(CmdMgr& mgr, const CloudNode& item, const std::wstring& safeBoxKey);
uint32_t ReqUploadRequest(CmdMgr& mgr, const CloudNode& item, const std::vector<BlockInfo>& blocks,
                          const std::wstring& token, const std::wstring& host, const std::wstring& alternates);
// The block's body (or a whole small file's) is handed over to the request, which passes it
// on to the HTTP library without a copy.
uint32_t ReqUploadBlock(CmdMgr& mgr, const std::wstring& tid, const std::wstring& blockHash, uint32_t blockSize,
                        uint32_t index, uint64_t offset, const std::wstring& blockKey, std::string&& body,
                        bool compressed, const std::wstring& host, const std::wstring& alternates, uint32_t* taskId);
uint32_t ReqUploadCommit(CmdMgr& mgr, const std::wstring& tid, const std::wstring& host,
                         const std::wstring& alternates);
uint32_t ReqAddFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token, const std::wstring& extraToken,
                    const std::wstring* baseHash = nullptr);
uint32_t ReqGroupAddFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token,
                         const std::wstring& groupAddress);
uint32_t ReqSafeBoxAddFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token);
uint32_t ReqUploadFile(CmdMgr& mgr, const CloudNode& item, const std::wstring& token, std::string&& body,
                       bool compressed, const std::wstring& host, const std::wstring& alternates);

}  // namespace skyapi
