// The breadcrumb path bar above the file views: the current folder as a row of
// segments, each followed by an arrow that opens a menu of its sub-folders; a path
// icon with fixed root entries, recently visited paths, a refresh button, an edit
// mode in which a path is typed, back and forward through a history, and display
// names for path prefixes.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ui/edit_interface.h"
#include "ui/list_base.h"
#include "ui/list_element.h"

class CUIEditWnd;
class CUIDropDownWnd;
class CUIFilePathCtrl;

// The bar asks its owner for a folder's sub-folders (answered with SetSubFolders).
constexpr int NotifySubFolders = 11;

// A row of the path bar's drop-down menus; an empty text makes a separator row.
class CUIListPathElement : public CUIListElement {
 public:
  SIZE EstimateSize(SIZE available) override;
  void DrawItem(HDC dc, const RECT& rc) override;
  void SetMark(bool marked) { m_bMarked = marked; }
  bool IsMarked() const { return m_bMarked; }

 private:
  bool m_bMarked = false;
};

class CUIFilePathCtrl : public CUIBasicList, public IUIEdit {
 public:
  // What the last press hit.
  enum DropKind { kNone = 0, kEmptyPart = 1, kDropButton = 2, kSegmentText = 3, kSegmentArrow = 4 };
  static constexpr int kIconIndex = 9999;

  struct Segment {
    RECT rcText{0, 0, 0, 0};
    RECT rcArrow{0, 0, 0, 0};
    std::wstring text;
    UINT textState = 0;
    UINT arrowState = 0;
  };
  struct RootItem {
    std::wstring text;
    std::wstring path;
    TUIImageInfo image;
    bool selected = false;
    bool separatorAfter = false;
  };

  CUIFilePathCtrl();
  ~CUIFilePathCtrl() override;

  // IUIEdit
  bool IsReadOnly() override { return m_bEditLocked; }
  int GetLimitText() override { return 0; }
  RECT GetEditRect() override;
  DWORD GetEditStyle() override { return ES_AUTOHSCROLL; }
  void OnEditLostFocus() override;
  void OnEditClosed(bool closedByEnter, bool closedByEscape) override;
  void SetText(LPCWSTR text, bool notify, bool updateWindow) override;
  bool IsTransparent() override { return false; }
  CStdString GetInvalidChars() override { return CStdString(); }
  bool NeedCheckPos() override { return false; }
  HWND GetKeyForwardWindow() override { return nullptr; }

