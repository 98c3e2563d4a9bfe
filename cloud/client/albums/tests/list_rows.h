// Rows of the picture lists read and changed by index. A photo list's drawing thread builds
// its groups again on request (an update ended, the grouping changed) and puts the rows in
// the groups' order: a row's index is its place in that order, so an index found (FindItem,
// a loop over the rows) is used under the same hold of the list's lock, or the regroup may
// move another row to it in between. The lock is never held while pumping or waiting: the
// list's window thread is the test's own.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "albums/photo_list_ctrl.h"
#include "win/text.h"

namespace album_test {

// The rows' sub texts (the keys the views gave them), in row order at one moment.
inline std::vector<CString> RowSubTexts(skydesk::CPhotoListCtrlEx& list) {
  skydesk::CPhotoRowsLock hold(list);
  std::vector<CString> out;
  for (int i = 0; i < list.GetItemCount(1, 1); ++i) out.push_back(list.GetItemSubText(i));
  return out;
}

// Selects exactly the rows of these keys, each found and selected while the rows stand still.
inline void SelectKeys(skydesk::CPhotoListCtrlEx& list, std::initializer_list<const wchar_t*> keys) {
  skydesk::CPhotoRowsLock hold(list);
  list.SelectAllItems(FALSE);
  for (const wchar_t* key : keys) {
    const int row = list.FindItem(key);
    ASSERT_GE(row, 0) << win::WideToUtf8(key);
    list.SetItemSelected(row, TRUE);
  }
}

// The picture in the key's row; null for the default one. The row must be there.
inline Gdiplus::Image* CellImageOf(skydesk::CPhotoListCtrlEx& list, const wchar_t* key) {
  skydesk::CPhotoRowsLock hold(list);
  const int row = list.FindItem(key);
  EXPECT_GE(row, 0) << win::WideToUtf8(key);
  return row >= 0 ? list.GetCellImage(row, 0) : nullptr;
}

}  // namespace album_test
