#include "extras/duplicate_rows.h"

#include <gtest/gtest.h>

#include <set>

namespace extras {
namespace {

// Rows from a compact description: key, path, time, name and folder texts, size.
struct RowData {
  const wchar_t* key;
  const wchar_t* path;
  int64_t time = 0;
  const wchar_t* name = L"";
  const wchar_t* folder = L"";
  uint64_t size = 10;
};

CDuplicateRows Make(const std::vector<RowData>& wanted) {
  CDuplicateRows rows;
  for (const RowData& s : wanted) rows.Add({s.path, s.key, s.name, s.folder, s.time, s.size});
  return rows;
}

std::vector<bool> Checks(const CDuplicateRows& rows) {
  std::vector<bool> out;
  for (const auto& row : rows.Rows()) out.push_back(row.checked);
  return out;
}

std::vector<uint32_t> Flag(const CDuplicateRows& rows, uint32_t flag) {
  std::vector<uint32_t> out;
  for (const auto& row : rows.Rows()) out.push_back((row.flags & flag) ? 1 : 0);
  return out;
}

TEST(DuplicateRowsTest, GroupsAlternateTheirShadingAndShowTheTreeFrames) {
  CDuplicateRows rows = Make({{L"a", L"1"}, {L"a", L"2"}, {L"b", L"3"}, {L"b", L"4"}, {L"b", L"5"}, {L"c", L"6"},
                              {L"c", L"7"}, {L"d", L"8"}});
  rows.ComputeDrawFlags();
  EXPECT_EQ(Flag(rows, kDupShaded), (std::vector<uint32_t>{0, 0, 1, 1, 1, 0, 0, 1}));
  std::vector<int> frames;
  for (const auto& row : rows.Rows()) frames.push_back(TreeFrame(row.flags));
  EXPECT_EQ(frames, (std::vector<int>{0, 2, 0, 1, 2, 0, 2, 0}));
  EXPECT_EQ(rows.Rows()[1].groupStart, 0);
  EXPECT_EQ(rows.Rows()[4].groupStart, 2);
}

TEST(DuplicateRowsTest, CheckingAWholeGroupMarksEveryRowAndUncheckingOneClearsIt) {
  CDuplicateRows rows = Make({{L"a", L"1"}, {L"a", L"2"}, {L"a", L"3"}, {L"b", L"4"}, {L"", L"5"}, {L"", L"6"}});
  EXPECT_TRUE(rows.SetCheck(0, true, true));
  EXPECT_TRUE(rows.SetCheck(1, true, true));
  EXPECT_EQ(Flag(rows, kDupWholeGroup), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(rows.SetCheck(2, true, true));
  EXPECT_EQ(Flag(rows, kDupWholeGroup), (std::vector<uint32_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(rows.SetCheck(2, true, true));
  EXPECT_TRUE(rows.SetCheck(1, false, true));
  EXPECT_EQ(Flag(rows, kDupWholeGroup), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0}));
  // A row without a key never updates a group.
  rows.SetCheck(4, true, true);
  rows.SetCheck(5, true, true);
  EXPECT_EQ(Flag(rows, kDupWholeGroup), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0}));
  // Out of range: nothing.
  EXPECT_FALSE(rows.SetCheck(6, true, true));
  EXPECT_FALSE(rows.SetCheck(-1, true, true));
}

TEST(DuplicateRowsTest, KeepRulesWithEqualKeysKeepTheFirstOrTheLastInListOrder) {
  // Group a: equal times, names and folders; group b: distinct ones.
  const std::vector<RowData> table = {
      {L"a", L"1", 5, L"nn", L"ff"}, {L"a", L"2", 5, L"nn", L"ff"}, {L"a", L"3", 5, L"nn", L"ff"},
      {L"b", L"4", 7, L"n", L"fff"}, {L"b", L"5", 3, L"nnn", L"f"},  {L"b", L"6", 9, L"nn", L"ff"},
  };
  struct Case {
    int command;
    std::vector<bool> checks;  // unchecked = kept
  };
  const Case cases[] = {
      {kKeepOldest, {0, 1, 1, 1, 0, 1}},         {kKeepNewest, {1, 1, 0, 1, 1, 0}},
      {kKeepShortestName, {0, 1, 1, 0, 1, 1}},   {kKeepLongestName, {1, 1, 0, 1, 0, 1}},
      {kKeepShortestFolder, {0, 1, 1, 1, 0, 1}}, {kKeepLongestFolder, {1, 1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    CDuplicateRows rows = Make(table);
    rows.SetCheck(0, true, true);  // rules start from nothing checked
    rows.ApplyKeepRule(c.command);
    EXPECT_EQ(Checks(rows), c.checks) << c.command;
    EXPECT_EQ(rows.Selection().size(), 4u) << c.command;
    EXPECT_EQ(Flag(rows, kDupWholeGroup), (std::vector<uint32_t>(6, 0))) << c.command;
  }
}

TEST(DuplicateRowsTest, KeepOnePerGroupChecksAllButTheFirstAndUncheckAllUndoesIt) {
  CDuplicateRows rows = Make({{L"a", L"1"}, {L"a", L"2"}, {L"b", L"3"}, {L"b", L"4"}, {L"b", L"5"}});
  rows.SetCheck(0, true, false);
  rows.OnRowCheckChanged(0, false);
  rows.KeepOnePerGroup();
  EXPECT_EQ(Checks(rows), (std::vector<bool>{0, 1, 0, 1, 1}));
  EXPECT_EQ(rows.Selection(), (std::map<std::wstring, int>{{L"2", 1}, {L"4", 3}, {L"5", 4}}));
  rows.UncheckAll();
  EXPECT_EQ(Checks(rows), (std::vector<bool>(5, false)));
  EXPECT_TRUE(rows.Selection().empty());
}

TEST(DuplicateRowsTest, TheSameFolderOptionChangesOneCopyOfEachOtherGroupInTheFolder) {
  CDuplicateRows rows = Make({{L"a", L"d\\a1"}, {L"a", L"e\\a2"}, {L"a", L"D\\a3"},
                              {L"b", L"d\\b1"}, {L"b", L"D\\b2"}, {L"b", L"e\\b3"},
                              {L"c", L"e\\c1"}, {L"c", L"d\\c2"}});
  rows.SetCheck(0, true, true);
  rows.OnRowCheckChanged(0, true);
  // Folder "d" (any case): none of a's own group, the first copy of b and of c there.
  EXPECT_EQ(Checks(rows), (std::vector<bool>{1, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(rows.Selection().size(), 3u);
  rows.SetCheck(0, false, true);
  rows.OnRowCheckChanged(0, true);
  EXPECT_EQ(Checks(rows), (std::vector<bool>(8, false)));
  EXPECT_TRUE(rows.Selection().empty());
}

TEST(DuplicateRowsTest, OnlyRowsTheRecycleStepRemovedLeaveTheListWithTheirLoneCopies) {
  auto all = [](const std::wstring&) { return true; };
  {
    // Every group of two: keep one each, delete; the list empties and the counts fall to 0.
    CDuplicateRows rows = Make({{L"a", L"1"}, {L"a", L"2"}, {L"b", L"3"}, {L"b", L"4"}});
    rows.KeepOnePerGroup();
    CDuplicateRows::Totals totals{2, 4, 40};
    EXPECT_EQ(rows.RemoveDeletedRows(all, &totals), 40u);
    EXPECT_TRUE(rows.Rows().empty());
    EXPECT_EQ(totals.groups, 0);
    EXPECT_EQ(totals.files, 0);
    EXPECT_EQ(totals.size, 0u);
  }
  {
    // Group of three, one deleted: two copies stay, the group with them.
    CDuplicateRows rows = Make({{L"a", L"1"}, {L"a", L"2"}, {L"a", L"3"}, {L"b", L"4"}, {L"b", L"5"}});
    rows.SetCheck(1, true, true);
    rows.OnRowCheckChanged(1, false);
    CDuplicateRows::Totals totals{2, 5, 50};
    rows.RemoveDeletedRows(all, &totals);
    ASSERT_EQ(rows.Rows().size(), 4u);
    EXPECT_EQ(rows.Rows()[1].path, L"3");
    EXPECT_EQ(totals.groups, 2);
    EXPECT_EQ(totals.files, 4);
  }
  {
    // The recycle step removed only "2": "4" stays checked and selected at its new place.
    CDuplicateRows rows = Make({{L"a", L"1"}, {L"a", L"2"}, {L"b", L"3"}, {L"b", L"4"}, {L"b", L"5"}});
    rows.SetCheck(1, true, true);
    rows.OnRowCheckChanged(1, false);
    rows.SetCheck(3, true, true);
    rows.OnRowCheckChanged(3, false);
    CDuplicateRows::Totals totals{2, 5, 50};
    EXPECT_EQ(rows.RemoveDeletedRows([](const std::wstring& p) { return p == L"2"; }, &totals), 20u);
    std::vector<std::wstring> paths;
    for (const auto& row : rows.Rows()) paths.push_back(row.path);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"3", L"4", L"5"}));
    EXPECT_TRUE(rows.Rows()[1].checked);
    EXPECT_EQ(rows.Selection(), (std::map<std::wstring, int>{{L"4", 1}}));
    EXPECT_EQ(rows.Rows()[0].groupStart, 0);
    EXPECT_EQ(totals.groups, 1);
    EXPECT_EQ(totals.files, 3);
    EXPECT_EQ(totals.size, 30u);
  }
}

TEST(FillProgressTest, LargeResultsReportAtMostEvery500MsAndOnlyChangedPercents) {
  struct Step {
    uint32_t pos, now;
    int percent;  // -1: no report
  };
  struct Case {
    uint32_t files, rows;
    std::vector<Step> steps;
    uint32_t end;
    bool hold;
  };
  const Case cases[] = {
      // 1000 files or fewer: never.
      {1000, 0, {{500, 10000, -1}, {999, 20000, -1}}, 30000, false},
      // Every 500 ms at most, from the start; the same percent is not reported twice.
      {2000, 0, {{100, 500, -1}, {100, 501, 5}, {110, 900, -1}, {110, 1002, -1}, {1000, 1003, 50}, {1999, 1400, -1}},
       1600, false},
      // Rows already listed are reused: the percent is of the larger count.
      {2000, 4000, {{2000, 600, 50}}, 900, true},
      // No report at all and less than 500 ms since the start: the end waits.
      {5000, 0, {{4999, 300, -1}}, 400, true},
  };
  for (const Case& c : cases) {
    FillProgress progress(c.files, c.rows, 0);
    for (const Step& step : c.steps) EXPECT_EQ(progress.At(step.pos, step.now), step.percent) << c.files << " at " << step.now;
    EXPECT_EQ(progress.HoldAtEnd(c.end), c.hold) << c.files;
  }
}

}  // namespace
}  // namespace extras
