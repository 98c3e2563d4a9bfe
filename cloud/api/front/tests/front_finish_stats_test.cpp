// history.dat and the finish_task_* settings: a save and a load give back the list and the
// figures, bad input costs only the bad lines, and an empty list keeps the figures.
#include <gtest/gtest.h>

#include <map>

#include "engine/file_system.h"
#include "front/finish_stats.h"
#include "front_support.h"
#include "transfer/record_text.h"

using namespace skyapi;
using skyapi::testing::TempTree;

namespace {

// The user settings as a map.
struct MapStore {
  std::map<std::wstring, int64_t> values;
  // Both functions hold a pointer to this map, so the MapStore must outlive the store and stay in
  // place. Reading goes through find, so a missing key gives the caller's default and is not added
  // to the map.
  FinishStatsStore Store() {
    return {[this](const std::wstring& key, int64_t def) {
              auto it = values.find(key);
              return it == values.end() ? def : it->second;
            },
            [this](const std::wstring& key, int64_t value) { values[key] = value; }};
  }
};

// A finished entry as a transfer leaves it, with the finish value in startTick. The name stays
// empty, so the names expected after a load must come from the path.
CloudNode Finished(const std::wstring& path, uint64_t size, uint32_t finishValue) {
  CloudNode n;
  n.serverPath = path;
  n.size = size;
  n.percent = 100;
  n.startTick = finishValue;
  return n;
}

// The limit of 1000 is far above what these tests store, so it cuts nothing off.
std::vector<CloudNode> Items(TransferTracker& list) { return list.CopyItems(1000); }

}  // namespace

TEST(FinishStats, SaveThenLoadGivesBackTheListAndTheFigures) {
  TempTree tree;
  const std::wstring history = tree.Path("history.dat");
  MapStore settings;
  TransferTracker finished;
  finished.AddOrMoveToEnd(Finished(L"C:\\a\\b.txt", 12, 1700000000));
  // A size above 4294967295 shows that the file keeps more than 32 bits.
  finished.AddOrMoveToEnd(Finished(L"/sync/docs/big.iso", 5000000000ull, 7));
  FinishCounters counters;
  counters.finished = 9;
  counters.fastCount = 4;
  counters.fastBytes = 3000000;
  counters.savedSeconds = 10;
  counters.lastUploadSpeed = 100;
  counters.unsavedBytes = 2000000;  // 2000000 / 100001 = 19 seconds
  counters.unsavedCount = 2;
  SaveFinishStats(history, finished, counters, settings.Store());
  // The 19 seconds for the unsaved bytes are added to the 10 already saved. The divisor is the
  // speed times 1000 plus 1, so a speed of 0 cannot divide by zero. Clearing the unsaved figures
  // afterwards keeps the next save from counting the same bytes twice.
  EXPECT_EQ(counters.savedSeconds, 29u);
  EXPECT_EQ(counters.unsavedBytes, 0u);
  EXPECT_EQ(counters.unsavedCount, 0u);

  // A restart: a new list and new counters.
  TransferTracker again;
  FinishCounters loaded;
  LoadFinishStats(history, again, loaded, settings.Store());
  const std::vector<CloudNode> items = Items(again);
  ASSERT_EQ(items.size(), 2u);
  // The entries come back in the order they were added, oldest first.
  EXPECT_EQ(items[0].serverPath, L"C:\\a\\b.txt");
  EXPECT_EQ(items[0].name, L"b.txt");
  EXPECT_EQ(items[0].size, 12u);
  EXPECT_EQ(items[0].startTick, 1700000000u);
  EXPECT_EQ(items[0].percent, 100);
  EXPECT_EQ(items[1].name, L"big.iso");
  EXPECT_EQ(items[1].size, 5000000000ull);
  EXPECT_EQ(loaded.finished, 9u);  // loading does not count the entries again
  EXPECT_EQ(loaded.fastCount, 4u);
  EXPECT_EQ(loaded.fastBytes, 3000000u);
  EXPECT_EQ(loaded.savedSeconds, 29u);
  EXPECT_EQ(loaded.lastUploadSpeed, 100u);
}

TEST(FinishStats, AnEmptyListDeletesTheFileButStillWritesTheFigures) {
  TempTree tree;
  const std::wstring history = tree.Write("history.dat", "old");
  MapStore settings;
  TransferTracker finished;
  FinishCounters counters;
  counters.finished = 3;
  counters.fastCount = 1;
  // At the starting speed of 200 this is 1 / 200001, so the minimum of one second for each unsaved
  // file applies and finish_task_save_time becomes 1.
  counters.unsavedBytes = 1;  // rounds to 0 seconds: one second per file
  counters.unsavedCount = 1;
  SaveFinishStats(history, finished, counters, settings.Store());
  // The old content is not a valid record, which does not matter: with nothing to list, the file
  // is removed.
  EXPECT_FALSE(engine::PathExists(history));
  EXPECT_EQ(settings.values[L"finish_task_count"], 3);
  EXPECT_EQ(settings.values[L"finish_task_have_count"], 1);
  EXPECT_EQ(settings.values[L"finish_task_save_time"], 1);
  // The speed was not set in this test; 200 is the value new counters start with.
  EXPECT_EQ(settings.values[L"finish_task_last_uspeed"], 200);
  EXPECT_EQ(counters.unsavedCount, 0u);
}

