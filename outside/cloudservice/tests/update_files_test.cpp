// "/Vexacloud/<name>": published files served whole, unknown and taken-away names 404,
// names that are not plain refused, and the family's faults.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cloud_server_fixture.h"
#include "update_files.h"

namespace cloudservice::testing {
namespace {

TEST(UpdateFiles, OnlyPlainNamesArePublished) {
  UpdateFiles files;
  // Covers the empty name, both dot names, either kind of slash and an absolute path; the streamed
  // name tells which one failed.
  for (const char* name : {"", ".", "..", "a/b", "..\\x", "/etc"}) EXPECT_FALSE(files.Put(name, "x")) << name;
  EXPECT_TRUE(files.Put("skydesk_manual.ini", "[manual]"));
  EXPECT_EQ(files.Get("skydesk_manual.ini").value_or(""), "[manual]");
  // Taking a name away must empty its lookup, not leave an empty file behind.
  files.Remove("skydesk_manual.ini");
  EXPECT_FALSE(files.Get("skydesk_manual.ini"));
}

TEST(UpdateFiles, TheServerServesPublishedFilesAndAppliesTheFamilysFaults) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  // An even size, so the half checked after the truncate fault is exactly 150000 bytes.
  const std::string package(300000, '\x7f');
  ASSERT_TRUE(server.PublishUpdateFile("skydesk_manual.cab", package));
  EXPECT_FALSE(server.PublishUpdateFile("../escape", "x"));
  httplib::Client client(server.baseUrl());
  auto res = client.Get("/Vexacloud/skydesk_manual.cab");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, package);
  res = client.Get("/Vexacloud/other.ini");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);

  // Each fault is set with a count of 1 and met by the one request that follows, so the three do
  // not overlap.
  ASSERT_TRUE(server.SetFault({.method = "update/skydesk_manual.cab", .count = 1, .httpStatus = 503}));
  res = client.Get("/Vexacloud/skydesk_manual.cab");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  ASSERT_TRUE(server.SetFault({.method = "update/skydesk_manual.cab", .count = 1, .drop = true}));
  // A dropped answer leaves the client with no result at all, so there is no status to compare.
  EXPECT_FALSE(client.Get("/Vexacloud/skydesk_manual.cab"));
  ASSERT_TRUE(server.SetFault({.method = "update/skydesk_manual.cab", .count = 1, .truncate = true}));
  res = client.Get("/Vexacloud/skydesk_manual.cab");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body.size(), package.size() / 2);

  ASSERT_TRUE(server.RemoveUpdateFile("skydesk_manual.cab"));
  res = client.Get("/Vexacloud/skydesk_manual.cab");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  // Every request is listed in its order, the unknown, faulted and dropped ones too.
  EXPECT_EQ(server.UpdateRequests(),
            (std::vector<std::string>{"skydesk_manual.cab", "other.ini", "skydesk_manual.cab", "skydesk_manual.cab",
                                      "skydesk_manual.cab", "skydesk_manual.cab"}));
}

TEST(UpdateFiles, ARequestIsListedWhileItsDelayedAnswerIsStillToCome) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(server.PublishUpdateFile("slow.ini", "[x]"));
  // The 5000 ms delay outlasts the 4 s polling limit below, so a name found by then was listed
  // before the answer was due.
  ASSERT_TRUE(server.SetFault({.method = "update/slow.ini", .delayMs = 5000}));
  // Publishing and setting a fault add nothing to the list, so a later entry comes from the asker.
  EXPECT_TRUE(server.UpdateRequests().empty());
  std::atomic<bool> answered{false};
  // Get blocks until the delayed answer, hence its own thread; it borrows server and answered by
  // reference.
  std::thread asker([&] {
    httplib::Client client(server.baseUrl());
    client.Get("/Vexacloud/slow.ini");
    answered = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  std::vector<std::string> asked;
  while (asked.empty() && std::chrono::steady_clock::now() < until) asked = server.UpdateRequests();
  // If the limit passes first, asked is still empty and this fails.
  EXPECT_EQ(asked, std::vector<std::string>{"slow.ini"});
  EXPECT_FALSE(answered.load()) << "listed before its answer went out";
  // The checks after the thread starts are EXPECT, not ASSERT, so a failure still reaches this
  // join; destroying a joinable thread would end the program.
  asker.join();
}

}  // namespace
}  // namespace cloudservice::testing
