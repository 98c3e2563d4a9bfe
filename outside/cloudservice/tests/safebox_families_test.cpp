// The safe box's password check and file commands spoken to directly: keys from Set-Cookie,
// the wrong-try answers, 1002 without a live key, and moves into and out of the safe box.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "api_client.h"
#include "store_checks.h"
#include "wire.h"

using namespace cloudservice;
using namespace cloudservice::testing;

namespace {

// The value of "safe_key=" in the reply's Set-Cookie header.
std::string SafeKeyOf(const ApiResult& r) {
  auto it = r.headers.find("Set-Cookie");
  if (it == r.headers.end()) return {};
  const std::string& text = it->second;
  const size_t at = text.find("safe_key=");
  if (at == std::string::npos) return {};
  return text.substr(at + 9, text.find(';', at) - at - 9);
}

ApiResult PostPaths(ApiClient& client, const std::string& method, const Pairs& cookie, const std::string& paths) {
  return client.PostForm(method, cookie, "paths=" + UrlEncodeValue(UrlEncodeValue(paths)));
}

}  // namespace

TEST(SafeBoxFamilies, ThePasswordGivesAKeyAndWrongOnesAreCountedUntilTheBoxIsBlocked) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(server.CreateAccount("62001")));
  EXPECT_EQ(client.Call("Authority.checkSafeBoxOpen").Errno(), "31203");
  EXPECT_EQ(client.Call("Authority.checkPass", {{"pass", Md5Hex("pw")}}).Errno(), "31203");
  ASSERT_TRUE(server.EnableSafeBox("62001", "pw", 120));
  EXPECT_EQ(client.Call("Authority.checkSafeBoxOpen").Errno(), "0");

  const ApiResult accepted = client.Call("Authority.checkPass", {{"pass", Md5Hex("pw")}});
  EXPECT_EQ(accepted.Errno(), "0");
  EXPECT_EQ(accepted.Attr("expire"), "120");
  const std::string key = SafeKeyOf(accepted);
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(client.Call("SFile.getNodeListByNid", {{"safe_key", key}, {"nid", "0"}}).Errno(), "0");
  EXPECT_EQ(client.Call("SFile.getNodeListByNid", {{"safe_key", "x" + key}, {"nid", "0"}}).Errno(), "1002");
  EXPECT_EQ(client.Call("SFile.getNodeListByNid", {{"nid", "0"}}).Errno(), "1002");
  // The key is the one of skyapi's safe-box family as well.
  EXPECT_EQ(client.Call("SSync.getNodeList", {{"safe_key", key}}).Errno(), "0");

  const char* answers[] = {"31305", "31305", "31306", "31307", "31304", "31304"};
  for (const char* expected : answers) EXPECT_EQ(client.Call("Authority.checkPass", {{"pass", Md5Hex("no")}}).Errno(), expected);
  // Blocked: even the right password is refused until the box is enabled again.
  EXPECT_EQ(client.Call("Authority.checkPass", {{"pass", Md5Hex("pw")}}).Errno(), "31304");
  ASSERT_TRUE(server.EnableSafeBox("62001", "pw", 120));
  EXPECT_EQ(client.Call("Authority.checkPass", {{"pass", Md5Hex("pw")}}).Errno(), "0");

  // Keys the admin ends answer 1002; saveSafeKey of a live key hands it back.
  EXPECT_EQ(SafeKeyOf(client.Call("SFile.saveSafeKey", {{"safe_key", key}})), key);
  ASSERT_TRUE(server.ExpireSafeKeys("62001"));
  EXPECT_EQ(client.Call("SFile.saveSafeKey", {{"safe_key", key}}).Errno(), "1002");
}

