#include "extras/duplicate_rows.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <set>

namespace extras {

namespace {

std::wstring ParentOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool SameFolderText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

FillProgress::FillProgress(uint32_t files, uint32_t listedRows, uint32_t startTicks)
    : files_(files), max_(std::max(files, listedRows)), last_(startTicks) {}

int FillProgress::At(uint32_t pos, uint32_t nowTicks) {
  if (files_ <= 1000 || max_ == 0 || nowTicks - last_ <= 500) return -1;
  const int percent = static_cast<int>(static_cast<uint64_t>(pos) * 100 / max_);
  if (percent == lastPercent_) return -1;
  lastPercent_ = percent;
  last_ = nowTicks;
  return percent;
}

bool FillProgress::HoldAtEnd(uint32_t nowTicks) const { return files_ > 1000 && nowTicks - last_ < 500; }

int TreeFrame(uint32_t flags) {
  if (flags & kDupGroupFirst) return 0;
  if (flags & kDupGroupLast) return 2;
  return 1;
}

void CDuplicateRows::Add(DuplicateRow row) {
  int index = static_cast<int>(rows_.size());
  row.groupStart = (index > 0 && rows_.back().key == row.key) ? rows_.back().groupStart : index;
  rows_.push_back(std::move(row));
}

void CDuplicateRows::RecomputeGroupStarts() {
  for (size_t i = 0; i < rows_.size(); ++i)
    rows_[i].groupStart = (i > 0 && rows_[i - 1].key == rows_[i].key) ? rows_[i - 1].groupStart : static_cast<int>(i);
}

void CDuplicateRows::ComputeDrawFlags() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    DuplicateRow& row = rows_[i];
    uint32_t flags = row.flags & kDupWholeGroup;
    if (row.checked) flags |= kDupChecked;
    if (i > 0) {
      const DuplicateRow& above = rows_[i - 1];
      if ((above.key != row.key) != ((above.flags & kDupShaded) != 0)) flags |= kDupShaded;
      if (above.groupStart == row.groupStart) {
        if (i + 1 == rows_.size() || rows_[i + 1].groupStart != row.groupStart) flags |= kDupGroupLast;
      } else {
        flags |= kDupGroupFirst;
      }
    } else {
      flags |= kDupGroupFirst;
    }
    row.flags = flags;
  }
}

bool CDuplicateRows::SetCheck(int index, bool check, bool notify) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
  DuplicateRow& row = rows_[index];
  bool changed = row.checked != check;
  row.checked = check;
  if (changed && notify && !row.key.empty()) UpdateGroupCheck(index, check);
  return changed;
}

void CDuplicateRows::UpdateGroupCheck(int index, bool check) {
  DuplicateRow& row = rows_[index];
  if (!check && !(row.flags & kDupWholeGroup)) return;
  int start = row.groupStart;
  int end = start;
  int checkedCount = 0;
  while (end < static_cast<int>(rows_.size()) && rows_[end].key == row.key) {
    if (rows_[end].checked) ++checkedCount;
    ++end;
  }
  if (check && checkedCount != end - start) return;
  for (int i = start; i < end; ++i) {
    if (check) rows_[i].flags |= kDupWholeGroup;
    else rows_[i].flags &= ~kDupWholeGroup;
  }
}

void CDuplicateRows::RefreshWholeGroupMarks() {
  size_t i = 0;
  while (i < rows_.size()) {
    size_t end = i;
    bool all = true;
    for (; end < rows_.size() && rows_[end].key == rows_[i].key; ++end)
      if (!rows_[end].checked) all = false;
    for (size_t j = i; j < end; ++j) {
      if (all && !rows_[j].key.empty()) rows_[j].flags |= kDupWholeGroup;
      else rows_[j].flags &= ~kDupWholeGroup;
    }
    i = end;
  }
}

void CDuplicateRows::Select(int index) {
  const DuplicateRow& row = rows_[index];
  if (row.path.empty()) return;
  if (row.checked) selection_[row.path] = index;
  else selection_.erase(row.path);
}

void CDuplicateRows::OnRowCheckChanged(int index, bool sameFolder) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  Select(index);
  if (!sameFolder) return;
  const std::wstring folder = ParentOf(rows_[index].path);
  const std::wstring key = rows_[index].key;
  const bool check = rows_[index].checked;
  std::wstring last;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    DuplicateRow& row = rows_[i];
    if (!SameFolderText(ParentOf(row.path), folder) || row.key == key || row.checked == check || row.key == last) continue;
    row.checked = check;
    last = row.key;
    Select(i);
  }
  RefreshWholeGroupMarks();
}

