// Base of every windowless control: name, text, tooltip, rectangle, visibility,
// enabled and focus state, the paint manager of its window and its parent; input
// arrives through DoEvent, notifications leave through the manager. Also the
// attribute value parsers all controls use.
#pragma once
#include "ui/ui_event.h"
#include "ui/ui_image.h"
#include "ui/ui_string.h"
#include "ui/ui_style.h"
#include "win/gdi.h"

class CUIPaintManager;

class CUIControl : public INotifyUI {
 public:
  CUIControl();

  // Virtual operations (in the framework's slot order).
  void Notify(TNotifyUI& msg) override;
  virtual ~CUIControl();
  virtual CStdString GetName() const;
  virtual void SetName(LPCWSTR name);
  virtual UINT GetID() const;
  virtual void SetID(UINT id);
  virtual LPVOID GetInterface(LPCWSTR name);
  virtual bool Activate();
  virtual CUIControl* GetParent() const;
  virtual CStdString GetText() const;
  virtual void SetText(LPCWSTR text);
  virtual CStdString GetToolTip() const;
  virtual void SetToolTip(LPCWSTR text);
  virtual WCHAR GetShortcut() const;
  virtual void SetShortcut(WCHAR ch);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR tag);
  virtual void SetFocus();
  virtual bool IsVisible() const;
  virtual bool IsEnabled() const;
  virtual bool IsFocused() const;
  virtual void SetVisible(bool visible = true, bool internal = false);
  virtual void SetEnabled(bool enable = true);
  virtual bool IsOwnVisible() const;
  virtual void SetOwnVisible(bool visible);
  virtual CUIControl* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags);
  virtual CUIPaintManager* GetManager() const;
  virtual void SetManager(CUIPaintManager* manager, CUIControl* parent);
  virtual RECT GetPos() const;
  virtual void SetPos(RECT rc);
  virtual UINT GetControlFlags() const;
  virtual void SetControlFlags(UINT flags);
  virtual void Init();
  virtual void DoEvent(TEventUI& event);
  virtual void SetAttribute(LPCWSTR name, LPCWSTR value);
  virtual LPCWSTR GetClass() const = 0;
  virtual SIZE EstimateSize(SIZE available) = 0;
  virtual void DoPaint(HDC dc, const RECT& paint) = 0;
  virtual int GetStateIndex(UINT state) const;
  virtual bool IsUpdateNeeded() const;
  virtual void NeedUpdate(bool update);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual bool IsHot() const;
  virtual bool IsFocusable() const;
  virtual void SetFocusable(bool focusable);
  virtual bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style);
  virtual bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image);
  virtual bool SetColorAttribute(LPCWSTR property, const tagTUIColorInfo& color);
  virtual bool SetIconAttribute(LPCWSTR property, const TUIIconInfo& icon);
  virtual bool SetBkImageAttribute(LPCWSTR property, const TUIBkImageInfo& image);
  virtual bool SetListSubItemAttribute(LPCWSTR property, const TUIListSubItemInfo& item);

  // Non-virtual helpers.
  void SetPos(int left, int top, int right, int bottom) { SetPos(RECT{left, top, right, bottom}); }
  void Invalidate();
  void UpdateLayout();
  bool SetTimer(UINT timerId, UINT elapse);
  bool KillTimer(UINT timerId);
  void SetXmlLine(int line) { m_nXmlLine = line; }
  int GetXmlLine() const { return m_nXmlLine; }

  static RECT ParseRect(LPCWSTR text);
  static SIZE ParseSize(LPCWSTR text);
  static COLORREF ParseRGB(LPCWSTR text);
  static int ParseImageDrawMode(LPCWSTR word);
  static void ParseTextStyle(LPCWSTR name, LPCWSTR value, UINT& style);
  static void ParseEditStyle(LPCWSTR name, LPCWSTR value, DWORD& style);
  // The alignment words of an "align" value ("left,vcenter", "center,middle", "right,top"...):
  // read word by word, so that "vcenter" (the vertical centre) is never taken for "center".
  struct TAlignWords {
    bool horizontal = false;  // any of left, center, right
    bool center = false;
    bool right = false;
    bool vertical = false;  // any of top, middle (vcenter), bottom
    bool middle = false;
    bool bottom = false;
  };
  static TAlignWords ParseAlignWords(LPCWSTR value);

  CUIControl(const CUIControl&) = delete;
  CUIControl& operator=(const CUIControl&) = delete;

 protected:
  // Whether a search with these flags may look at this control at all: visible,
  // enabled and under the point (data) when the flags ask for it.
  bool PassesFindGates(LPVOID data, UINT flags) const;
  CUIPaintManager* m_pManager = nullptr;
  CUIControl* m_pParent = nullptr;
  WCHAR m_chShortcut = 0;
  CStdString m_sName;
  CStdString m_sText;
  CStdString m_sToolTip;
  UINT_PTR m_pTag = 0;
  RECT m_rcItem{0, 0, 0, 0};
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bFocused = false;
  bool m_bUpdateNeeded = true;
  bool m_bHot = false;
  bool m_bOwnVisible = true;
  UINT m_nID = 0;
  UINT m_uControlFlags = 0;
  bool m_bFocusable = true;
  int m_nXmlLine = 0;
};

// The native edit style bit that asks an edit for an end ellipsis.
constexpr DWORD UI_ES_ENDELLIPSIS = 0x8000;

// A control that the keyboard presses (Enter, Space) while it has the focus: the buttons.
inline bool PressesOnKeys(const CUIControl* control) {
  return control != nullptr && (control->GetControlFlags() & UIFLAG_PRESSKEYS) != 0;
}