TEST(SafeBoxFamilies, FilesAreMadeListedRenamedMovedRecycledAndCarriedAcross) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(server.CreateAccount("62002")));
  ASSERT_TRUE(server.EnableSafeBox("62002", "pw"));
  const std::string key = SafeKeyOf(client.Call("Authority.checkPass", {{"pass", Md5Hex("pw")}}));
  ASSERT_FALSE(key.empty());
  auto call = [&](const std::string& method, Pairs pairs) {
    pairs.insert(pairs.begin(), {"safe_key", key});
    return client.Call(method, pairs);
  };
  const std::string a = call("SFile.createDir", {{"fname", "/a"}}).Attr("nid");
  const std::string b = call("SFile.createDir", {{"fname", "/b"}}).Attr("nid");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(call("SFile.createDir", {{"fname", "/a"}}).Errno(), "3005");
  EXPECT_EQ(call("SFile.createDir", {{"fname", "/none/c"}}).Errno(), "3004");
  EXPECT_EQ(call("SFile.createDir", {{"fname", "/a/.."}}).Errno() != "0", true);

  // Into the safe box from the owner's own space, and back out.
  ASSERT_EQ(client.Call("File.createDir", {{"fname", "/mine/"}}).Errno(), "0");
  // Content the service holds (a group's file) lands in the own space at once.
  ASSERT_TRUE(server.CreateGroup({.gid = "s1", .name = "s", .creator = "62002"}));
  ASSERT_TRUE(server.PutGroupFile("s1", "/x.txt", "62002", "content"));
  ASSERT_TRUE(client.StoreKnownContent("/mine/f.txt", "content"));
  EXPECT_EQ(PostPaths(client, "SFile.transportToSafeBoxP", {{"safe_key", key}, {"new_ppath", "/a/"}}, "/mine/f.txt").Errno(), "0");
  EXPECT_EQ(client.Call("File.getNodeByName", {{"name", "/mine/f.txt"}}).Errno(), "3001");
  const ApiResult listed = call("SFile.getNodeListByNid", {{"nid", a}});
  EXPECT_EQ(XmlAttr(listed.body, "node_list", "name"), "/a/f.txt") << listed.body;
  EXPECT_EQ(XmlAttr(listed.body, "node_list", "type"), "0");
  EXPECT_EQ(XmlAttr(listed.body, "node_list", "count_size"), "7");
  EXPECT_EQ(XmlAttr(listed.body, "node_list", "pid"), a);
  EXPECT_NE(SafeKeyOf(listed), "");
  const std::string f = XmlAttr(listed.body, "node_list", "nid");

  // A rename of letter case only is a rename; a clash is refused.
  EXPECT_EQ(call("SFile.rename", {{"nid", f}, {"new_name", "F.txt"}}).Errno(), "0");
  EXPECT_EQ(call("SFile.rename", {{"nid", b}, {"new_name", "a/"}}).Errno(), "3005");
  EXPECT_EQ(call("SFile.move", {{"nids", a}, {"dst_nid", a}}).Errno(), "1000");
  EXPECT_EQ(call("SFile.move", {{"nids", f}, {"dst_nid", b}}).Errno(), "0");
  EXPECT_EQ(XmlAttr(call("SFile.getNodeListByNid", {{"nid", b}}).body, "node_list", "name"), "/b/F.txt");
  EXPECT_EQ(call("SFile.getNodeListByNid", {{"nid", "0"}, {"nodetype", "dir"}}).body.find("F.txt"), std::string::npos);

  EXPECT_EQ(PostPaths(client, "SFile.transportFromSafeBoxP", {{"safe_key", key}, {"new_ppath", "/mine/"}}, "/b/F.txt").Errno(), "0");
  EXPECT_FALSE(client.Call("File.getNodeByName", {{"name", "/mine/F.txt"}}).Attr("nid").empty());
  EXPECT_EQ(PostPaths(client, "SFile.transportFromSafeBoxP", {{"safe_key", key}, {"new_ppath", "/mine/"}}, "/b/F.txt").Errno(), "3008");
  EXPECT_EQ(call("SFile.recycle", {{"nids", a + "|" + b}}).Errno(), "0");
  EXPECT_EQ(call("SFile.getNodeListByNid", {{"nid", "0"}}).body.find("node_list"), std::string::npos);
  EXPECT_EQ(call("SFile.recycle", {{"nids", a}}).Errno(), "3008");
}