void CDuplicateRows::KeepOnePerGroup() {
  std::wstring previous;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    rows_[i].checked = i > 0 && rows_[i].key == previous;
    Select(i);
    previous = rows_[i].key;
  }
  RefreshWholeGroupMarks();
}

void CDuplicateRows::ApplyKeepRule(int command) {
  std::function<bool(const DuplicateRow&, const DuplicateRow&)> less;
  switch (command) {
    case kKeepOldest:
    case kKeepNewest:
      less = [](const DuplicateRow& a, const DuplicateRow& b) { return a.time < b.time; };
      break;
    case kKeepShortestName:
    case kKeepLongestName:
      less = [](const DuplicateRow& a, const DuplicateRow& b) { return a.name.size() < b.name.size(); };
      break;
    case kKeepShortestFolder:
    case kKeepLongestFolder:
      less = [](const DuplicateRow& a, const DuplicateRow& b) { return a.folder.size() < b.folder.size(); };
      break;
    default:
      return;
  }
  // Each group sorted by the rule's key (equal keys in list order); the copy that stays is
  // the last of the order for the odd commands, the first for the even ones.
  std::vector<int> toCheck;
  size_t i = 0;
  while (i < rows_.size()) {
    std::deque<int> group;
    size_t end = i;
    while (end < rows_.size() && rows_[end].key == rows_[i].key) {
      rows_[end].checked = false;
      group.push_back(static_cast<int>(end++));
    }
    std::stable_sort(group.begin(), group.end(), [&](int a, int b) { return less(rows_[a], rows_[b]); });
    if (command % 2) group.pop_back();
    else group.pop_front();
    toCheck.insert(toCheck.end(), group.begin(), group.end());
    i = end;
  }
  selection_.clear();
  for (int index : toCheck) {
    rows_[index].checked = true;
    Select(index);
  }
  RefreshWholeGroupMarks();
}

void CDuplicateRows::UncheckAll() {
  std::map<std::wstring, int> taken;
  taken.swap(selection_);
  for (const auto& [path, index] : taken) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) continue;
    rows_[index].checked = false;
    rows_[index].flags &= ~kDupWholeGroup;
  }
}

uint64_t CDuplicateRows::RemoveDeletedRows(const std::function<bool(const std::wstring&)>& removed, Totals* totals) {
  std::map<std::wstring, int> taken;
  taken.swap(selection_);
  std::set<int> gone;
  for (const auto& [path, index] : taken) {
    if (index < 0 || index >= static_cast<int>(rows_.size()) || rows_[index].path != path) continue;
    if (removed(path)) gone.insert(index);
    else selection_[path] = index;  // still there: stays checked
  }
  uint64_t freed = 0;
  int pending = -1;
  std::wstring lastKey;
  bool first = true;
  auto removeRow = [&](int index) { rows_.erase(rows_.begin() + index); };
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    int i = *it;
    if (pending > i) {
      removeRow(pending);
      pending = -1;
    }
    if (first || rows_[i].key != lastKey) {
      first = false;
      std::vector<int> survivors;
      for (int j = i + 1; j < static_cast<int>(rows_.size()) && rows_[j].key == rows_[i].key; ++j)
        if (!gone.count(j)) survivors.push_back(j);
      for (int j = i - 1; j >= 0 && rows_[j].key == rows_[i].key; --j)
        if (!gone.count(j)) survivors.push_back(j);
      if (survivors.size() < 2) --totals->groups;
      if (survivors.size() == 1) {
        pending = survivors[0];
        freed += rows_[pending].size;
        --totals->files;
      }
      lastKey = rows_[i].key;
    }
    --totals->files;
    freed += rows_[i].size;
    removeRow(i);
    if (pending > i) --pending;
  }
  if (pending >= 0) removeRow(pending);
  // The selection that stayed follows its rows to their new places; a lone copy taken off
  // the list leaves it.
  std::map<std::wstring, int> kept;
  kept.swap(selection_);
  for (int index = 0; index < static_cast<int>(rows_.size()); ++index)
    if (kept.count(rows_[index].path)) selection_[rows_[index].path] = index;
  totals->size -= std::min(totals->size, freed);
  RecomputeGroupStarts();
  RefreshWholeGroupMarks();
  return freed;
}

}  // namespace extras
