// A new file stored on the cloud service stand-in the way another client uploads it:
// its address, the bytes, the commit.
#pragma once
#include <string>

#include "api_client.h"

namespace viewer_test {

inline bool UploadNewFile(cloudservice::testing::CloudServer& server, cloudservice::testing::ApiClient& api,
                          const std::string& name, const std::string& data) {
  namespace cs = cloudservice::testing;
  const std::string hash = cs::ContentHash(data), size = std::to_string(data.size());
  auto addr = api.Call("Sync.getAddrV4", {{"fname", name}, {"fsize", size}, {"fhash", hash}, {"fctime", "1"},
                                          {"fmtime", "2"}, {"fattr", "32"},
                                          {"fsum", cs::FileSum(api.qid, hash, name, size, server.signSecret())},
                                          {"feedback", "default"}});
  if (addr.Errno() != "0") return false;
  auto commit = api.Call("Upload.uploadFile", {{"fname", name}, {"fsize", size}, {"fhash", hash}, {"fctime", "1"},
                                               {"fmtime", "2"}, {"fattr", "0"}, {"tk", addr.Attr("tk")}},
                         &data);
  if (commit.Errno() != "0") return false;
  return api.Call("Sync.addFile", {{"fname", name}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}}).Errno() ==
         "0";
}

}  // namespace viewer_test
