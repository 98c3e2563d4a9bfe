// skysync's request builders: each collects one method's own parameters, writes its log
// line and returns the request that the sender composes (request_compose.h). Paths are
// given in the engine's server form ("\" separators) and sent with "/".
#pragma once
#include <set>
#include <string>
#include <vector>

#include "sync/request/request_compose.h"

namespace skysync {

// A change event's values the file commands send.
struct EventPaths {
  std::wstring path, newPath;
  uint32_t createTime = 0, modifyTime = 0, attributes = 0;
  bool folder = false;
};

// An upload task's file as the upload commands send it.
struct UploadFile {
  std::wstring path, hash, uploadToken;
  int64_t size = 0;
  uint32_t createTime = 0, modifyTime = 0, attributes = 0;
  // The content of the cloud version the upload was made from ("" for a file the cloud
  // never had), sent by the address request as "base_fhash": the service then replaces no
  // other version (kCodeCloudMovedOn). Null sends none.
  const std::wstring* baseHash = nullptr;
};

// One block of an upload as "Upload.block" sends it.
struct UploadBlockData {
  std::wstring uploadId, hash;
  uint32_t size = 0, index = 0;  // the block's own size, whether or not it is compressed
  uint64_t offset = 0;
  std::string data;              // the bytes sent
  bool compressed = false;       // data is the compressed block: its length is sent too
};

struct ShareLinkRequest {
  std::wstring url, notes;
  std::set<std::wstring> recipients;
};

namespace catalogue {

SendRequest GetConfig(const std::string& loginText);
SendRequest QueryConfig(const std::string& loginText);
SendRequest Login(const std::string& loginText);
SendRequest LevelLogin(const std::string& loginText);
SendRequest GetUserDetail(bool spaceOnly);
SendRequest GetVersion();
SendRequest GetDirList(const std::wstring& path);
SendRequest CreateDir(const EventPaths& event);
SendRequest Delete(const EventPaths& event);
SendRequest Rename(const EventPaths& event);
SendRequest Move(const EventPaths& event);
SendRequest GetDownloadInfo(const std::wstring& path);
SendRequest GetMetaInfo(const std::wstring& hash, const std::wstring& nodeId, const std::wstring& token,
                        const std::wstring& host, const std::wstring& addresses);
SendRequest DownloadBlock(const std::wstring& blockHash, const std::wstring& token, uint32_t blockSize,
                          bool compressionAllowed, const std::wstring& host, const std::wstring& addresses);
SendRequest GetUploadAddr(const UploadFile& file);
SendRequest UploadRequest(const UploadFile& file, const std::vector<BlockInfo>& blocks, const std::wstring& host,
                          const std::wstring& addresses);
SendRequest UploadBlock(const UploadBlockData& block, const std::wstring& host, const std::wstring& addresses);
// The whole file in one request; data is compressed when `compressed` is set.
SendRequest UploadWholeFile(const UploadFile& file, std::string data, bool compressed, const std::wstring& host,
                            const std::wstring& addresses);
SendRequest UploadCommit(const std::wstring& uploadId, const std::wstring& host, const std::wstring& addresses);
SendRequest AddFile(const std::wstring& path, const std::wstring& uploadToken, const std::wstring* baseHash = nullptr);
// Rows that read the stored login text take it as an argument (the settings' login text).
SendRequest Activate(const std::string& storedLogin);
SendRequest GetDevices();
SendRequest TaskReward(const std::wstring& taskId, const std::wstring& text, const std::string& storedLogin);
SendRequest SendSms(const std::wstring& mobile, const std::wstring& contactType);
SendRequest DoClientTask(const std::wstring& taskId);
SendRequest GetUserTask();
SendRequest SignIn();
SendRequest GetLevelInfo();
SendRequest CreateShare(const std::vector<std::wstring>& paths, const std::string& storedLogin);
SendRequest SendShareLink(const ShareLinkRequest& link, const std::string& storedLogin);
SendRequest CancelShare(const std::wstring& shortUrl, const std::string& storedLogin);
SendRequest SetSharePassword(const std::wstring& shortUrl, bool enable, const std::string& storedLogin);
SendRequest HttpsTest(const std::string& storedLogin);
SendRequest GetBgsp();
SendRequest GetGlobalNodes(const std::wstring& bgsp, const std::wstring& gsp, const std::wstring& spnid, uint32_t count);
SendRequest GetIncrGlobal(const std::wstring& gsp, const std::wstring& spnid, uint32_t count);

}  // namespace catalogue
}  // namespace skysync
