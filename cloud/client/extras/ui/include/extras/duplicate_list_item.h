// CUIDuplicateListItem: the row of the duplicate and empty-folder lists. A framework text
// row that adds the group key, the file size, a check box with group-wide meaning, group
// shading with tree frames, a strike line over checked rows (the second frame, and red
// text, when every copy of the group is checked) and a folder cell that works like a link.
//
// The draw flags are those of CDuplicateRows (kDupShaded ...); the window that owns the
// rows keeps them in step with its model and repaints. The row reports a click in its
// check box as notification kNotifyRowCheckChanged (the check already flipped), a click in
// the folder cell as NotifyItemActivate and a right click as NotifyContextMenu.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "ui/list_control.h"
#include "ui/list_text_element.h"

namespace extras {

constexpr int kNotifyRowCheckChanged = 20;

class CUIDuplicateListItem : public CUIListTextElement {
 public:
  LPCWSTR GetClass() const override { return L"DuplicateElementUI"; }
  void DrawItem(HDC dc, const RECT& rc) override;
  void DoEvent(TEventUI& event) override;

  void SetGroupKey(const std::wstring& key) { m_key = key; }
  const std::wstring& GetGroupKey() const { return m_key; }
  void SetGroupStart(int start) { m_groupStart = start; }
  int GetGroupStart() const { return m_groupStart; }
  void SetFileSize(uint64_t size) { m_size = size; }
  uint64_t GetFileSize() const { return m_size; }
  void SetDrawFlags(uint32_t flags) { m_flags = flags; }
  uint32_t GetDrawFlags() const { return m_flags; }
  // The row's place in the owner's model.
  void SetRowIndex(int index) { m_row = index; }
  int GetRowIndex() const { return m_row; }
  // Sets the check box (shown) without notification.
  void SetChecked(bool checked);
  // Hit areas of the last drawing (window coordinates).
  RECT FolderCellRect() const { return m_folderCell; }
  RECT CheckRect() const { return m_checkRect; }
  bool IsFolderHot() const { return m_folderHot; }
  const std::set<int>& IconColumns() const { return m_iconColumns; }

 private:
  std::wstring m_key;
  int m_groupStart = 0;
  uint64_t m_size = 0;
  uint32_t m_flags = 0;
  int m_row = -1;
  bool m_folderHot = false;
  bool m_pressed = false;
  RECT m_folderCell{0, 0, 0, 0};
  RECT m_checkRect{0, 0, 0, 0};
  std::set<int> m_iconColumns;
};

// The list of the duplicate and empty-folder windows (skin tag "duplicatelist"): the
// framework's list that paints only the rows in view, so that a result of many thousand
// rows scrolls and repaints in the time of a few.
class CUIDuplicateList : public CUIList {
 public:
  LPCWSTR GetClass() const override { return L"DuplicateListUI"; }
  void DoPaint(HDC dc, const RECT& paint) override;
  // The wheel scrolls three rows and ends the header's fill mode (the columns hold their
  // widths while the rows move).
  void DoEvent(TEventUI& event) override;
  // Makes the skin loader know the tag (once per process).
  static void Register();
};

}  // namespace extras
