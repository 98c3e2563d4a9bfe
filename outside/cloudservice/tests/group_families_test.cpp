// The group families of the stand-in spoken to directly: the cluster rule on the Host header,
// membership and roles.
#include <gtest/gtest.h>

#include "api_client.h"
#include "group_registry.h"

using namespace cloudservice;
using namespace cloudservice::testing;

TEST(GroupClusters, AHostServesTheClusterItsFirstLabelEndsWith) {
  struct Case {
    const char* host;
    int cid;
    bool served;
  } cases[] = {
      {"grp7.test:8080", 7, true}, {"grp7", 7, true},          {"grp.test", 7, false},
      {"grp17.test", 7, false},    {"grp77.test", 7, false},   {"anything", 0, true},
      {"grp12.test:1", 12, true},  {"", 3, false},
      // An address serves every cluster; texts that only look like one are names.
      {"127.0.0.1:5000", 7, true}, {"127.0.0.1", 13, true},     {"[::1]:5000", 7, true},
      {"::1", 7, true},            {"127.0.0.300", 7, false},   {"[::1", 7, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HostServesCluster(c.host, c.cid), c.served) << c.host << " " << c.cid;
}

TEST(GroupFamilies, CommandsCheckTheClusterMembershipAndRoles) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  auto me = server.CreateAccount("61001");
  ApiClient client(server);
  ASSERT_TRUE(client.Login(me));
  ASSERT_TRUE(server.CreateGroup({.gid = "k7", .name = "k", .creator = "61002", .cid = 7}));
  ASSERT_TRUE(server.CreateGroup({.gid = "k0", .name = "k", .creator = "61002", .code = "c"}));
  ASSERT_TRUE(server.PutGroupFile("k0", "/theirs.txt", "61002", "t"));

  // A cluster group refuses its commands on a host named for another cluster, before anything else.
  client.extraHeaders = {{"Host", "grp.test"}};
  EXPECT_EQ(client.Call("GroupFile.getNodeList", {{"gid", "k7"}, {"path", "/"}}).Errno(), "10210");
  client.extraHeaders = {{"Host", "grp7.test"}};
  EXPECT_EQ(client.Call("GroupFile.getNodeList", {{"gid", "k7"}, {"path", "/"}}).Errno(), "10228");  // not a member
  client.extraHeaders.clear();

  EXPECT_EQ(client.Call("GroupInfo.applyJoin", {{"gid", "k0"}, {"code", "x"}}).Errno(), "10230");
  EXPECT_EQ(client.Call("GroupInfo.applyJoin", {{"gid", "k0"}, {"code", "c"}}).Errno(), "0");
  EXPECT_EQ(client.Call("GroupInfo.applyJoin", {{"gid", "k0"}, {"code", "c"}}).Errno(), "10224");
  // A plain member: no kicking, no disbanding, no renaming of others' files.
  EXPECT_EQ(client.Call("GroupInfo.kickMember", {{"gid", "k0"}, {"mqid", "61002"}, {"option", ""}}).Errno(), "10217");
  EXPECT_EQ(client.Call("GroupInfo.disbanded", {{"gid", "k0"}}).Errno(), "10232");
  EXPECT_EQ(client.Call("GroupFile.rename", {{"gid", "k0"}, {"src_name", "/theirs.txt"}, {"new_name", "/x.txt"}})
                .Errno(),
            "10122");
  EXPECT_EQ(client.Call("GroupFile.createDir", {{"gid", "k0"}, {"dname", "/d"}}).Errno(), "10122");
  EXPECT_EQ(client.Call("Group.signIn", {{"gid", "k0"}}).Errno(), "0");
  EXPECT_EQ(client.Call("Group.signIn", {{"gid", "k0"}}).Errno(), "27002");
  EXPECT_EQ(client.Call("GroupInfo.memberQuit", {{"gid", "k0"}}).Errno(), "0");
  EXPECT_EQ(client.Call("GroupInfo.memberQuit", {{"gid", "k0"}}).Errno(), "10228");
  EXPECT_EQ(client.Call("GroupInfo.getUserGroupList").Attr("gid", "grouplist"), "");
}

