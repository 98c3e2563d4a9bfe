// Replies to change requests: what each outcome does to the event, the journal and the
// status cache, the rows below renamed and deleted folders, and the move and copy records
// the client receives. The host is maps; time is the manual clock.
#include "parts/change_replies.h"

#include <gtest/gtest.h>

#include "../../engine/tests/test_support.h"
#include "change_fake_host.h"
#include "win/time.h"

namespace skyapi {
namespace {

using testing::FakeChangeHost;

class ChangeRepliesTest : public ::testing::Test {
 protected:
  win::ManualClock clock{100000};
  testing::LogCapture log;
  FakeChangeHost host;
  EventQueue queue{host};
  ChangeReplies replies{queue, host};

  // A running event of the kind, its request's task id is the returned number.
  SyncEvent& Running(uint32_t kind, uint32_t exec, const std::wstring& serverPath, bool folder = false) {
    SyncEvent e;
    e.kind = kind;
    e.execType = exec;
    e.item.serverPath = serverPath;
    e.item.name = serverPath.substr(serverPath.rfind(L'\\') + 1);
    e.item.isFolder = folder ? 1 : 0;
    e.localPath = queue.LocalPathOf(serverPath);
    e.taskId = ++lastTask;
    queue.Events().push_back(e);
    return queue.Events().back();
  }
  ChangeReply Reply(int command, uint32_t task, int result = 0, int code = 0) {
    ChangeReply r;
    r.command = command;
    r.taskId = task;
    r.result = result;
    r.errorCode = code;
    return r;
  }
  std::wstring L(const std::wstring& serverPath) { return queue.LocalPathOf(serverPath); }
  uint32_t lastTask = 40;
};

constexpr int kLogic = 10;

TEST_F(ChangeRepliesTest, ServiceErrorsOfEachRequestEitherCountAsDoneOrShowTheError) {
  struct Case {
    int command;
    uint32_t exec;
    int code;
    bool success;
  };
  const Case cases[] = {
      {ChangeReplies::kCmdDelete, kExecDelete, 3001, true},  {ChangeReplies::kCmdDelete, kExecDelete, 3007, true},
      {ChangeReplies::kCmdDelete, kExecDelete, 3008, true},  {ChangeReplies::kCmdDelete, kExecDelete, 3004, false},
      {ChangeReplies::kCmdCreateDir, kExecCreateDir, 3005, true},
      {ChangeReplies::kCmdCreateDir, kExecCreateDir, 3004, false},
      {ChangeReplies::kCmdCreateDir, kExecCreateDir, 3021, false},
      {ChangeReplies::kCmdCreateDir, kExecCreateDir, 2007, false},
      {ChangeReplies::kCmdRename, kExecRename, 3005, false}, {ChangeReplies::kCmdRename, kExecRename, 3027, false},
      {ChangeReplies::kCmdMove, kExecRename, 3001, false},   {ChangeReplies::kCmdMove, kExecRename, 3021, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << "/" << c.code);
    host = FakeChangeHost{};
    queue.Events().clear();
    const std::wstring path = L"\\D\\item";
    host.journal[path].serverPath = path;
    SyncEvent& e = Running(c.exec == kExecCreateDir ? kChangeMod : c.exec == kExecDelete ? kChangeDelete : kChangeRename,
                           c.exec, path, c.exec == kExecCreateDir);
    e.oldServerPath = L"\\D\\old";
    replies.Handle(Reply(c.command, e.taskId, kLogic, c.code));
    // Either way the event has ended: a refused change is not sent again.
    EXPECT_TRUE(queue.Events().empty());
    EXPECT_EQ(host.wakes, 1);
    EXPECT_EQ(host.serverChanges, 0u);  // tolerated codes do not count as changes
    if (c.success) {
      EXPECT_TRUE(host.errors.empty());
      EXPECT_EQ(host.cacheErrors.count(L(path)), 0u);
    } else {
      EXPECT_EQ(host.errorCodes, (std::vector<std::pair<int, int>>{{kLogic, c.code}}));
      EXPECT_EQ(host.cache[L(path)].second, kReplyError);
      EXPECT_EQ(host.cacheErrors[L(path)], std::make_pair(kLogic, c.code));
    }
  }
  EXPECT_TRUE(log.Has(L"[resp] error(2007), type:1(mod) \\D\\item"));
}

TEST_F(ChangeRepliesTest, RequestLostOnTheWayIsSentAgainAfterTheRetryDelay) {
  SyncEvent& e = Running(kChangeDelete, kExecDelete, L"\\x.txt");
  ChangeReply r = Reply(ChangeReplies::kCmdDelete, e.taskId, 20, 0);
  r.transient = true;
  replies.Handle(r);
  ASSERT_EQ(queue.Events().size(), 1u);
  EXPECT_FALSE(queue.Events().front().Running());
  EXPECT_EQ(queue.Events().front().tick, GetTickCount() + TodoDriver::kRetryMs);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(ChangeRepliesTest, CreatedFolderTakesTheReturnedVersionOrOneAndFindsFilesPutInMeanwhile) {
  host.files[L(L"\\New\\a.txt")] = {};
  host.files[L(L"\\New\\known.txt")] = {};
  host.files[L(L"\\New\\queued.txt")] = {};
  host.journal[L"\\New\\known.txt"] = {};
  SyncEvent queued;
  queued.kind = kChangeMod;
  queued.item.serverPath = L"\\New\\queued.txt";
  SyncEvent& made = Running(kChangeMod, kExecCreateDir, L"\\New", true);
  queue.Events().push_back(queued);
  ChangeReply r = Reply(ChangeReplies::kCmdCreateDir, made.taskId);
  r.hasVersion = true;
  r.version = 77;
  replies.Handle(r);
  EXPECT_EQ(host.journal[L"\\New"].ver, 77u);
  EXPECT_EQ(host.cache[L(L"\\New")].second, kReplySynced);
  EXPECT_EQ(host.serverChanges, 1u);
  EXPECT_EQ(host.pushed, (std::vector<std::wstring>{L(L"\\New\\a.txt")}));
  EXPECT_EQ(queue.Events().size(), 1u);

  // Already on the service: synced with version 1, not counted.
  SyncEvent& again = Running(kChangeMod, kExecCreateDir, L"\\Old", true);
  replies.Handle(Reply(ChangeReplies::kCmdCreateDir, again.taskId, kLogic, 3005));
  EXPECT_EQ(host.journal[L"\\Old"].ver, 1u);
  EXPECT_EQ(host.cache[L(L"\\Old")].second, kReplySynced);
  EXPECT_EQ(host.serverChanges, 1u);
}

TEST_F(ChangeRepliesTest, RenamedFolderTakesItsJournalRowsAlongAndQueuesUnknownFiles) {
  for (const wchar_t* p : {L"\\A\\1.txt", L"\\A\\S", L"\\A\\S\\2.txt"}) host.journal[p].serverPath = p;
  host.journal[L"\\A"] = {L"\\A", 0, 0, 0, 0, 3};
  host.journal[L"\\AB\\x.txt"].serverPath = L"\\AB\\x.txt";  // a sibling that only shares the prefix
  host.shared[L(L"\\A")] = 1;
  host.cache[L(L"\\A")] = {CloudNode{}, kReplySynced};
  host.files[L(L"\\B")] = {0, 0, 0, 0x10, true};
  for (const wchar_t* p : {L"\\B\\1.txt", L"\\B\\S\\2.txt", L"\\B\\new.txt"}) host.files[L(p)] = {};
  SyncEvent& e = Running(kChangeRename, kExecRename, L"\\B", true);
  e.oldServerPath = L"\\A";
  e.item.ver = 3;
  replies.Handle(Reply(ChangeReplies::kCmdRename, e.taskId));

  std::vector<std::wstring> rows;
  for (const auto& [path, row] : host.journal) {
    rows.push_back(path);
    EXPECT_EQ(path, row.serverPath);
  }
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"\\AB\\x.txt", L"\\B", L"\\B\\1.txt", L"\\B\\S", L"\\B\\S\\2.txt"}));
  EXPECT_EQ(host.journal[L"\\B"].ver, 4u);
  EXPECT_TRUE(log.Has(L"[DB_CONSIST] rename dir. fixing sub items 3"));
  EXPECT_EQ(host.pushed, (std::vector<std::wstring>{L(L"\\B\\new.txt")}));
  EXPECT_EQ(host.cache[L(L"\\B")].second, kReplySynced);
  EXPECT_EQ(host.shared[L(L"\\B")], 1);
  EXPECT_EQ(host.serverChanges, 1u);
}

