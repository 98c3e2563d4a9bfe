// Private messages of the client's lists: between a list, its parent view and the
// rename edit. A number means one message per receiving window class (2171 is
// WM_LIST_START_DRAG to the list itself and WM_LIST_UPLOAD_REQUEST to its parent).
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>

#include "foundation/posted_records.h"
#include "mfc/cstring.h"
#include "win/user.h"

constexpr UINT WM_LIST_SELCHANGED = WM_USER + 1125;       // posted: wParam list window
constexpr UINT WM_LIST_ITEMCLICK = WM_USER + 1126;        // sent; the list takes the focus back
constexpr UINT WM_LIST_RCLICK = WM_USER + 1127;           // posted: lParam hit-test result, or 1 with Ctrl
// Posted: wParam 1 Enter, 2 double click; lParam the row's index then. The rows may change
// before it comes: the parent finds the row with the list's TakeOpenedRow (CSimpleListCtrl's
// or CBaseListCtrl's).
constexpr UINT WM_LIST_ITEM_OPEN = WM_USER + 1128;
constexpr UINT WM_LIST_DRAW = WM_USER + 1130;             // to itself: draw
constexpr UINT WM_LIST_LAYOUT = WM_USER + 1131;           // to itself: lay out (wParam, lParam)
constexpr UINT WM_LIST_EDIT_LABEL = WM_USER + 1132;       // to itself: wParam row, lParam redraw
constexpr UINT WM_LIST_RENAME_DONE = WM_USER + 1133;      // sent: wParam the number of an ItemRenameInfo (below)
constexpr UINT WM_LIST_DRAWN = WM_USER + 1134;            // posted after a pass
constexpr UINT WM_LIST_PREPARE_DRAG = WM_USER + 1135;     // sent: wParam row; nonzero cancels
constexpr UINT WM_LIST_ICON_SIZE_CHANGED = WM_USER + 1136;  // posted: wParam the caller's tag
constexpr UINT WM_LIST_SETFOCUS = WM_USER + 1138;         // posted
constexpr UINT WM_LIST_CONTEXT_MENU = WM_USER + 1139;     // sent
constexpr UINT WM_LIST_COLUMN_RESIZED = WM_USER + 1140;   // posted: a divider drag changed a width
constexpr UINT WM_LIST_COMMAND = WM_USER + 1141;          // posted: wParam command id
constexpr UINT WM_LIST_QUERY_IS_FOLDER = WM_USER + 1143;  // sent: wParam row, lParam column
constexpr UINT WM_LIST_CELLBUTTONCLICK = WM_USER + 1142;  // posted: lParam row whose badge was clicked
constexpr UINT WM_LIST_SORT_CHANGED = WM_USER + 1144;     // posted: wParam list window, lParam caller's value
constexpr UINT WM_LIST_INVIEWCHANGED = WM_USER + 1146;     // posted after a layout moved a row in or out of view
constexpr UINT WM_LIST_GROUPTITLECLICK = WM_USER + 1153;   // posted: wParam the number of a ListGroupKey (below)
constexpr UINT WM_LIST_START_DRAG = WM_USER + 1147;       // to itself: wParam row
constexpr UINT WM_LIST_UPLOAD_REQUEST = WM_USER + 1147;   // to the parent
// Sent to a list by a thread other than its own to bring a row into view there: only the
// window thread lays out and moves the scroll position.
constexpr UINT WM_LIST_ENSURE_VISIBLE = WM_USER + 1501;  // wParam row
constexpr UINT WM_LIST_LINKCLICK = WM_USER + 1147;        // posted to the parent: wParam row, lParam the number of a ListGroupKey
constexpr UINT WM_LIST_HITAREACLICK = WM_USER + 1148;     // posted: wParam list window, lParam the number of a ListButtonClick
constexpr UINT WM_LIST_BUSYCLICK = WM_USER + 1149;        // posted: the corner indicator was clicked
constexpr UINT WM_LIST_EMPTYPARTCLICK = WM_USER + 1152;   // posted: wParam the empty state's code, lParam the part
constexpr UINT WM_INPLACE_EDIT_END = WM_USER + 1150;      // from the rename edit

// The opens a list posted with WM_LIST_ITEM_OPEN (how, row) and its parent has not read yet,
// each with the key its row had then; the list's row lock guards it.
class PostedOpenNotes {
 public:
  void Note(WPARAM how, int row, const CString& key) {
    // A parent that never takes its opens leaves no more than a few behind.
    constexpr size_t kKept = 16;
    if (notes_.size() >= kKept) notes_.pop_front();
    notes_.push_back(Entry{how, row, key});
  }
  // The last note goes again (its post failed).
  void DropLast() {
    if (!notes_.empty()) notes_.pop_back();
  }
  // A row whose key changed before its open came is still the one.
  void Rekey(const CString& from, const CString& to) {
    for (Entry& e : notes_)
      if (e.key == from) e.key = to;
  }
  // The row a post names now: the row of the key noted for it (found by `rowOfKey`, -1 once
  // it went), the note forgotten as it is read; a post not noted (one a view made itself)
  // names the row at its index among `rowCount`, -1 past the end.
  template <class RowOfKey>
  int TakeRow(WPARAM how, LPARAM row, size_t rowCount, RowOfKey rowOfKey) {
    const auto found = std::find_if(notes_.begin(), notes_.end(),
                                    [&](const Entry& e) { return e.how == how && e.row == row; });
    if (found == notes_.end()) return row >= 0 && row < static_cast<LPARAM>(rowCount) ? static_cast<int>(row) : -1;
    const CString key = found->key;
    notes_.erase(found);
    return rowOfKey(key);
  }

 private:
  struct Entry {
    WPARAM how;
    int row;
    CString key;
  };
  std::deque<Entry> notes_;
};

// The records a list hands its parent go to PostedRecords, and the message carries their
// number (see foundation/posted_records.h): a number posted by anyone else takes nothing.

// What the user typed into a cell's rename edit.
struct ItemRenameInfo {
  int row;
  int column;
  CString newText;
  CString name;  // the row's name string
};

// A copy of a rename handed out for the time of one WM_LIST_RENAME_DONE send.
using HandedListRename = HandedForSend<ItemRenameInfo>;

// The rename sent under WM_LIST_RENAME_DONE's wParam; null for a number no list handed out.
inline std::unique_ptr<ItemRenameInfo> TakeListRename(WPARAM number) {
  return PostedRecords<ItemRenameInfo>::Take(static_cast<std::uintptr_t>(number));
}

// The group key of WM_LIST_LINKCLICK and WM_LIST_GROUPTITLECLICK.
struct ListGroupKey {
  CString key;
};

inline std::uintptr_t HandListGroupKey(const CString& key) {
  return PostedRecords<ListGroupKey>::Hand(std::make_unique<ListGroupKey>(ListGroupKey{key}));
}

// The key posted under `number`; null for a number no list handed out (or one taken).
inline std::unique_ptr<ListGroupKey> TakeListGroupKey(std::uintptr_t number) {
  return PostedRecords<ListGroupKey>::Take(number);
}
