// The rows of the duplicate-file check and what the user does with them: group shading and
// tree frames, the group-wide check mark, the selection map, the same-folder option, the
// keep rules, and taking the deleted rows off the list. The list window draws these rows and
// forwards clicks and menu commands here; everything runs on the window's thread under the
// window's list lock.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "extras/dup_cleanup.h"

namespace extras {

enum DuplicateDrawFlag : uint32_t {
  kDupShaded = 1,
  kDupChecked = 2,
  kDupWholeGroup = 4,  // every row of the group is checked
  kDupGroupFirst = 8,
  kDupGroupLast = 16,
};

struct DuplicateRow {
  std::wstring path;    // identifies the file (relative to the cloud root)
  std::wstring key;     // content hash: rows with the same key form a group
  std::wstring name;    // column 1
  std::wstring folder;  // column 2
  int64_t time = 0;     // local Unix seconds
  uint64_t size = 0;
  CopyStamp stamp;  // the file's record as the search found it
  bool checked = false;
  uint32_t flags = 0;
  int groupStart = 0;
};

// Frame of the tree strip: 0 first row of a group, 2 last, 1 between.
int TreeFrame(uint32_t flags);

// Keep-rule menu commands; odd ones keep the copy that sorts last.
enum KeepRule {
  kKeepOldest = 2006,
  kKeepNewest = 2007,
  kKeepShortestName = 2008,
  kKeepLongestName = 2009,
  kKeepShortestFolder = 2010,
  kKeepLongestFolder = 2011,
};

// When the fill of a large result reports its progress: only for more than 1000 files, at
// most every 500 ms and only when the percent changed; the percent is the entry's place in
// the larger of the file count and the rows already listed (those are reused). Times are
// tick counts.
class FillProgress {
 public:
  FillProgress(uint32_t files, uint32_t listedRows, uint32_t startTicks);
  // The percent to report at entry `pos`, or -1 for none.
  int At(uint32_t pos, uint32_t nowTicks);
  // Whether the fill waits 500 ms before it shows the list: its last report (or its start)
  // is less than 500 ms old.
  bool HoldAtEnd(uint32_t nowTicks) const;

 private:
  uint32_t files_;
  uint32_t max_;
  uint32_t last_;
  int lastPercent_ = 100;  // 100: none reported
};

class CDuplicateRows {
 public:
  void Add(DuplicateRow row);
  const std::vector<DuplicateRow>& Rows() const { return rows_; }
  const std::map<std::wstring, int>& Selection() const { return selection_; }

  // Draw flags of every row (shading, check, first and last of a group; the whole-group
  // mark is kept as the checks left it).
  void ComputeDrawFlags();

  // Sets a row's check; with notify the group's whole mark follows. True when it changed.
  bool SetCheck(int index, bool check, bool notify);
  // A check the user changed (click, menu): the selection map and, with the same-folder
  // option, one copy of each other group in the row's folder.
  void OnRowCheckChanged(int index, bool sameFolder);
  void KeepOnePerGroup();
  void ApplyKeepRule(int command);
  void UncheckAll();

  struct Totals {
    int groups = 0;
    int files = 0;
    uint64_t size = 0;
  };
  // Takes the checked rows that `removed` confirms off the list, with the lone copies left of
  // their groups; checked rows that were not removed stay checked and selected. Returns the
  // size taken off the totals.
  uint64_t RemoveDeletedRows(const std::function<bool(const std::wstring& path)>& removed, Totals* totals);

 private:
  void UpdateGroupCheck(int index, bool check);
  void RefreshWholeGroupMarks();
  void Select(int index);
  void RecomputeGroupStarts();

  std::vector<DuplicateRow> rows_;
  std::map<std::wstring, int> selection_;
};

}  // namespace extras