// The same jump posted as a form, as the client's own page makes the browser post it: the
// pairs after "method" in the body. A body that is no form, or too large a one, is not read.
TEST(SafeBoxFamilies, TheSignInJumpPostedAsAFormOpensTheSamePage) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(server.CreateAccount("62101")));
  const std::string method = "method=User.loginJump";
  const auto pairs = [&](const std::string& token) {
    std::string query = ApiQuery("User.loginJump", "62101", server.signSecret());
    if (!token.empty()) query.insert(query.find("&sign="), "&token=" + UrlEncodeValue(token));
    return query.substr(method.size() + 1) + "dest_addr=sfile";
  };
  const std::string form = "application/x-www-form-urlencoded";
  struct Case { std::string body, type; int status; } cases[] = {
      {pairs(client.token), form, 200},
      {pairs(client.token), form + "; charset=UTF-8", 200},
      {pairs(client.token), "text/plain", 403},
      {pairs(client.token) + "&pad=" + std::string(70 * 1024, 'x'), form, 403},
      {pairs(""), form, 403},
      {pairs(client.token + "x"), form, 403},
  };
  for (const Case& c : cases) {
    auto res = client.http().Post("/intf.php?" + method, c.body, c.type);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.type << " " << c.body.size();
    EXPECT_EQ(res->body.find("name=\"ticket\"") != std::string::npos, c.status == 200) << res->body;
  }
}

// The page "启用保险箱" opens: the sign-in jump to "sfile" as the client builds it (its identity
// pairs signed, the login token put before the signature), then the form it shows.
TEST(SafeBoxFamilies, TheSignInJumpOpensAFormThatEnablesTheSafeBox) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient client(server), other(server);
  ASSERT_TRUE(client.Login(server.CreateAccount("62101")));
  ASSERT_TRUE(other.Login(server.CreateAccount("62102")));
  auto jump = [&](const std::string& qid, const std::string& token, const std::string& dest) {
    std::string query = ApiQuery("User.loginJump", qid, server.signSecret());
    query.insert(query.find("&sign="), "&token=" + UrlEncodeValue(token));
    return client.http().Get("/intf.php?" + query + "&dest_addr=" + dest);
  };
  auto enable = [&](const std::string& ticket, const std::string& pass, const std::string& pass2) {
    return client.http().Post("/safebox/enable",
                              "ticket=" + UrlEncodeValue(ticket) + "&pass=" + UrlEncodeValue(pass) +
                                  "&pass2=" + UrlEncodeValue(pass2),
                              "application/x-www-form-urlencoded");
  };
  auto ticketOf = [](const std::string& page) {
    const std::string mark = "name=\"ticket\" value=\"";
    const size_t at = page.find(mark);
    return at == std::string::npos ? std::string() : page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
  };
  EXPECT_EQ(client.Call("Authority.checkSafeBoxOpen").Errno(), "31203");

  // Refused: another account's token, no token, a broken signature; an unknown page.
  struct Refused { std::string qid, token, dest; int status; } refused[] = {
      {"62101", other.token, "sfile", 403},
      {"62101", "", "sfile", 403},
      {"62101", client.token + "x", "sfile", 403},
      {"62101", client.token, "nosuchpage", 404},
  };
  for (const Refused& r : refused) {
    auto res = jump(r.qid, r.token, r.dest);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status) << r.token << " " << r.dest;
    EXPECT_TRUE(ticketOf(res->body).empty());
  }
  std::string tampered = ApiQuery("User.loginJump", "62101", server.signSecret());
  tampered.insert(tampered.find("&sign="), "&token=" + client.token + "&devname=else");
  auto res = client.http().Get("/intf.php?" + tampered + "&dest_addr=sfile");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403) << "a pair after the signed ones is not the signed request";

  res = jump("62101", client.token, "sfile");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
  const std::string ticket = ticketOf(res->body);
  ASSERT_EQ(ticket.size(), 32u) << res->body;

  // The form refuses a mismatch, an empty password and a ticket it did not give; the box stays off.
  for (const auto& [t, pass, pass2, status] : {std::tuple<std::string, std::string, std::string, int>{ticket, "pw-1", "pw-2", 400},
                                               {ticket, "", "", 400},
                                               {"0123456789abcdef0123456789abcdef", "pw-1", "pw-1", 403},
                                               {"", "pw-1", "pw-1", 403}}) {
    res = enable(t, pass, pass2);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << t << " " << pass << " " << pass2;
  }
  EXPECT_EQ(client.Call("Authority.checkSafeBoxOpen").Errno(), "31203");

  res = enable(ticket, "pw-1", "pw-1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("保险箱已开启"), std::string::npos);
  EXPECT_EQ(client.Call("Authority.checkSafeBoxOpen").Errno(), "0");
  EXPECT_EQ(client.Call("Authority.checkPass", {{"pass", Md5Hex("pw-2")}}).Errno(), "31305");
  const ApiResult accepted = client.Call("Authority.checkPass", {{"pass", Md5Hex("pw-1")}});
  EXPECT_EQ(accepted.Errno(), "0");
  EXPECT_EQ(SafeKeyOf(accepted).size(), 32u);
  EXPECT_EQ(other.Call("Authority.checkSafeBoxOpen").Errno(), "31203") << "only the signed account's box";

  // The ticket served once; the page now says the box is on.
  res = enable(ticket, "pw-3", "pw-3");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(client.Call("Authority.checkPass", {{"pass", Md5Hex("pw-1")}}).Errno(), "0");
  res = jump("62101", client.token, "sfile");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("保险箱已开启"), std::string::npos);
  EXPECT_TRUE(ticketOf(res->body).empty());
}

