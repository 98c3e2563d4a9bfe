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
#include <memory>
#include <set>
#include <string>

#include "ui/list_control.h"
#include "ui/list_text_element.h"
#include "win/gdiplus.h"

namespace extras {

constexpr int kNotifyRowCheckChanged = 20;

class CUIDuplicateListItem : public CUIListTextElement {
 public:
  ~CUIDuplicateListItem() override;
  LPCWSTR GetClass() const override { return L"DuplicateElementUI"; }
  // The row's pictures (shading, state, check box, tree frame, icons, strike line) are drawn
  // once into the row cache and drawn again only when they change; the texts are drawn on
  // every paint.
  void DrawItem(HDC dc, const RECT& rc) override;
  void DoEvent(TEventUI& event) override;
  // A new size drops the row cache.
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DropRowCache();
  bool HasRowCache() const { return m_cache != nullptr; }
  // How often the pictures were drawn into the cache (the tests' read-out).
  int PictureDraws() const { return m_pictureDraws; }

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
  // What the cached pictures were drawn from; another value draws them again.
  struct PictureKey {
    uint32_t flags = 0;
    int rowFrame = 0;
    int checkFrame = 0;
    bool enabled = true;
    int width = 0;
    int height = 0;
    int columns[3] = {0, 0, 0};  // widths of the columns that carry pictures
    const void* images[7] = {};  // the list's four pictures and the three column pictures
    bool operator==(const PictureKey&) const = default;
  };
  PictureKey MakePictureKey(UINT rowState, UINT checkState) const;
  void DrawPictures(const PictureKey& key);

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
  std::unique_ptr<Gdiplus::Bitmap> m_cache;  // 32-bit premultiplied, the row's size
  PictureKey m_cacheKey;
  RECT m_cacheCheck{0, 0, 0, 0};  // the check box in the cache (row coordinates); empty: none
  int m_pictureDraws = 0;
};

// The list of the duplicate and empty-folder windows (skin tag "duplicatelist"): the
// framework's list that paints only the rows in view, so that a result of many thousand
// rows scrolls and repaints in the time of a few. Rows that leave the view drop their row
// cache, so the caches held stay those of one view.
class CUIDuplicateList : public CUIList {
 public:
  LPCWSTR GetClass() const override { return L"DuplicateListUI"; }
  void DoPaint(HDC dc, const RECT& paint) override;
  // The wheel scrolls three rows and ends the header's fill mode (the columns hold their
  // widths while the rows move).
  void DoEvent(TEventUI& event) override;
  // Makes the skin loader know the tag (once per process).
  static void Register();

 private:
  int m_paintedFirst = 0, m_paintedEnd = 0;  // the rows of the last paint
};

}  // namespace extras