TEST_F(ChangeRepliesTest, FileEditedDuringItsRenameIsUploadedAgain) {
  // No waiting upload: a mod change is queued.
  host.files[L(L"\\y.txt")] = {5, 10, 99, 0x20, false};
  SyncEvent& e = Running(kChangeRename, kExecRename, L"\\y.txt");
  e.oldServerPath = L"\\x.txt";
  e.item = {L"\\y.txt", 5, 10, 20};
  replies.Handle(Reply(ChangeReplies::kCmdRename, e.taskId));
  EXPECT_EQ(host.pushed, (std::vector<std::wstring>{L(L"\\y.txt")}));
  EXPECT_EQ(host.cache[L(L"\\y.txt")].second, kReplySynced);

  // A waiting mod event of the path is woken instead.
  host.pushed.clear();
  SyncEvent waiting;
  waiting.kind = kChangeMod;
  waiting.item.serverPath = L"\\Z.TXT";
  waiting.tick = GetTickCount() + 60000;
  host.files[L(L"\\z.txt")] = {5, 10, 99, 0x20, false};
  SyncEvent& f = Running(kChangeRename, kExecRename, L"\\z.txt");
  f.oldServerPath = L"\\w.txt";
  f.item = {L"\\z.txt", 5, 10, 20};
  queue.Events().push_back(waiting);
  replies.Handle(Reply(ChangeReplies::kCmdRename, f.taskId));
  EXPECT_TRUE(host.pushed.empty());
  EXPECT_EQ(queue.Events().back().tick, GetTickCount());

  // Renamed away on the disk meanwhile: the cloud has it, the disk does not.
  SyncEvent& g = Running(kChangeRename, kExecRename, L"\\gone.txt");
  g.oldServerPath = L"\\was.txt";
  replies.Handle(Reply(ChangeReplies::kCmdRename, g.taskId));
  EXPECT_EQ(host.cache[L(L"\\gone.txt")].second, kReplyNotDown);
}

