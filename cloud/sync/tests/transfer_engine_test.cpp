// The engine's side of the transfers: every reply of a transfer command reaches the transfer
// queues, also the service's protection answer (a corrupt XML reply, code 60001) that the
// dispatch would otherwise hold back or send again, leaving the task waiting for good.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/front/sync_api.h"
#include "sync_temp.h"
#include "transfer_fakes.h"
#include "win/message.h"
#include "win/text.h"

using namespace skysync;
using skysync::testing::TempTree;

namespace {

TEST(TransferEngine, TheProtectionAnswerToATransferCommandReachesTheTransfers) {
  TempTree tree;
  CSync sync{L"2", {tree.Write("prog/sync.ini", ""), tree.Path("appdata")}};
  engine::SyncLog().Close();
  engine::SyncLog().Open(tree.Path("sync.log"), 0, false, false, false);
  CLocalStoreMgr engine;
  // Three protection answers, and an unusable reply (60000) that takes the ordinary road.
  const struct {
    int32_t command;
    std::string body;
  } replies[] = {{kCmdUploadAddr, "<?xml version=\"1.0\"?><resp"},
                 {kCmdDownloadBlock, "<?xml version=\"1.0\"?><resp"},
                 {kCmdUploadFile, "<?xml version=\"1.0\"?><resp"},
                 {kCmdMetaInfo, "plain text"}};
  for (const auto& [command, body] : replies) {
    RequestPlan plan;
    plan.command = command;
    plan.method = CommandName(command);
    auto reply = std::make_unique<SyncCommand>(CommandManager(), std::move(plan), 900 + command, GetCurrentThreadId());
    skysync::testing::Deliver(*reply, body, "http://h.test/intf.php?method=x&qid=1");
    engine.DispatchCommandReply(std::move(reply));
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) CLocalStoreMgr::FreeRecord(msg);
  const std::wstring log = win::Utf8ToWide(tree.Read("sync.log"));
  for (const wchar_t* line : {L"orphan transfer reply 940", L"orphan transfer reply 932", L"orphan transfer reply 945",
                              L"orphan transfer reply 931"})
    EXPECT_NE(log.find(line), std::wstring::npos) << win::WideToUtf8(line);
  engine::SyncLog().Close();
}

}  // namespace

namespace {

// The record is packed to 4 bytes: its pointer is read byte-wise.
TaskItemRecord* ItemsOf(const LocalTipsRecord& record) {
  TaskItemRecord* items = nullptr;
  std::memcpy(&items, reinterpret_cast<const char*>(&record) + offsetof(LocalTipsRecord, items), sizeof items);
  return items;
}

TEST(TransferEngine, LocalTipsNameTheLastDownloadAndCountBothKinds) {
  TempTree tree;
  CSync sync{L"2", {tree.Write("prog/sync.ini", ""), tree.Path("appdata")}};
  std::vector<LocalTipsRecord> tips;
  Settings().SetCallback(
      [](void* self, int32_t code, int32_t size, const void* data) -> int {
        if (code == SYNCCB_LOCAL_TIPS && size == static_cast<int32_t>(sizeof(LocalTipsRecord)))
          static_cast<std::vector<LocalTipsRecord>*>(self)->push_back(*static_cast<const LocalTipsRecord*>(data));
        return 1;
      },
      &tips);
  CLocalStoreMgr engine;
  engine.SendLocalTips();  // nothing to tell
  TransferQueues& q = engine.Transfers();
  q.tipsDownloaded = 3;
  q.lastQueuedDownloadPath = L"/box/dir/c.txt";
  ProgressItem item;
  item.file.serverPath = L"/box/dir/c.txt";
  item.file.name = L"c.txt";
  q.comparisonDownloads = {item};
  engine.SendLocalTips();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(std::u16string(tips[0].name), u"c.txt");
  EXPECT_EQ(tips[0].deleted, 0);
  EXPECT_EQ(tips[0].downloaded, 3);
  ASSERT_EQ(tips[0].count, 1);
  TaskItemRecord* items = ItemsOf(tips[0]);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(std::u16string(items[0].name), u"c.txt");
  std::free(items);
  // Counted afresh after each report; a deletion names the deleted file.
  q.tipsDeleted = 1;
  q.lastDeletedPath = L"/box/gone.doc";
  q.comparisonDownloads.clear();
  engine.SendLocalTips();
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(std::u16string(tips[1].name), u"gone.doc");
  EXPECT_EQ(tips[1].downloaded, 0);
  EXPECT_EQ(ItemsOf(tips[1]), nullptr);
  Settings().SetCallback(nullptr, nullptr);
}

}  // namespace
