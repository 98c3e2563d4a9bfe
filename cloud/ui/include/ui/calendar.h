// The month calendar: a header with previous and next buttons and the title, a row
// of weekday names starting on Sunday, and six weeks of day cells. A click on a day
// of the shown month selects it; a day of a neighbouring month or an arrow turns
// the month.
#pragma once
#include "ui/container.h"

class CUICalendarElement;

// The looks owners fill in: text styles by day group and state, images, layout.
struct TUICalendarStyle {
  TUIFontInfo dayStyles[4];    // shown month: normal, hot, pushed, unused
  TUIFontInfo todayStyles[4];
  TUIFontInfo prevStyles[4];
  TUIFontInfo nextStyles[4];
  TUIFontInfo weekStyle;
  TUIFontInfo titleStyle;
  TUIImageInfo bkImage;
  TUIImageInfo dayBkImage;
  TUIImageInfo prevDayBkImage;
  TUIImageInfo nextDayBkImage;
  TUIImageInfo prevButtonImage;
  TUIImageInfo nextButtonImage;
  COLORREF bkColor = UI_NO_COLOR;
  int insetLeft = 0;
  int insetRight = 0;
  int insetTop = 0;
  int headerHeight = 21;
  int weekHeight = 22;
  int columnGap = 2;
  int rowGap = 1;
  int cellWidth = 22;
  int cellHeight = 21;
};

class IUICalendarOwner {
 public:
  virtual CUICalendarElement* GetSelectedItem() = 0;
  virtual void SelectItem(CUICalendarElement* cell) = 0;
  virtual void PrevMonth(int day) = 0;
  virtual void NextMonth(int day) = 0;
  virtual void SetDay(int day) = 0;
  virtual TUICalendarStyle* GetStyle() = 0;
  virtual void DoEvent(TEventUI& event) = 0;

 protected:
  ~IUICalendarOwner() = default;
};

class IUICalendarItem {
 public:
  virtual void SetOwner(CUIControl* owner) = 0;
  virtual IUICalendarOwner* GetOwner() = 0;
  virtual bool IsSelected() = 0;
  virtual void Select(bool select) = 0;
  virtual void DrawItem(HDC dc) = 0;
  virtual int GetKind() = 0;
  virtual void SetKind(int kind) = 0;

 protected:
  ~IUICalendarItem() = default;
};

// Cell kinds.
enum TUICalendarCellKind {
  UICAL_PREV_BUTTON = 1,
  UICAL_TITLE = 2,
  UICAL_NEXT_BUTTON = 3,
  UICAL_WEEKDAY = 4,
  UICAL_PREV_DAY = 5,
  UICAL_DAY = 6,
  UICAL_NEXT_DAY = 7,
};

class CUICalendarElement : public CUIControl, public IUICalendarItem {
 public:
  CUICalendarElement() = default;
  ~CUICalendarElement() override = default;

  LPVOID GetInterface(LPCWSTR name) override;
  UINT GetControlFlags() const override { return UIFLAG_WANTRETURN; }
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"UICalenderElement"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  void SetOwner(CUIControl* owner) override;
  IUICalendarOwner* GetOwner() override { return m_pOwner; }
  bool IsSelected() override { return m_bSelected; }
  void Select(bool select) override;
  void DrawItem(HDC dc) override;
  int GetKind() override { return m_nKind; }
  void SetKind(int kind) override { m_nKind = kind; }

  bool IsToday() const { return m_bToday; }
  void SetToday(bool today) { m_bToday = today; }
  void SetSelectedFlag(bool selected) { m_bSelected = selected; }
  UINT GetState() const { return m_uState; }

 private:
  IUICalendarOwner* m_pOwner = nullptr;
  bool m_bSelected = false;
  int m_nKind = 0;
  bool m_bToday = false;
  UINT m_uState = 0;
  POINT m_ptPress{0, 0};
  UINT m_uTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
};

class CUICalendar : public CUIContainer, public IUICalendarOwner {
 public:
  static constexpr int kCellCount = 52;
  static constexpr int kFirstDayCell = 10;

  CUICalendar();
  ~CUICalendar() override;

  LPVOID GetInterface(LPCWSTR name) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  LPCWSTR GetClass() const override { return L"UICalender"; }
  void DoPaint(HDC dc, const RECT& paint) override;

  CUICalendarElement* GetSelectedItem() override { return m_pSelected; }
  void SelectItem(CUICalendarElement* cell) override;
  void PrevMonth(int day) override;
  void NextMonth(int day) override;
  void SetDay(int day) override;
  TUICalendarStyle* GetStyle() override { return &m_style; }
  void DoEvent(TEventUI& event) override { CUIContainer::DoEvent(event); }

  void SetDate(int year, int month, int day);
  int GetYear() const { return m_nYear; }
  int GetMonth() const { return m_nMonth; }
  int GetDay() const { return m_nDay; }
  CUICalendarElement* GetCell(int index) const;

 private:
  void EnsureCells();

  CUICalendarElement* m_pSelected = nullptr;
  TUICalendarStyle m_style;
  int m_nYear = 0;
  int m_nMonth = 0;
  int m_nDay = 0;
};