TEST(FinishStats, BadLinesAreSkippedAndTheGoodOnesKept) {
  // A line needs exactly four fields: path, name, size and finish value. The size must be a
  // non-negative number that fits its type, and the path must not be empty. The last field may be
  // negative but not reach 4294967296, one more than 32 bits hold.
  struct Case {
    const wchar_t* line;
    bool good;
  } cases[] = {
      {L"C:\\a\\b.txt|b.txt|12|0", true},
      {L"/s/x|x|0|-5", true},
      {L"/s/three|three|12", false},
      {L"/s/five|five|12|0|extra", false},
      {L"/s/huge|huge|99999999999999999999999|0", false},
      {L"/s/neg|neg|-1|0", false},
      {L"/s/word|word|twelve|0", false},
      {L"/s/wide|wide|1|4294967296", false},
      {L"|nopath|1|0", false},
  };
  std::wstring text;
  for (const Case& c : cases) {
    CloudNode item;
    // Each line is tried alone first, then all of them go into one file, to show that a bad line
    // does not stop the good ones after it. EXPECT lets the loop finish and name each line that
    // fails.
    EXPECT_EQ(ParseHistoryLine(c.line, item), c.good) << win::WideToUtf8(c.line);
    text += std::wstring(c.line) + L"\r\n";
  }
  TempTree tree;
  const std::wstring history = tree.Path("history.dat");
  ASSERT_TRUE(WriteTextRecord(history, text));
  MapStore settings;
  // Differs on purpose from the two good lines: the finished count is taken from the settings, not
  // from the length of the list.
  settings.values[L"finish_task_count"] = 40;
  TransferTracker finished;
  FinishCounters counters;
  LoadFinishStats(history, finished, counters, settings.Store());
  const std::vector<CloudNode> items = Items(finished);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].serverPath, L"C:\\a\\b.txt");
  // The negative value wraps to 4294967291 in the unsigned field.
  EXPECT_EQ(items[1].startTick, static_cast<uint32_t>(-5));
  EXPECT_EQ(counters.finished, 40u);
}

TEST(FinishStats, ADamagedFileLoadsNoLinesButTheFiguresStand) {
  TempTree tree;
  const std::wstring history = tree.Path("history.dat");
  ASSERT_TRUE(WriteTextRecord(history, L"/s/a|a|1|0\n"));
  // Flip one byte of the payload: the checksum no longer matches.
  std::string bytes = tree.Read("history.dat");
  // XOR with a nonzero value is sure to change the byte, whatever it was.
  bytes[bytes.size() - 3] ^= 0x55;
  tree.Write("history.dat", bytes);
  MapStore settings;
  settings.values[L"finish_task_count"] = 7;
  settings.values[L"finish_task_have_size"] = 1234;
  TransferTracker finished;
  FinishCounters counters;
  LoadFinishStats(history, finished, counters, settings.Store());
  EXPECT_TRUE(Items(finished).empty());
  // The figures are kept in the settings, apart from the file, so its damage does not touch them.
  // The speed has no stored value here and falls back to 200.
  EXPECT_EQ(counters.finished, 7u);
  EXPECT_EQ(counters.fastBytes, 1234u);
  EXPECT_EQ(counters.lastUploadSpeed, 200u);
}

TEST(FinishStats, ResetZeroesTheFiguresEmptiesTheListAndDeletesTheFile) {
  TempTree tree;
  const std::wstring history = tree.Path("history.dat");
  MapStore settings;
  TransferTracker finished;
  finished.AddOrMoveToEnd(Finished(L"/s/a", 1, 0));
  FinishCounters counters;
  counters.finished = 5;
  counters.fastBytes = 99;
  counters.lastUploadSpeed = 900;
  // Saving first gives the reset something to undo: a file on disk and nonzero settings.
  SaveFinishStats(history, finished, counters, settings.Store());
  ASSERT_TRUE(engine::PathExists(history));
  ResetFinishStats(history, finished, counters, settings.Store());
  EXPECT_FALSE(engine::PathExists(history));
  EXPECT_TRUE(Items(finished).empty());
  EXPECT_EQ(counters.finished, 0u);
  EXPECT_EQ(counters.fastBytes, 0u);
  // The speed goes back to its starting value of 200, not to zero like the other figures.
  EXPECT_EQ(counters.lastUploadSpeed, 200u);
  // The save above stored 5 here and 99 for the size, so the zeros show that the reset reaches the
  // settings too; otherwise the next load would bring the old figures back.
  EXPECT_EQ(settings.values[L"finish_task_count"], 0);
  EXPECT_EQ(settings.values[L"finish_task_have_size"], 0);
}