TEST(GroupFamilies, NodeLookupsByNameAnswerTheNodesFound) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(server.CreateAccount("61003")));
  ASSERT_EQ(client.Call("File.createDir", {{"fname", "/a b/"}}).Errno(), "0");
  const std::string nid = client.Call("File.getNodeByName", {{"name", "/a b"}}).Attr("nid");
  EXPECT_FALSE(nid.empty());
  EXPECT_EQ(client.Call("File.getNodeByName", {{"name", "/none"}}).Errno(), "3001");

  httplib::Client http(server.baseUrl());
  const std::string path = "/intf.php?" + ApiQuery("File.getNodeByNames", client.qid, server.signSecret());
  httplib::Headers headers{{"Cookie", CookieText({{"token", client.token}})}};
  // The list is form-encoded by the client and once more as a form field.
  auto res = http.Post(path, headers, "names=" + UrlEncodeValue(UrlEncodeValue("/a b|/none")),
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(XmlAttr(res->body, "node_list", "nid"), nid) << res->body;
  EXPECT_EQ(XmlAttr(res->body, "node_list", "name"), "/a b");
  EXPECT_EQ(res->body.find("/none"), std::string::npos);
}

TEST(GroupFamilies, PictureFilesAndLogosAreListedWithSignedAddressesOfTheScaler) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  auto me = server.CreateAccount("61003");
  ApiClient client(server);
  ASSERT_TRUE(client.Login(me));
  ASSERT_TRUE(server.CreateGroup({.gid = "p1", .name = "p", .creator = "61003"}));
  ASSERT_TRUE(server.PutGroupFile("p1", "/pics/wide.BMP", "61003", BitmapPicture(400, 100)));
  ASSERT_TRUE(server.PutGroupFile("p1", "/pics/notes.txt", "61003", "words"));
  ASSERT_TRUE(server.SetGroupLogo("p1", BitmapPicture(100, 300)));

  // With "thumb" and a size, picture files carry their thumbnail's address; others none.
  const ApiResult listed = client.Call("GroupFile.getNodeList", {{"gid", "p1"}, {"path", "/pics"}, {"thumb", "1"},
                                                                 {"size", "128_128"}});
  ASSERT_EQ(listed.Errno(), "0");
  const std::string thumb = XmlAttr(listed.body, "file_info", "thumb");
  EXPECT_EQ(XmlAttr(listed.body, "file_info", "fname"), "/pics/notes.txt");  // files in name order
  EXPECT_TRUE(thumb.empty());
  const size_t second = listed.body.find("wide.BMP");
  ASSERT_NE(second, std::string::npos);
  const std::string wideThumb = XmlAttr(listed.body.substr(listed.body.rfind("<file_info", second)), "file_info", "thumb");
  ASSERT_EQ(wideThumb.rfind("http://", 0), 0u) << listed.body;
  EXPECT_EQ(XmlAttr(client.Call("GroupFile.getNodeList", {{"gid", "p1"}, {"path", "/pics"}}).body, "file_info", "thumb"),
            "");

  // The addresses give the pictures scaled to fit; an address the service did not sign gives nothing.
  auto get = [&](const std::string& address) {
    const std::string path = address.substr(address.find('/', 7));
    httplib::Client http(server.baseUrl());
    return http.Get(path);
  };
  auto picture = get(wideThumb);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(JpegSize(picture->body), (std::pair<int, int>{128, 32}));
  const std::string logo = XmlAttr(client.Call("GroupInfo.getUserGroupList").body, "grouplist", "logo");
  ASSERT_FALSE(logo.empty());
  auto logoPicture = get(logo);
  ASSERT_TRUE(logoPicture);
  EXPECT_EQ(JpegSize(logoPicture->body), (std::pair<int, int>{85, 256}));
  const size_t size = wideThumb.find("size=128_128");
  ASSERT_NE(size, std::string::npos);
  auto resized = get(std::string(wideThumb).replace(size, 12, "size=999_999"));
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->status, 404);
}
