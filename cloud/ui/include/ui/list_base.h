// The common base of every control that shows a column of selectable items: a
// container of list items that answers them as their owner. It keeps the selection
// and everything the items share when they paint: item height and left margin, the
// images of every item role (with per-size caches of pre-stretched frames), the text
// styles per state, three hover buttons and the corner outlines of a drop-down.
#pragma once
#include <map>
#include <vector>

#include "ui/container.h"
#include "ui/list_interfaces.h"

class CUIBasicList : public CUIContainer, public IUIList {
 public:
  CUIBasicList();
  ~CUIBasicList() override;

  // IUIListOwner
  int GetCurSel() const override;
  bool SelectItem(int index) override;
  void SetItemCheck(int index, bool checked) override;
  bool GetItemCheck(int index) override;
  void DoEvent(TEventUI& event) override;

  // IUIList
  const TUIImageInfo* GetDefaultImage() override;
  const TUIImageInfo* GetListImage(LPCWSTR name) override;
  const TUIFontInfo* GetItemTextStyle(UINT state) override;
  RECT GetListRect() const override;
  void OnDropDownClosed() override;
  int GetItemHeight() const override;
  int GetItemLeftMargin() const override;
  int GetSpanLeft() const override { return m_rcSpan.left; }
  int GetSpanRight() const override { return m_rcSpan.right; }
  int GetSpanTop() const override { return m_rcSpan.top; }
  int GetSpanBottom() const override { return m_rcSpan.bottom; }
  int GetShadowLeft() const override { return m_listBkImage.rcShadow.left; }
  int GetShadowRight() const override { return m_listBkImage.rcShadow.right; }
  int GetShadowTop() const override { return m_listBkImage.rcShadow.top; }
  int GetShadowBottom() const override { return m_listBkImage.rcShadow.bottom; }
  SIZE GetReservedSize() const override { return m_szReserved; }
  SIZE GetButtonSize(int button) const override;
  CStdString GetButtonText(int button) const override;
  CStdString GetButtonTip(int button) const override;
  bool IsButtonHoverShow(int button) const override;
  std::vector<POINT> GetTopLeftCorner() const override;
  std::vector<POINT> GetTopRightCorner() const override;
  std::vector<POINT> GetBottomRightCorner() const override;
  std::vector<POINT> GetBottomLeftCorner() const override;
  int GetColumnWidth(int column) const override;
  int GetColumnCount() const override;
  bool IsColumnReserved() const override;
  int GetColumnType(int column) const override;
  UINT GetColumnFormat(int column) const override;
  SIZE GetIconSize() const override { return m_szIcon; }
  int GetShowType() const override { return m_nShowType; }
  bool IsCanSelect() const override { return m_bCanSelect; }
  bool IsCanEdit() const override { return m_bCanEdit; }
  bool IsMultiSelect() const override { return m_bMultiSel; }
  bool IsAutoUpdate() const override;
  bool IsDropDownActivating() const override { return m_bDropDownActivate; }
  const TUIImageInfo* GetCachedStateImage(LPCWSTR name, int index, int width, int height) override;
  void ClearImageCache() override;
  void EnsureVisible(int index) override;
  bool ExpandItem(int index, bool expand) override;
  int GetExpandedItem() const override;

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  CStdString GetText() const override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;
  int GetScrollOffset() const override;
  bool Add(CUIControl* control) override;

  // Setters (each repaints unless noted).
  void SetListBkImage(const TUIImageInfo& image);
  void SetItemBkImage(const TUIImageInfo& image);
  void SetItemStatusImage(const TUIImageInfo& image);
  void SetCheckBoxImage(const TUIImageInfo& image);
  void SetSeparatorImage(const TUIImageInfo& image);
  void SetProgressBarImage(const TUIImageInfo& image);
  void SetVScrollImage(const TUIImageInfo& image);
  void SetItemIconImage(const TUIImageInfo& image);
  void SetHeaderImage(const TUIImageInfo& image);
  void SetButtonImage(int button, const TUIImageInfo& image);
  void SetButtonSize(int button, int cx, int cy);
  void SetButtonText(int button, LPCWSTR text);
  void SetButtonTip(int button, LPCWSTR text);      // no repaint
  void SetButtonHoverShow(int button, bool show);   // no repaint
  void SetShowType(int type);
  void SetItemHeight(int height);
  void SetItemLeftMargin(int margin);
  void SetCanSelect(bool canSelect);
  bool SetSpanSize(int left, int top, int right, int bottom);
  void SetIconSize(int cx, int cy);
  void SetItemTextStyles(const TUIFontInfo& normal, const TUIFontInfo& focus, const TUIFontInfo& push,
                         const TUIFontInfo& disable);
  void SetCorners(std::vector<POINT> topLeft, std::vector<POINT> topRight, std::vector<POINT> bottomRight,
                  std::vector<POINT> bottomLeft);
  bool IsDropDownKeptOnScreen() const { return m_bKeepOnScreen; }
  bool IsDropDownClosedOnFocusLoss() const { return m_bCloseOnFocusLoss; }
  void SetDropDownActivating(bool activate) { m_bDropDownActivate = activate; }
  const TUIImageInfo* GetButtonImage(int button) const;
  const TUIImageInfo& GetProgressImage() const { return m_progressImage; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  // Container-order access to the items (the header, if any, counts).
  int GetChildCount() const { return m_items.GetSize(); }
  CUIControl* GetChildAt(int position) const { return m_items.GetAt(position); }

 protected:
  using ImageCache = std::map<int, TUIImageInfo>;
  static void FreeCache(ImageCache& cache);
  // Stores an image of an item role and repaints (dropping the frame caches when asked).
  void StoreImage(TUIImageInfo& slot, const TUIImageInfo& image, bool dropCache);

  int m_iCurSel = -1;
  RECT m_rcList{0, 0, 0, 0};
  TUIImageInfo m_listBkImage;
  TUIImageInfo m_vscrollImage;
  TUIImageInfo m_itemBkImage;
  TUIImageInfo m_itemStatusImage;
  TUIImageInfo m_itemIconImage;
  TUIImageInfo m_checkBoxImage;
  TUIImageInfo m_separatorImage;
  TUIImageInfo m_headerImage;
  TUIImageInfo m_progressImage;
  TUIImageInfo m_buttonImages[3];
  TUIFontInfo m_textStyles[4];  // normal, focus, push, disable
  int m_nHeaderHeight = 25;
  int m_nItemHeight = 22;
  int m_nItemLeftMargin = 30;
  bool m_bDropDownActivate = true;
  ImageCache m_stateCache;
  ImageCache m_bkCache;
  ImageCache m_progressCache;
  RECT m_rcSpan{1, 3, 1, 3};  // left, top, right, bottom
  bool m_bCanSelect = true;
  bool m_bCanEdit = false;
  bool m_bMultiSel = false;
  std::vector<POINT> m_corners[4];
  SIZE m_szIcon{0, 0};
  SIZE m_szReserved{0, 0};
  SIZE m_szButtons[3]{};
  CStdString m_sButtonTexts[3];
  CStdString m_sButtonTips[3];
  bool m_bHoverShow[3]{};
  int m_nShowType = UILIST_SHOW_LIST;
  bool m_bKeepOnScreen = false;
  bool m_bCloseOnFocusLoss = true;
};