TEST_F(ChangeRepliesTest, DeletedFolderTakesItsRowsAndANewLocalCopyKeepsItsEntry) {
  for (const wchar_t* p : {L"\\F", L"\\F\\a", L"\\F\\b", L"\\G"}) host.journal[p].serverPath = p;
  host.cache[L(L"\\F")] = {CloudNode{}, kReplyWaitUp};
  SyncEvent& e = Running(kChangeDelete, kExecDelete, L"\\F", true);
  e.deleteResult = 3;
  replies.Handle(Reply(ChangeReplies::kCmdDelete, e.taskId));
  EXPECT_EQ(host.journal.size(), 1u);
  EXPECT_EQ(host.journal.count(L"\\G"), 1u);
  EXPECT_EQ(host.cache.count(L(L"\\F")), 1u);
  EXPECT_EQ(host.serverChanges, 3u);
  EXPECT_TRUE(log.Has(L"[DB_CONSIST] delete dir. fixing sub items 2"));

  host.cache[L(L"\\G")] = {CloudNode{}, kReplySynced};
  SyncEvent& g = Running(kChangeDelete, kExecDelete, L"\\G");
  replies.Handle(Reply(ChangeReplies::kCmdDelete, g.taskId));
  EXPECT_EQ(host.cache.count(L(L"\\G")), 0u);
  EXPECT_EQ(host.serverChanges, 4u);
}

TEST_F(ChangeRepliesTest, ReplyOfNoQueuedEventOnlyLogs) {
  Running(kChangeDelete, kExecDelete, L"\\x.txt");
  ChangeReply r = Reply(ChangeReplies::kCmdDelete, 999);
  r.describe = L"cmd(File.delete)";
  r.resultText = L"success";
  replies.Handle(r);
  EXPECT_EQ(queue.Events().size(), 1u);
  EXPECT_EQ(host.wakes, 0);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(log.Has(L"[resp] unknown id(999), cmd(File.delete), success"));
}

