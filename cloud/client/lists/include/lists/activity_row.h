// CUIListExpandElement: a row of the operation history (the activity feed) in a
// framework list. One row tells one thing the user did in the cloud space as a line of
// coloured text with links, a kind icon, a file icon and the time; a row that touched
// several files opens (one expanded row per list) to show a CUIExpandLabel per file
// underneath, in an entry container the row owns.
//
// Life of a row: the history dialog makes it, gives it the link colour and the record
// (SetActivity), asks for the thumbnail of GetThumbnailPath and hands it over
// (SetThumbnail). A release on the row's top line of an expandable row toggles it:
// expanding makes a fresh entry container and sends NotifyItemExpanded, on which the
// dialog calls BuildEntryLabels; collapsing sends NotifyItemCollapsed and keeps the labels
// hidden until the next expand. A release on a link sends NotifyLink; GetLinkTarget then
// says where it leads.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lists/activity_text.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/list_text_element.h"

// Pictures of cloud files, from the client's icon and thumbnail caches.
class IActivityFileIcons {
 public:
  // The local cache root of the user's cloud mirror.
  virtual std::wstring GetDiskRoot() = 0;
  // A picture of the file at path (its thumbnail, else its type's icon) of size pixels;
  // the caller owns it; null when there is none.
  virtual Gdiplus::Image* GetImageOrIcon(const std::wstring& path, int size) = 0;
  // The icon of a file name's type at size pixels; the caller owns it; null for none.
  virtual Gdiplus::Image* GetFileImage(const std::wstring& name, int size) = 0;

 protected:
  ~IActivityFileIcons() = default;
};

// Where the rows made from now on take their file pictures (null: rows show none).
void SetActivityFileIcons(IActivityFileIcons* icons);

class CUIListExpandElement : public CUIListTextElement, public IContainerUI {
 public:
  static constexpr int kEntryHeight = 25;  // one file line of an expanded row
  static constexpr int kMaxLinks = 8;

  CUIListExpandElement();
  ~CUIListExpandElement() override;

  void SetLinkColor(const std::wstring& colour);
  void SetActivity(const ActivityRecord& record);
  const std::wstring& GetThumbnailPath() const { return m_thumbnailPath; }
  int GetActivityKind() const { return m_record.kind; }
  // Takes a copy of the image as the file icon (null changes nothing).
  void SetThumbnail(Gdiplus::Image* source);
  void BuildEntryLabels();
  std::wstring GetLinkTarget() const;

  bool IsExpandable() const { return m_expandable; }
  const std::wstring& GetMarkupText() const { return m_markup; }
  const TUIImageInfo& GetKindIcon() const { return m_kindIcon; }
  const TUIImageInfo& GetFileIcon() const { return m_fileIcon; }
  int GetHotLink() const { return m_hotLink; }
  int GetLinkCount() const { return m_linkCount; }
  RECT GetLinkRect(int index) const;
  CUIVerticalLayout* GetEntryContainer() const { return m_entries; }
  int GetEntryListHeight() const { return m_entryListHeight; }
  // The row's first line (the whole row while collapsed).
  RECT GetTopLineRect() const;
  // Sets the visibility of the file labels, then of the row.
  virtual void SetVisibleWithChildren(bool visible);

  // IListItemUI
  void DrawItem(HDC dc, const RECT& rc) override;
  bool IsExpanded() const override { return m_expanded; }
  bool Expand(bool expand) override;

  // Control side.
  CUIControl* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;
  void SetManager(CUIPaintManager* manager, CUIControl* parent) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"ListExpandElementUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  LPVOID GetInterface(LPCWSTR name) override;

  // IContainerUI: the file labels.
  CUIControl* GetItemAt(int index) const override;
  int GetCount() const override;
  bool Add(CUIControl* control) override;
  bool Remove(CUIControl*) override { return false; }
  void RemoveAll() override;

 private:
  void RebuildText();
  int LineHeight();

  bool m_expandable = false;
  bool m_expanded = false;
  int m_entryListHeight = 0;  // file labels x kEntryHeight while measured expanded
  std::wstring m_markup;
  std::wstring m_thumbnailPath;
  std::wstring m_linkColour = L"ED9529";
  TUIImageInfo m_kindIcon;  // from the skin
  TUIImageInfo m_fileIcon;  // m_fileImage
  std::unique_ptr<Gdiplus::Image> m_fileImage;
  ActivityRecord m_record;
  CUIVerticalLayout* m_entries = nullptr;  // owned
  std::vector<std::unique_ptr<Gdiplus::Image>> m_entryIcons;  // the labels' icons
  int m_linkCount = 0;
  int m_hotLink = -1;
  RECT m_linkRects[10]{};
};
