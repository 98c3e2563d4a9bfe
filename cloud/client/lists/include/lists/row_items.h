// Light widgets inside the rows of hand-drawn pop-up lists: a row is no window, so its
// text labels, image buttons and pictures are CUIItem objects that the row's CUIItemHost
// keeps, hit-tests, feeds with mouse input and draws into the row's device context. A
// button reports a click by posting WM_COMMAND with its id to the owner window.
//
// Example: a row with a delete button
//   host.SetOwnerWindow(listWindow);
//   auto* button = new CUIItemButton(1003);
//   button->SetImage(closeImage, 3, false);     // normal, hot, pressed frames
//   host.AddItem(button);                       // the host owns it from here
//   button->SetRect(&r, false);
//   ... host.OnLButtonDown / OnLButtonUp inside r posts WM_COMMAND 1003 to listWindow.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/gdiplus.h"
#include "win/window.h"

class CUIItemHost;

// The row that hosts items: it repaints parts of itself and shows one tooltip.
class IUIItemParent {
 public:
  virtual void InvalidateRect(const RECT* rect, BOOL erase) = 0;
  virtual void ShowToolTip(BOOL show, const std::wstring& text) = 0;

 protected:
  ~IUIItemParent() = default;
};

class CUIItem {
 public:
  enum Kind { kPlain = 0, kLabel = 1, kButton = 2, kImage = 3 };

  explicit CUIItem(int id) : m_id(id) {}
  virtual ~CUIItem() = default;
  CUIItem(const CUIItem&) = delete;
  CUIItem& operator=(const CUIItem&) = delete;

  virtual void SetOwnerWindow(HWND owner) { m_owner = owner; }
  // hasTip: whether the item has a tooltip at all; the text may still be empty.
  virtual void GetToolTip(std::wstring* text, int* hasTip) {
    (void)text;
    if (hasTip) *hasTip = 1;
  }
  // Returns 1 when the item set the cursor.
  virtual int OnSetCursor(int* handled) {
    if (handled) *handled = 0;
    return 0;
  }
  virtual void Draw(HDC dc, const RECT& rect) {
    (void)dc;
    (void)rect;
  }
  virtual void OnMouseEnter(UINT keys, int x, int y) { (void)keys, (void)x, (void)y; }
  virtual void OnMouseMove(UINT keys, int x, int y) { (void)keys, (void)x, (void)y; }
  virtual void OnMouseLeave() {}
  virtual void OnLButtonDown(UINT keys, int x, int y) { (void)keys, (void)x, (void)y; }
  // A release counts as handled unless the item passes releases through.
  virtual void OnLButtonUp(UINT keys, int x, int y, int* handled);
  virtual void OnLButtonDblClk(UINT keys, int x, int y, int* handled) { CUIItem::OnLButtonUp(keys, x, y, handled); }

  void SetHost(CUIItemHost* host) { m_host = host; }
  // Null means empty.
  void SetRect(const RECT* rect, bool redraw);
  void Invalidate(bool erase);
  void SetVisible(bool visible, bool redraw);
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  void SetGroup(int group) { m_group = group; }
  void SetToolTip(const std::wstring& text) { m_tooltip = text; }

  int GetKind() const { return m_kind; }
  int GetId() const { return m_id; }
  int GetGroup() const { return m_group; }
  bool IsPassThrough() const { return m_passThrough; }
  bool IsPressed() const { return m_pressed; }
  RECT GetRect() const { return m_rect; }
  const std::wstring& GetToolTipText() const { return m_tooltip; }
  bool IsVisible() const { return m_visible; }
  bool IsEnabled() const { return m_enabled; }
  bool IsHot() const { return m_hot; }
  HWND GetOwnerWindow() const { return m_owner; }

 protected:
  bool Contains(int x, int y) const;

  CUIItemHost* m_host = nullptr;
  HWND m_owner = nullptr;  // receives WM_COMMAND from buttons
  int m_kind = kPlain;
  int m_id;
  RECT m_rect{};  // in the row's coordinates
  bool m_visible = true;
  bool m_hot = false;
  bool m_pressed = false;
  bool m_enabled = true;
  int m_group = 0;  // counts when the host's filter is -1, equals it, or this is -1
  std::wstring m_tooltip;
  bool m_passThrough = false;  // releases on it are not reported as handled
};

class CUIItemLabel : public CUIItem {
 public:
  explicit CUIItemLabel(int id);
  void SetText(const std::wstring& text, UINT format, bool redraw);
  void SetTextColor(COLORREF colour) { m_colour = colour; }
  const std::wstring& GetText() const { return m_text; }
  UINT GetFormat() const { return m_format; }

