// The client's task lists and the finish figures: the answer of callback 111, history.dat
// across a restart, the estimate of time saved and the reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sync/base/settings.h"
#include "sync/transfer/transfer_queue.h"
#include "sync_temp.h"
#include "win/text.h"

using namespace skysync;

namespace {

class TaskListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().Init(L"2", {tree_.Write("prog/sync.ini", ""), tree_.Path("appdata")});
    Settings().SetUser(L"7", 0);
    history_ = tree_.Path("history.dat");
  }
  static ProgressItem Item(const std::wstring& path, int64_t size, int percent) {
    ProgressItem item;
    item.file.serverPath = path;
    item.file.name = path.substr(path.rfind(L'/') + 1);
    item.file.size = size;
    item.percent = percent;
    item.added = 1700000000;
    return item;
  }

  skysync::testing::TempTree tree_;
  std::wstring history_;
  bool stopped_ = false;
};

TEST_F(TaskListsTest, FinishedItemsAndFiguresSurviveARestart) {
  {
    TransferQueues queues({});
    for (int i = 0; i < 500; ++i) queues.AddFinishedTask(Item(L"/s/f" + std::to_wstring(i), i, 100));
    TaskListRecord answer = queues.TaskList(1);
    EXPECT_EQ(answer.count, 360);
    EXPECT_EQ(answer.total, 500);
    ASSERT_NE(answer.items, nullptr);
    std::free(answer.items);
    queues.finishedList.Reset();
    for (int i = 0; i < 10; ++i) queues.AddFinishedTask(Item(L"/s/g" + std::to_wstring(i), i, 100));
    queues.AddFinishedTask(Item(L"/s/a|b.txt", 5, 100));  // a name holding the separator
    queues.SaveFinishedTasks(history_);
  }
  // UTF-16LE with its mark and CR LF.
  const std::string bytes = tree_.Read("history.dat");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.find(std::string("\r\0\n\0", 4)), std::string::npos);

  Settings().finishTaskCount = 0;  // a new process
  TransferQueues again({});
  again.LoadFinishedTasks(history_);
  TaskListRecord answer = again.TaskList(1);
  EXPECT_EQ(answer.total, 511);
  // The line whose name holds "|" has more than four fields and is skipped.
  EXPECT_EQ(answer.count, 10);
  ASSERT_NE(answer.items, nullptr);
  EXPECT_EQ(answer.items[0].kind, 2);
  EXPECT_EQ(answer.items[0].percent, 100);
  EXPECT_EQ(answer.items[0].added, 1700000000);
  std::free(answer.items);
}

TEST_F(TaskListsTest, TheEstimateCountsFilesWhenTheBytesSavedLessThanASecond) {
  TransferQueues queues({});
  Settings().finishTaskLastUspeed = 200;
  Settings().finishTaskSaveTime = 10;
  queues.CountInstantUpload(1000);
  queues.CountInstantUpload(0);
  TaskListRecord answer = queues.TaskList(1);
  EXPECT_EQ(answer.saveTime, 12);  // 1000 / 200001 is 0: the two files instead
  EXPECT_EQ(answer.haveCount, 2);
  EXPECT_EQ(answer.haveSize, 1000);
  Settings().bytesSinceSave = 200001 * 3;
  EXPECT_EQ(queues.TaskList(1).saveTime, 13);
}

TEST_F(TaskListsTest, RunningListsAndWhatAStoppedEngineKeeps) {
  TransferEnvironment env;
  env.stopped = [this] { return stopped_; };
  TransferQueues queues(std::move(env));
  queues.RouteTaskUpdate(Item(L"/s/down", 10, 0), kTaskDownloadAdded);
  queues.RouteTaskUpdate(Item(L"/s/up", 10, 0), kTaskUploadAdded);
  queues.AddWaitingItem(L"/s/bad");
  TaskListRecord answer = queues.TaskList(0);
  ASSERT_EQ(answer.count, 3);
  EXPECT_EQ(answer.total, 3);
  EXPECT_EQ(answer.items[0].kind, 4);  // failed first, then downloads, then uploads
  EXPECT_EQ(answer.items[1].kind, 5);
  EXPECT_EQ(answer.items[2].kind, 3);
  std::free(answer.items);
  stopped_ = true;
  queues.RouteTaskUpdate(Item(L"/s/down", 10, 100), kTaskDownloadRemoved);
  EXPECT_EQ(queues.downloadList.Count(), 1u);
  stopped_ = false;
  queues.RouteTaskUpdate(Item(L"/s/down", 10, 100), kTaskDownloadRemoved);
  EXPECT_EQ(queues.downloadList.Count(), 0u);
  EXPECT_EQ(queues.finishedList.Count(), 1u);
  queues.RouteTaskUpdate(Item(L"/s/up", 10, 40), kTaskUploadRemoved);  // not finished
  EXPECT_EQ(queues.finishedList.Count(), 1u);
  EXPECT_EQ(queues.TaskList(7).count, 0);
}

TEST_F(TaskListsTest, AResetEmptiesTheListDeletesHistoryAndStoresTheDefaults) {
  TransferQueues queues({});
  queues.AddFinishedTask(Item(L"/s/x", 1, 100));
  Settings().finishTaskLastUspeed = 700;
  queues.SaveFinishedTasks(history_);
  ASSERT_FALSE(tree_.Read("history.dat").empty());
  queues.ResetFinishCount(history_);
  TaskListRecord answer = queues.TaskList(1);
  EXPECT_EQ(answer.count, 0);
  EXPECT_EQ(answer.items, nullptr);
  EXPECT_EQ(answer.total, 0);
  EXPECT_EQ(answer.saveTime, 0);
  EXPECT_FALSE(std::ifstream(win::WideToUtf8(history_)).good());
  EXPECT_EQ(Settings().GetUserInt(L"finish_task_last_uspeed", 0), 200);
  EXPECT_EQ(Settings().GetUserInt(L"finish_task_count", -1), 0);
}

}  // namespace