// Clients of one owner that make and recycle the same folders of the safe box at once, and
// move the same files into it and out, leave both spaces whole: no two items of one name in a
// folder, none in a folder recycled meanwhile, and a file moved twice at once is still one file.
TEST(SafeBoxFamilies, ClientsChangingTheSameItemsAtOnceLeaveTheSpacesWhole) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  const auto account = server.CreateAccount("62101");
  ASSERT_TRUE(server.EnableSafeBox("62101", "pw"));
  ASSERT_TRUE(server.CreateGroup({.gid = "v1", .name = "v", .creator = "62101"}));
  ASSERT_TRUE(server.PutGroupFile("v1", "/x.txt", "62101", "content"));  // the service holds "content"
  ApiClient owner(server);
  ASSERT_TRUE(owner.Login(account));
  const std::string key = SafeKeyOf(owner.Call("Authority.checkPass", {{"pass", Md5Hex("pw")}}));
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(owner.StoreKnownContent("/f.txt", "content"));
  ASSERT_TRUE(owner.StoreKnownContent("/g.txt", "content"));
  const auto keyed = [&](Pairs pairs) {
    pairs.insert(pairs.begin(), {"safe_key", key});
    return pairs;
  };
  const int failed = RequestsAtOnce(server, account, 4, 150, [&](ApiClient& me, int c, int i) -> std::optional<ApiResult> {
    switch ((i * 7 + c) % 6) {
      case 0: return me.Call("SFile.createDir", keyed({{"fname", "/d"}}));
      case 1: return me.Call("SFile.createDir", keyed({{"fname", "/d/e"}}));
      case 2: {
        const std::string d =
            XmlAttr(me.Call("SFile.getNodeListByNid", keyed({{"nid", "0"}, {"nodetype", "dir"}})).body, "node_list", "nid");
        if (d.empty()) return std::nullopt;
        return me.Call("SFile.recycle", keyed({{"nids", d}}));
      }
      case 3: return PostPaths(me, "SFile.transportToSafeBoxP", keyed({{"new_ppath", "/"}}), "/f.txt");
      case 4: return PostPaths(me, "SFile.transportFromSafeBoxP", keyed({{"new_ppath", "/"}}), "/f.txt");
      default: return PostPaths(me, "SFile.transportToSafeBoxP", keyed({{"new_ppath", "/d/"}}), "/g.txt");
    }
  }, {"1002"});
  EXPECT_EQ(failed, 0);
  ExpectStoreWhole(server.dataDir());
  EXPECT_EQ(StoreCount(server.dataDir(), "SELECT COUNT(*) FROM nodes WHERE status=0 AND is_dir=0 AND name LIKE 'f%.txt'"), 1)
      << "a file moved into the safe box and out is one file in one place";
}
