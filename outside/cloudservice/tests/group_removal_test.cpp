// A member's group writes against the member's removal: a write the service let past its first
// check and then held while the member was removed (kicked, quitting, the group disbanded, the
// right taken) must be refused when it goes on and leave nothing in the store; and a member
// kicked while writing keeps exactly the writes that were accepted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api_client.h"
#include "store_checks.h"

using namespace cloudservice::testing;

namespace {

// Live items of that name in the whole store (every name the tests write is their own).
int64_t LiveItems(const CloudServer& server, const std::string& name) {
  return StoreCount(server.dataDir(), ("SELECT COUNT(*) FROM nodes WHERE status=0 AND name='" + name + "'").c_str());
}

ApiResult PlaceKnownContent(ApiClient& c, CloudServer& server, const std::string& gid, const std::string& path,
                            const std::string& content) {
  const std::string hash = ContentHash(content), size = std::to_string(content.size());
  return c.Call("GroupSync.getAddr", {{"gid", gid},
                                      {"fpath", path},
                                      {"fsize", size},
                                      {"fhash", hash},
                                      {"fctime", "1600000000"},
                                      {"fmtime", "1600000001"},
                                      {"fattr", "32"},
                                      {"fsum", FileSum(c.qid, hash, path, size, server.signSecret())}});
}

ApiResult PostList(ApiClient& c, const std::string& method, Pairs cookie, const std::string& field,
                   const std::string& list) {
  return c.PostForm(method, std::move(cookie), field + "=" + UrlEncodeValue(UrlEncodeValue(list)));
}

}  // namespace

