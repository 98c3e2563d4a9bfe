// The group families of the stand-in spoken to directly: the cluster rule on the Host header,
// membership and roles.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api_client.h"
#include "group_registry.h"
#include "store_checks.h"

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

// Moving files through a group's space is for its members alone, on its cluster's host: a
// stranger can neither place a file there nor fetch one, and an unknown group gets no space
// made for it. What a member places is listed as theirs and counts as unseen for the others.
// A listing of a missing folder is refused as a missing source.
TEST(GroupFamilies, OnlyMembersMoveFilesThroughAGroupAndAnUploadIsTheUploaders) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient me(server), creator(server);
  ASSERT_TRUE(me.Login(server.CreateAccount("61011")));
  ASSERT_TRUE(creator.Login(server.CreateAccount("61012")));
  ASSERT_TRUE(server.CreateGroup({.gid = "s0", .name = "s", .creator = "61012", .code = "c"}));
  ASSERT_TRUE(server.CreateGroup({.gid = "s7", .name = "s", .creator = "61011", .cid = 7}));
  ASSERT_TRUE(server.PutGroupFile("s0", "/theirs.txt", "61012", "hello"));  // the service holds "hello"
  const std::string theirs = XmlAttr(creator.Call("GroupFile.getNodeList", {{"gid", "s0"}, {"path", "/"}}).body,
                                     "file_info", "nid");
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(creator.Call("GroupFile.clearFileUpdateCount", {{"gids", "s0"}}).Errno(), "0");

  const std::string hash = ContentHash("hello");
  auto upload = [&](ApiClient& c, const std::string& gid, const std::string& path) {
    return c.Call("GroupSync.getAddr", {{"gid", gid},
                                        {"fpath", path},
                                        {"fsize", "5"},
                                        {"fhash", hash},
                                        {"fctime", "1600000000"},
                                        {"fmtime", "1600000001"},
                                        {"fattr", "32"},
                                        {"fsum", FileSum(c.qid, hash, path, "5", server.signSecret())}});
  };
  const struct {
    const char* gid;
    const char* host;
    const char* errnoText;
  } refused[] = {{"s0", "", "10228"}, {"zz", "", "10202"}, {"s7", "grp3.test", "10210"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.gid);
    me.extraHeaders.clear();
    if (*c.host != '\0') me.extraHeaders = {{"Host", c.host}};
    EXPECT_EQ(upload(me, c.gid, "/up.txt").Errno(), c.errnoText);
    EXPECT_EQ(me.Call("GroupSync.addFile", {{"gid", c.gid}, {"tk", "x"}}).Errno(), c.errnoText);
    EXPECT_EQ(me.Call("GroupSync.getDownloadInfo", {{"gid", c.gid}, {"fpaths", "/theirs.txt"}}).Errno(), c.errnoText);
    EXPECT_EQ(me.Call("GroupSync.getVideoDownLoadUrl", {{"gid", c.gid}, {"nid", theirs}}).Errno(), c.errnoText);
  }
  me.extraHeaders.clear();
  EXPECT_EQ(creator.Call("GroupFile.getNodeList", {{"gid", "s0"}, {"path", "/"}}).body.find("up.txt"), std::string::npos);

  // A member: the file is placed at once (the content is held), listed under the uploader.
  ASSERT_EQ(me.Call("GroupInfo.applyJoin", {{"gid", "s0"}, {"code", "c"}}).Errno(), "0");
  const ApiResult placed = upload(me, "s0", "/up.txt");
  ASSERT_EQ(placed.Errno(), "0") << placed.body;
  EXPECT_EQ(placed.Attr("autoCommit"), "1");
  const std::string listed = creator.Call("GroupFile.getNodeList", {{"gid", "s0"}, {"path", "/"}}).body;
  const size_t at = listed.find("/up.txt");
  ASSERT_NE(at, std::string::npos) << listed;
  const std::string entry = listed.substr(listed.rfind("<file_info", at));
  EXPECT_EQ(XmlAttr(entry, "file_info", "qid"), "61011");
  EXPECT_EQ(XmlAttr(entry, "file_info", "uname"), "61011");
  EXPECT_EQ(XmlAttr(creator.Call("GroupFile.getFileUpdateCount", {{"gids", "s0"}}).body, "update_file_num", "num"), "1");
  EXPECT_EQ(XmlAttr(me.Call("GroupFile.getFileUpdateCount", {{"gids", "s0"}}).body, "update_file_num", "num"), "0");
  EXPECT_EQ(me.Call("GroupSync.getDownloadInfo", {{"gid", "s0"}, {"fpaths", "/theirs.txt"}}).Errno(), "0");
  // A listing of a folder that is not there (or of a file) is refused as a missing source.
  for (const char* path : {"/nowhere", "/nowhere/deeper", "/theirs.txt"})
    EXPECT_EQ(me.Call("GroupFile.getNodeList", {{"gid", "s0"}, {"path", path}}).Errno(), "10108") << path;
}

// Members that make, rename and recycle the same few folders and files of a group at once, and
// copy a file of their own into it, leave its space whole: no two items of one name in a
// folder, none in a folder recycled meanwhile.
TEST(GroupFamilies, MembersChangingTheSameNamesAtOnceLeaveTheSpaceWhole) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  const auto account = server.CreateAccount("61101");
  ASSERT_TRUE(server.CreateGroup({.gid = "w0", .name = "w", .creator = "61101"}));
  ASSERT_TRUE(server.PutGroupFile("w0", "/a.txt", "61101", "seed"));  // the service holds "seed"
  ApiClient mineClient(server);
  ASSERT_TRUE(mineClient.Login(account));
  ASSERT_TRUE(mineClient.StoreKnownContent("/mine.txt", "seed"));
  const std::string mine = mineClient.Call("File.getNodeByName", {{"name", "/mine.txt"}}).Attr("nid");
  ASSERT_FALSE(mine.empty());
  const std::vector<std::string> names{"/a.txt", "/b.txt", "/d/a.txt"};
  const int failed = RequestsAtOnce(server, account, 4, 150, [&](ApiClient& me, int c, int i) -> std::optional<ApiResult> {
    const std::string& name = names[(i + c) % names.size()];
    const std::string& other = names[(i + c + 1) % names.size()];
    switch ((i * 7 + c) % 5) {
      case 0: return me.Call("GroupFile.createDir", {{"gid", "w0"}, {"dname", "/d/e"}});
      case 1: return me.Call("GroupFile.rename", {{"gid", "w0"}, {"src_name", name}, {"new_name", other}});
      case 2: return me.PostForm("GroupFile.recycle", {{"gid", "w0"}}, "fpaths=" + UrlEncodeValue(UrlEncodeValue("/d/")));
      case 3:
        return me.PostForm("GroupFile.dumpFileFromPanToGroup", {{"gid", "w0"}, {"destpath", "/d"}},
                           "pan_nids=" + UrlEncodeValue(UrlEncodeValue(mine + "-1")));
      default: return me.Call("GroupFile.createDir", {{"gid", "w0"}, {"dname", "/d"}});
    }
  });
  EXPECT_EQ(failed, 0);
  ExpectStoreWhole(server.dataDir());
}
