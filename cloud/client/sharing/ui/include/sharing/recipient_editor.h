// COutLookRichEdit: the child window of the share-link dialog's mail and SMS page where the
// recipients are typed. Typed or pasted mail addresses and mobile numbers turn into framed
// chips (COutLookItem: icon by kind, text, close button) that flow left to right in rows;
// the text being typed sits in the embedded edit behind the last chip. Under the window a
// suggestion list offers past recipients, then mail-domain completions (SuggestionStore).
//
// The window keeps a one-pixel frame in its non-client area, tracks the mouse leaving it,
// wants every key of the dialog and scrolls vertically inside the height its parent gave
// it. After each layout it asks the parent for the rectangle it wants (OLN_REQUESTRESIZE,
// sent) and, when the items changed, posts OLN_CHANGED; a chip's close button reaches the
// parent as OLN_ITEMCOMMAND, and the parent removes the item (RemoveItem).
//
// The model is a RecipientList: ids from 100, never reused; a valid item goes into the
// history as it is added; a pasted list writes the history once. User-interface thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lists/dropdown_list.h"
#include "lists/embed_edit.h"
#include "lists/row_items.h"
#include "mfc/wnd.h"
#include "sharing/recipients.h"
#include "sharing/suggestions.h"
#include "win/coolsb.h"

// Notifications to the parent (WM_NOTIFY codes; OLN_CHANGED is a WM_COMMAND code).
constexpr UINT OLN_REQUESTRESIZE = 0xF001;
constexpr UINT OLN_ITEMCOMMAND = 0xF002;
constexpr WORD OLN_CHANGED = 0xF003;
constexpr UINT WM_RECIPIENT_COMMIT = WM_USER + 1000;  // wParam: the key that commits

struct OutLookResizeNotify {
  NMHDR hdr;
  RECT rect;  // the rectangle the editor wants, in the parent's client coordinates
};
struct OutLookItemNotify {
  NMHDR hdr;
  int itemId;
  int commandId;  // 1003: the item's close button
};

class COutLookRichEdit;

class COutLookItem : public IUIItemParent {
 public:
  static constexpr int kIconId = 1001, kLabelId = 1002, kCloseId = 1003;

  COutLookItem(COutLookRichEdit* owner, const skydesk::RecipientItem& item);

  void CreateParts(HWND host);
  void SetRect(int left, int top, int right, int bottom);
  // The text's width in the editor's font, held to 10..250, plus 50.
  int MeasureWidth(HDC dc);
  // Draws the parts and the frame; `dy` moves content coordinates to the window's.
  void Draw(HDC dc, int dy);
  CUIItemHost& Parts() { return host_; }

  int Id() const { return id_; }
  int Kind() const { return kind_; }
  const std::wstring& Text() const { return text_; }
  const RECT& Rect() const { return rect_; }
  int Width() const { return width_; }

  void InvalidateRect(const RECT* rect, BOOL erase) override;
  void ShowToolTip(BOOL, const std::wstring&) override {}

 private:
  COutLookRichEdit* owner_;
  CUIItemHost host_;
  int id_;
  RECT rect_{};
  int width_ = 0;
  std::wstring text_;
  int kind_;
};

class COutLookRichEdit : public CWnd {
 public:
  static constexpr int kEditId = 1001;
  static constexpr int kLineHeight = 24, kRowGap = 5, kItemGap = 5;
  static constexpr int kMaxItemText = 250;
  static constexpr UINT_PTR kSuggestTimer = 1000;

  COutLookRichEdit();
  ~COutLookRichEdit() override;

  // The history file ("suggest.ini" in the user's folder); read once at creation.
  void SetHistoryFile(const std::wstring& path) { historyFile_ = path; }
  // A hidden child window with the control id.
  BOOL Create(HWND parent, const RECT& rect, UINT id);

  int SetCueText(const std::wstring& text, int onFocus);
  // The texts of the mail and mobile items, in order.
  void GetRecipients(std::vector<std::wstring>& out) const;
  void ClearItems(bool relayout);
  int RemoveItem(int id, bool relayout);
  void RemoveLastItem();
  // Trims and adds one entry (0 when nothing was left of it); the edit is emptied.
  int AddRecipient(const std::wstring& text);
  // The pieces of a pasted list, laid out and remembered once.
  void AddRecipients(const std::vector<std::wstring>& texts);

  const std::vector<std::unique_ptr<COutLookItem>>& Items() const { return items_; }
  COutLookEmbedEdit& Edit() { return edit_; }
  CDropDownList& SuggestionList() { return list_; }
  bool SuggestionsShown() const;
  void ShowSuggestions(const std::wstring& prefix);
  void HideSuggestions();
  const skydesk::SuggestionStore& Suggestions() const { return store_; }
  int ScrollPos() const { return scrollY_; }
  // The vertical scroll bar shows while the rows overflow the height the parent gave.
  bool ScrollBarShown() const { return barShown_; }
  int ContentHeight() const { return contentHeight_; }
  HFONT Font() const { return font_; }

  void InvalidateItems(const RECT* rect);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Layout(bool scrollToEnd, bool notifyChange);
  void ScrollTo(int y);
  // Shows or hides the scroll bar for the content and the page and sets its range and
  // position; a bar that comes or goes changes the width, so the rows are laid out again.
  void FitScrollBar();
  void OnVScroll(WPARAM code);
  COutLookItem* HitTest(POINT content) const;
  COutLookItem* Find(int id) const;
  void Forget(COutLookItem* item);
  void OnEditChange();
  LRESULT OnEditKey(WPARAM key);
  void Commit();
  void FillSuggestions(const std::wstring& prefix);
  void Paint();
  void PaintFrame();
  void OnMouse(UINT message, WPARAM keys, POINT point);
  COutLookItem* MakeItem(const skydesk::RecipientItem& model, HDC dc);

  skydesk::SuggestionStore store_;
  skydesk::RecipientList model_{&store_};
  std::vector<std::unique_ptr<COutLookItem>> items_;
  COutLookEmbedEdit edit_;
  CDropDownList list_;
  std::wstring historyFile_;
  std::wstring cueText_;
  int cueOnFocus_ = 0;
  RECT margins_{10, 10, 20, 10};
  int borderWidth_ = 1;
  HFONT font_ = nullptr;
  bool tracking_ = false;
  COutLookItem* hot_ = nullptr;
  COutLookItem* pressed_ = nullptr;
  RECT listAnchor_{};
  std::wstring lastPrefix_;
  int scrollY_ = 0;
  int contentHeight_ = 0;
  bool adding_ = false;  // AddRecipient empties the edit: its change notice is ours
  bool barShown_ = false;
  bool fitting_ = false;      // FitScrollBar's own layout is running
  bool lastToEnd_ = true;     // the last layout's scroll direction, kept by the bar's relayout
};