TEST(GroupWritesAndRemovals, AWriteHeldAcrossTheWritersRemovalIsRefusedAndChangesNothing) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient creator(server), member(server), memberAgain(server), other(server);
  ASSERT_TRUE(creator.Login(server.CreateAccount("62000")));
  const auto memberAccount = server.CreateAccount("62001");
  ASSERT_TRUE(member.Login(memberAccount));
  ASSERT_TRUE(memberAgain.Login(memberAccount));
  ASSERT_TRUE(other.Login(server.CreateAccount("62002")));
  ASSERT_TRUE(server.CreateGroup({.gid = "seed", .name = "seed", .creator = "62000"}));
  ASSERT_TRUE(server.PutGroupFile("seed", "/seed.txt", "62000", "seed"));  // the service holds "seed"
  ASSERT_TRUE(member.StoreKnownContent("/mine.txt", "seed"));
  const std::string mine = member.Call("File.getNodeByName", {{"name", "/mine.txt"}}).Attr("nid");
  ASSERT_FALSE(mine.empty());

  using Write = std::function<ApiResult(const std::string& gid, const std::string& n)>;
  // What the write would have left: true while none of it is there.
  using Untouched = std::function<bool(const std::string& gid, const std::string& n)>;
  auto absent = [&](const char* prefix, const char* suffix) -> Untouched {
    return [&server, prefix, suffix](const std::string&, const std::string& n) {
      return LiveItems(server, prefix + n + suffix) == 0;
    };
  };
  // The group's "/m<n>.txt" (the member's) is the only item of its name.
  const Untouched ownFileAlone = [&](const std::string&, const std::string& n) {
    return LiveItems(server, "m" + n + ".txt") == 1;
  };
  const Write makeDir = [&](const std::string& gid, const std::string& n) {
    return member.Call("GroupFile.createDir", {{"gid", gid}, {"dname", "/after" + n}});
  };
  const struct Case {
    const char* method;
    const char* removal;  // kick, quit, disband or demote (to a plain member)
    const char* refused;  // the held write's errno
    Write write;
    Untouched untouched;
  } cases[] = {
      {"GroupFile.createDir", "kick", "10228", makeDir, absent("after", "")},
      {"GroupFile.createDir", "quit", "10228", makeDir, absent("after", "")},
      {"GroupFile.createDir", "disband", "10202", makeDir, absent("after", "")},
      {"GroupFile.createDir", "demote", "10122", makeDir, absent("after", "")},
      {"GroupFile.rename", "kick", "10228",
       [&](const std::string& gid, const std::string& n) {
         return member.Call("GroupFile.rename",
                            {{"gid", gid}, {"src_name", "/m" + n + ".txt"}, {"new_name", "/renamed" + n + ".txt"}});
       },
       absent("renamed", ".txt")},
      // A manager may rename the creator's file; a plain member may not.
      {"GroupFile.rename", "demote", "10122",
       [&](const std::string& gid, const std::string& n) {
         return member.Call("GroupFile.rename",
                            {{"gid", gid}, {"src_name", "/c" + n + ".txt"}, {"new_name", "/renamed" + n + ".txt"}});
       },
       absent("renamed", ".txt")},
      {"GroupFile.recycle", "kick", "10228",
       [&](const std::string& gid, const std::string& n) {
         return PostList(member, "GroupFile.recycle", {{"gid", gid}}, "fpaths", "/m" + n + ".txt");
       },
       ownFileAlone},
      {"GroupFile.dumpFileFromGroupToPan", "kick", "10228",
       [&](const std::string& gid, const std::string& n) {
         const std::string nid =
             member.Call("GroupSync.getDownloadInfo", {{"gid", gid}, {"fpaths", "/m" + n + ".txt"}}).Attr("nid", "file_info");
         return PostList(member, "GroupFile.dumpFileFromGroupToPan", {{"gid", gid}, {"destpath", "/"}}, "group_nids", nid);
       },
       ownFileAlone},
      {"GroupFile.dumpFileFromPanToGroup", "kick", "10228",
       [&](const std::string& gid, const std::string&) {
         return PostList(member, "GroupFile.dumpFileFromPanToGroup", {{"gid", gid}, {"destpath", "/"}}, "pan_nids",
                         mine + "-1");
       },
       [&](const std::string&, const std::string&) { return LiveItems(server, "mine.txt") == 1; }},
      {"GroupSync.getAddr", "kick", "10228",
       [&](const std::string& gid, const std::string& n) {
         return PlaceKnownContent(member, server, gid, "/up" + n + ".txt", "seed");
       },
       absent("up", ".txt")},
      // The ticket is issued while the content is still unknown; once the service holds it
      // (another group's file), the add places the file.
      {"GroupSync.addFile", "kick", "10228",
       [&](const std::string& gid, const std::string& n) {
         const ApiResult addr = PlaceKnownContent(member, server, gid, "/add" + n + ".txt", "fresh" + n);
         EXPECT_EQ(addr.Attr("autoCommit"), "0") << addr.body;
         EXPECT_TRUE(server.PutGroupFile("seed", "/fresh" + n, "62000", "fresh" + n));
         return member.Call("GroupSync.addFile", {{"gid", gid}, {"tk", addr.Attr("tk")}});
       },
       absent("add", ".txt")},
      // A manager demoted meanwhile removes nobody.
      {"GroupInfo.kickMember", "demote", "10217",
       [&](const std::string& gid, const std::string&) {
         return member.Call("GroupInfo.kickMember", {{"gid", gid}, {"mqid", "62002"}, {"option", "clean"}});
       },
       [&](const std::string& gid, const std::string& n) {
         return other.Call("GroupFile.getNodeList", {{"gid", gid}, {"path", "/"}}).Errno() == "0" &&
                LiveItems(server, "o" + n + ".txt") == 1;
       }},
      // A refused sign-in is not counted: once a member again, the member signs in today.
      {"Group.signIn", "kick", "10228",
       [&](const std::string& gid, const std::string&) { return member.Call("Group.signIn", {{"gid", gid}}); },
       [&](const std::string& gid, const std::string&) {
         return server.AddGroupMember(gid, "62001", 5) && member.Call("Group.signIn", {{"gid", gid}}).Errno() == "0";
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string n = std::to_string(index++), gid = "r" + n;
    SCOPED_TRACE(std::string(c.method) + " held across " + c.removal);
    ASSERT_TRUE(server.CreateGroup({.gid = gid, .name = gid, .creator = "62000"}));
    ASSERT_TRUE(server.AddGroupMember(gid, "62001", 10));
    ASSERT_TRUE(server.AddGroupMember(gid, "62002", 5));
    ASSERT_TRUE(server.PutGroupFile(gid, "/m" + n + ".txt", "62001", "seed"));
    ASSERT_TRUE(server.PutGroupFile(gid, "/c" + n + ".txt", "62000", "seed"));
    ASSERT_TRUE(server.PutGroupFile(gid, "/o" + n + ".txt", "62002", "seed"));

    ASSERT_TRUE(server.HoldAt(c.method));
    auto held = std::async(std::launch::async, [&] { return c.write(gid, n); });
    ASSERT_TRUE(server.WaitHeld(c.method)) << "the write never came to its hold";
    const std::string removal = c.removal;
    if (removal == "kick") {
      EXPECT_EQ(creator.Call("GroupInfo.kickMember", {{"gid", gid}, {"mqid", "62001"}, {"option", ""}}).Errno(), "0");
    } else if (removal == "quit") {
      EXPECT_EQ(memberAgain.Call("GroupInfo.memberQuit", {{"gid", gid}}).Errno(), "0");
    } else if (removal == "disband") {
      EXPECT_EQ(creator.Call("GroupInfo.disbanded", {{"gid", gid}}).Errno(), "0");
    } else {
      EXPECT_TRUE(server.AddGroupMember(gid, "62001", 5));
    }
    ASSERT_TRUE(server.ReleaseHold(c.method));
    const ApiResult answer = held.get();
    EXPECT_EQ(answer.Errno(), c.refused) << answer.body;
    EXPECT_TRUE(c.untouched(gid, n)) << "the refused write left something";
  }
  ExpectStoreWhole(server.dataDir());
}

// The member keeps writing from three clients (folders and instant uploads) while the creator
// kicks the member; one write is held past the kick. After it: the held write and every write
// started after the kick's answer are refused, every accepted write is in the store and no
// refused one.
TEST(GroupWritesAndRemovals, AMemberKickedWhileWritingKeepsExactlyTheAcceptedWrites) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient creator(server), held(server);
  ASSERT_TRUE(creator.Login(server.CreateAccount("62100")));
  const auto memberAccount = server.CreateAccount("62101");
  ASSERT_TRUE(held.Login(memberAccount));
  ASSERT_TRUE(server.CreateGroup({.gid = "q0", .name = "q", .creator = "62100"}));
  ASSERT_TRUE(server.AddGroupMember("q0", "62101", 10));
  ASSERT_TRUE(server.PutGroupFile("q0", "/seed.txt", "62100", "seed"));  // the service holds "seed"

  ASSERT_TRUE(server.HoldAt("GroupFile.createDir"));
  auto heldWrite = std::async(std::launch::async, [&] {
    return held.Call("GroupFile.createDir", {{"gid", "q0"}, {"dname", "/held"}});
  });
  ASSERT_TRUE(server.WaitHeld("GroupFile.createDir"));

  struct Written {
    std::string name;
    bool afterKick = false;
    std::string errnoText;
  };
  constexpr int kWriters = 3, kRoundsAfterKick = 5, kAcceptedBeforeKick = 10;
  std::mutex mutex;
  std::condition_variable changed;
  int accepted = 0;
  std::atomic<bool> kicked{false};
  std::vector<std::vector<Written>> written(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      ApiClient me(server);
      if (!me.Login(memberAccount)) {
        written[w].push_back({"login", false, "failed"});
        return;
      }
      for (int i = 0, after = 0; after < kRoundsAfterKick; ++i) {
        Written entry;
        entry.afterKick = kicked.load();
        if (entry.afterKick) ++after;
        const std::string n = std::to_string(w) + "-" + std::to_string(i);
        ApiResult r;
        if (i % 2 == 0) {
          entry.name = "w" + n;
          r = me.Call("GroupFile.createDir", {{"gid", "q0"}, {"dname", "/" + entry.name}});
        } else {
          entry.name = "u" + n + ".txt";
          r = PlaceKnownContent(me, server, "q0", "/" + entry.name, "seed");
        }
        entry.errnoText = r.Errno();
        written[w].push_back(entry);
        std::lock_guard<std::mutex> hold(mutex);
        if (entry.errnoText == "0") ++accepted;
        changed.notify_all();
      }
    });
  }
  {
    // Bounded, so that a service refusing the member's writes fails here instead of hanging;
    // the kick below then lets the writers end.
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return accepted >= kAcceptedBeforeKick; }))
        << "the member's writes were not accepted before the kick";
  }
  EXPECT_EQ(creator.Call("GroupInfo.kickMember", {{"gid", "q0"}, {"mqid", "62101"}, {"option", ""}}).Errno(), "0");
  kicked = true;
  ASSERT_TRUE(server.ReleaseHold("GroupFile.createDir"));
  for (auto& t : writers) t.join();

  EXPECT_EQ(heldWrite.get().Errno(), "10228");
  EXPECT_EQ(LiveItems(server, "held"), 0);
  int refused = 0;
  for (const auto& list : written) {
    for (const Written& entry : list) {
      SCOPED_TRACE(entry.name);
      ASSERT_TRUE(entry.errnoText == "0" || entry.errnoText == "10228") << entry.errnoText;
      if (entry.afterKick) {
        EXPECT_EQ(entry.errnoText, "10228");
      }
      refused += entry.errnoText == "10228" ? 1 : 0;
      EXPECT_EQ(LiveItems(server, entry.name), entry.errnoText == "0" ? 1 : 0);
    }
  }
  EXPECT_GE(accepted, kAcceptedBeforeKick);
  EXPECT_GE(refused, kWriters * kRoundsAfterKick);
  ExpectStoreWhole(server.dataDir());
}