// The record as the client reads it, built byte by byte.
std::vector<unsigned char> ExpectedRecord(uint32_t result, uint32_t code, const std::wstring& text,
                                          const std::wstring& source, const std::wstring& target) {
  std::vector<unsigned char> out(7176, 0);
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  auto text16 = [&](size_t at, size_t units, const std::wstring& s) {
    for (size_t i = 0; i < s.size() && i + 1 < units; ++i) {
      out[at + 2 * i] = static_cast<unsigned char>(s[i] & 0xFF);
      out[at + 2 * i + 1] = static_cast<unsigned char>((s[i] >> 8) & 0xFF);
    }
  };
  u32(0, result);
  u32(4, code);
  text16(8, 512, text);
  text16(1032, 1280, source);
  text16(3592, 1280, target);
  return out;
}

TEST_F(ChangeRepliesTest, MoveResultReachesTheClientAsCallback2000) {
  SyncEvent& e = Running(kChangeRename, kExecRename, L"\\B\\x.txt");
  e.oldServerPath = L"\\A\\x.txt";
  ChangeReply r = Reply(ChangeReplies::kCmdMove, e.taskId, kLogic, 3005);
  r.srcName = L"/A/x.txt";
  r.newName = L"/B/x.txt";
  r.errorText = L"名字已存在";
  replies.Handle(r);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].code, 2000u);
  EXPECT_EQ(host.messages[0].data, ExpectedRecord(kLogic, 3005, L"名字已存在", L"/sync/A/x.txt", L"/sync/B/x.txt"));
}

TEST_F(ChangeRepliesTest, CopyResultReachesTheClientAsCallback2001WhateverTheOutcome) {
  CloudNode source{L"\\A\\big.bin", 5000};
  host.cache[L(L"\\A\\big.bin")] = {source, kReplySynced};
  host.cache[L(L"\\B\\big.bin")] = {CloudNode{L"\\B\\big.bin", 1200}, kReplyNotDown};
  ChangeReply r = Reply(ChangeReplies::kCmdCopy, 7);
  r.srcName = L"/A/big.bin";
  r.newName = L"big.bin";
  r.dest = L"/B/";
  replies.Handle(r);
  EXPECT_EQ(host.cache[L(L"\\B\\big.bin")].second, kReplyNotDown);
  EXPECT_EQ(host.cache[L(L"\\B\\big.bin")].first.serverPath, L"\\B\\big.bin");
  EXPECT_EQ(host.usedSpace, 3800);
  EXPECT_EQ(host.serverChanges, 1u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].code, 2001u);
  EXPECT_EQ(host.messages[0].data, ExpectedRecord(0, 0, L"", L"/sync/A/big.bin", L"/sync/B/big.bin"));

  // Refused, with an error text longer than the record holds: cut to 511 characters.
  const std::wstring text(600, L'e');
  r.result = kLogic;
  r.errorCode = 2007;
  r.errorText = text;
  r.dest = L"/";
  replies.Handle(r);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[1].data, ExpectedRecord(kLogic, 2007, text, L"/sync/A/big.bin", L"/sync/big.bin"));
  EXPECT_EQ(host.messages[1].data[8 + 2 * 511], 0);
  EXPECT_EQ(host.cache.count(L(L"\\big.bin")), 0u);
}

TEST_F(ChangeRepliesTest, CopyNamedOutsideItsFolderWritesNoEntry) {
  host.cache[L(L"\\A\\f.txt")] = {CloudNode{L"\\A\\f.txt", 10}, kReplySynced};
  const size_t before = host.cache.size();
  for (const wchar_t* name : {L"..", L"."}) {
    ChangeReply r = Reply(ChangeReplies::kCmdCopy, 7);
    r.srcName = L"/A/f.txt";
    r.newName = name;
    r.dest = L"/B";
    replies.Handle(r);
  }
  EXPECT_EQ(host.cache.size(), before);
  ASSERT_EQ(host.messages.size(), 2u);
  for (const auto& m : host.messages) EXPECT_EQ(m.data[3592], 0);  // no target path
}

}  // namespace
}  // namespace skyapi