  // List side.
  const TUIFontInfo* GetItemTextStyle(UINT state) override;
  RECT GetListRect() const override;
  void OnDropDownClosed() override;

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  bool Activate() override;
  CStdString GetText() const override;
  void SetText(LPCWSTR text) override;
  UINT GetControlFlags() const override { return UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"UIFilePathCtrl"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  bool Navigate(const std::wstring& path, bool notify = true, bool noHistory = false, bool addToRecent = false,
                bool checkRoot = false, bool force = false);
  void GoBack();
  void GoForward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  void ForgetHistory(bool all);
  // The place `from` is now called `to`: the shown path, the history and the recent entries
  // at or below it name the new place; nothing is added to the history and nothing notified.
  void RenamePlace(const std::wstring& from, const std::wstring& to);
  std::wstring GetPath() const { return m_sPath; }
  std::wstring GetPathAt(int x, int y);
  void SetRootName(const std::wstring& path, const std::wstring& name);
  void AddRootItem(const std::wstring& text, const std::wstring& path, const TUIImageInfo& image, bool separatorAfter);
  void AddHiddenFolder(const std::wstring& name);
  void AddMergePattern(const std::wstring& pattern);
  void SetSubFolders(const std::vector<std::wstring>& paths) { m_subFolders = paths; }
  std::wstring GetDropDownFolder() const { return m_sDropFolder; }
  void SetPathCallback(std::function<bool(const std::wstring&)> callback) { m_callback = std::move(callback); }
  void BeginEdit();
  void SetEditLocked(bool locked) { m_bEditLocked = locked; }
  void SetShowIcon(bool show) { m_bShowIcon = show; }
  void SetShowLastArrow(bool show);
  void SetRightButtonWidth(int width);
  void SetDropButtonWidth(int width);
  void SetSeparatorHeight(int height) { m_nSeparatorHeight = height; }
  int GetSeparatorHeight() const { return m_nSeparatorHeight; }
  void SetFrameImage(const TUIImageInfo& image);
  void SetPanelImage(const TUIImageInfo& image);
  void SetArrowImage(const TUIImageInfo& image);
  void SetDownArrowImage(const TUIImageInfo& image);
  void SetBkImage(const TUIImageInfo& image);

  std::wstring ToDisplayPath(const std::wstring& path) const;
  std::wstring ToRealPath(const std::wstring& text) const;
  std::wstring RootNameOf(const std::wstring& path) const;
  std::wstring MatchedRootPrefix(const std::wstring& path) const;
  const TUIImageInfo* GetPathIcon(const std::wstring& displayPath);
  int MeasureSegment(const std::wstring& text);

  // State for callers and tests.
  const std::vector<Segment>& GetSegments() const { return m_segments; }
  const std::vector<std::wstring>& GetHistory() const { return m_history; }
  int GetHistoryIndex() const { return m_nHistory; }
  const std::vector<std::wstring>& GetRecent() const { return m_recent; }
  int GetDropKind() const { return m_nDropKind; }
  int GetDropIndex() const { return m_nDropIndex; }
  int GetHotIndex() const { return m_nHotIndex; }
  int GetFirstShownSegment() const { return m_nFirstShown; }
  bool IsShowLastArrow() const { return m_bShowLastArrow; }
  HWND GetEditWindow() const;
  HWND GetDropDownWindow() const;
  // Places every part for the control's rectangle as a paint would.
  void LayoutParts();

 private:
  static std::wstring Trim(const std::wstring& path);
  void BuildSegments();
  std::wstring JoinSegments(int last, bool finalSlash) const;
  void BuildRows();
  void Choose(const std::wstring& text);
  void CloseDropDown();
  void OpenEditWindow();
  void UpdateHot(POINT pt);
  RECT DropButtonRect() const;
  RECT RightButtonRect() const;

  TUIImageInfo m_frame;
  TUIImageInfo m_panel;
  TUIImageInfo m_arrow;
  TUIImageInfo m_downArrow;
  TUIImageInfo m_rightButton;
  UINT m_uFrameState = 0;
  UINT m_uDropState = 0;
  UINT m_uRightState = 0;
  UINT m_uIconState = 0;
  UINT m_uIconArrowState = 0;
  RECT m_rcIcon{0, 0, 0, 0};
  RECT m_rcIconArrow{0, 0, 0, 0};
  int m_nIconWidth = 30;
  int m_nRightWidth = 0;
  int m_nDropWidth = 0;
  int m_nSeparatorHeight = 3;
  bool m_bShowIcon = false;
  bool m_bShowLastArrow = true;
  bool m_bEditLocked = false;
  bool m_bFirstNavigation = true;
  std::wstring m_sPath;
  std::vector<std::wstring> m_history;
  int m_nHistory = -1;
  std::vector<std::wstring> m_recent;
  std::vector<std::wstring> m_mergePatterns;
  std::map<std::wstring, std::wstring> m_rootNames;
  std::vector<std::wstring> m_hidden;
  std::vector<RootItem> m_rootItems;
  std::vector<Segment> m_segments;
  std::vector<std::wstring> m_subFolders;
  std::wstring m_sDropFolder;
  int m_nDropKind = kNone;
  int m_nDropIndex = -1;
  int m_nHotIndex = -1;
  int m_nFirstShown = 0;
  POINT m_ptPress{0, 0};
  CUIEditWnd* m_pWindow = nullptr;
  CUIDropDownWnd* m_pDropDown = nullptr;
  std::function<bool(const std::wstring&)> m_callback;
  mutable std::recursive_mutex m_lock;
  bool m_bDying = false;
};
