// The photo albums' form of the block upload: Sync.getAddr signed with skydesk's own secret,
// and Upload.request's JSON block list read by "bidx", never with more entries than its total.
#include <gtest/gtest.h>

#include "api_client.h"
#include "cloudservice/settings.h"

namespace {

using namespace cloudservice::testing;

// A request of the photo form: "ofmt=json", the pairs in the Cookie header, an optional body.
ApiResult PhotoCall(CloudServer& server, ApiClient& api, const std::string& method, Pairs cookie,
                    const std::string* body = nullptr) {
  std::string path = "/intf.php?" + ApiQuery(method, api.qid, server.signSecret());
  path.replace(path.find("ofmt=xml"), 8, "ofmt=json");
  cookie.emplace_back("token", api.token);
  httplib::Headers headers{{"Cookie", CookieText(cookie)}};
  httplib::MultipartFormData part{"file", body ? *body : std::string(), "file.dat", "application/octet-stream"};
  httplib::Result res = body ? api.http().Post(path, headers, httplib::MultipartFormDataItems{part})
                             : api.http().Get(path, headers);
  ApiResult out;
  if (res) {
    out.status = res->status;
    out.body = res->body;
  }
  return out;
}

std::string Block(size_t size, char fill) { return std::string(size, fill); }

}  // namespace

TEST(PhotoForms, BlockListsAreReadByIndexAndNeverBeyondTheirTotal) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("80001");
  ApiClient api(server);
  ASSERT_TRUE(api.Login(account));
  const std::string data = Block(524288, 'a') + Block(1000, 'b');
  const std::string fhash = ContentHash(data), fsize = std::to_string(data.size());
  Pairs fields{{"fname", "pic.jpg"}, {"fsize", fsize}, {"fhash", fhash}, {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "0"}};
  Pairs wrongSum = fields;
  wrongSum.emplace_back("fsum", FileSum(api.qid, fhash, "pic.jpg", fsize, server.signSecret()));
  EXPECT_NE(PhotoCall(server, api, "Sync.getAddr", wrongSum).body.find(R"("errno":1001)"), std::string::npos);
  fields.emplace_back("fsum", FileSum(api.qid, fhash, "pic.jpg", fsize, cloudservice::kDefaultAppSignSecret));
  const ApiResult addr = PhotoCall(server, api, "Sync.getAddr", fields);
  ASSERT_NE(addr.body.find(R"("autoCommit":0)"), std::string::npos) << addr.body;
  const size_t at = addr.body.find(R"("tk":")") + 6;
  const std::string tk = addr.body.substr(at, addr.body.find('"', at) - at);

  const std::string first = Sha1Hex(data.substr(0, 524288)), second = Sha1Hex(data.substr(524288));
  Pairs request{{"fname", "pic.jpg"}, {"fsize", fsize}, {"fhash", fhash}, {"tk", tk}};
  // The offset of the second block is sent as its low 32 bits; a wrong one does not matter.
  const std::string list = R"({"request":{"block_info":[{"bhash":")" + first +
                           R"(","bidx":1,"boffset":0,"bsize":524288},{"bhash":")" + second +
                           R"(","bidx":2,"boffset":7,"bsize":1000}],"totalblock":2}})" "\n";
  const ApiResult compared = PhotoCall(server, api, "Upload.request", request, &list);
  EXPECT_NE(compared.body.find(R"("errno":0)"), std::string::npos) << compared.body;
  EXPECT_NE(compared.body.find(R"("data":{"btotal":"2")"), std::string::npos) << compared.body;
  const std::string tooMany = R"({"request":{"block_info":[{"bhash":")" + first +
                              R"(","bidx":1,"boffset":0,"bsize":524288},{"bhash":")" + second +
                              R"(","bidx":2,"boffset":0,"bsize":1000}],"totalblock":1}})" "\n";
  EXPECT_NE(PhotoCall(server, api, "Upload.request", request, &tooMany).body.find(R"("errno":1000)"), std::string::npos);
  const std::string notJson = "{\"request\":";
  EXPECT_NE(PhotoCall(server, api, "Upload.request", request, &notJson).body.find(R"("errno":1000)"), std::string::npos);
}