  void Draw(HDC dc, const RECT& rect) override;
  // A label never takes a release, so the row's own release handling runs.
  void OnLButtonUp(UINT, int, int, int*) override {}
  void OnLButtonDblClk(UINT keys, int x, int y, int*) override { OnLButtonDown(keys, x, y); }

 private:
  UINT m_format = 0;
  std::wstring m_text;
  COLORREF m_colour = 0;
};

class CUIItemButton : public CUIItem {
 public:
  static constexpr int kAlignCentre = 3;

  explicit CUIItemButton(int id);
  // The image is a strip of frames (normal, hot, pressed, disabled); 0 frames count as 1.
  // Not owned.
  void SetImage(Gdiplus::Image* image, int frames, bool redraw);
  void SetAlignment(int mode, bool redraw);
  void SetHandCursor(bool hand) { m_handCursor = hand; }
  // The frame Draw shows: 3 disabled, 2 pressed, 1 hot, 0 otherwise.
  int CurrentFrame() const;

  void GetToolTip(std::wstring* text, int* hasTip) override;
  int OnSetCursor(int* handled) override;
  void Draw(HDC dc, const RECT& rect) override;
  void OnMouseEnter(UINT keys, int x, int y) override { OnMouseMove(keys, x, y); }
  void OnMouseMove(UINT keys, int x, int y) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT keys, int x, int y) override;
  void OnLButtonUp(UINT keys, int x, int y, int* handled) override;
  void OnLButtonDblClk(UINT keys, int x, int y, int* handled) override;

 private:
  Gdiplus::Image* m_image = nullptr;
  int m_frameWidth = 0;
  bool m_handCursor = false;
  int m_alignment = 0;
};

class CUIItemImage : public CUIItem {
 public:
  enum DrawMode { kNatural = 0, kStretch = 1, kLeftPart = 2 };

  explicit CUIItemImage(int id);
  void SetImage(Gdiplus::Image* image, bool redraw);  // not owned
  void SetDrawMode(int mode) { m_mode = mode; }
  void SetMaxWidth(int width) { m_maxWidth = width; }

  void Draw(HDC dc, const RECT& rect) override;

 private:
  Gdiplus::Image* m_image = nullptr;
  int m_mode = kStretch;
  int m_maxWidth = 0;
};

// The items of one row: owned, in adding order (later ones lie on top for hit tests).
class CUIItemHost {
 public:
  explicit CUIItemHost(IUIItemParent* row) : m_row(row) {}
  ~CUIItemHost() { RemoveAll(false); }
  CUIItemHost(const CUIItemHost&) = delete;
  CUIItemHost& operator=(const CUIItemHost&) = delete;

  void SetOwnerWindow(HWND owner) { m_owner = owner; }
  HWND GetOwnerWindow() const { return m_owner; }
  void SetRect(int left, int top, int right, int bottom) { m_rect = RECT{left, top, right, bottom}; }
  RECT GetRect() const { return m_rect; }
  void SetFocusRects(bool on) { m_focusRects = on; }
  void SetGroupFilter(int group) { m_groupFilter = group; }
  // Takes the item; returns its index. The first item of an id is the one FindItem gives.
  int AddItem(CUIItem* item);
  CUIItem* FindItem(int id) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }
  void RemoveAll(bool redraw);
  CUIItem* ItemFromPoint(int x, int y) const;
  CUIItem* GetHotItem() const { return m_hot; }
  CUIItem* GetCapturedItem() const { return m_captured; }
  // Null means the host rectangle.
  void Invalidate(const RECT* rect, bool erase);
  void ShowToolTip(bool show, const std::wstring& text);
  void Draw(HDC dc);
  void OnMouseMove(UINT keys, int x, int y);
  void OnMouseLeave();
  // True when an item took the press.
  bool OnLButtonDown(UINT keys, int x, int y);
  void OnLButtonUp(UINT keys, int x, int y, int* handled);
  void OnLButtonDblClk(UINT keys, int x, int y, int* handled);
  // The hot item's cursor; 1 when it set one.
  int OnSetCursor(int* handled);

 private:
  bool Counts(const CUIItem* item) const;

  IUIItemParent* m_row;
  bool m_focusRects = false;  // a focus rectangle around each drawn item
  HWND m_owner = nullptr;
  RECT m_rect{};
  std::vector<CUIItem*> m_items;  // owned
  std::map<int, CUIItem*> m_byId;
  int m_groupFilter = -1;
  CUIItem* m_hot = nullptr;
  CUIItem* m_captured = nullptr;  // the item of the last left-button press
};
