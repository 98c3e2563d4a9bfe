// The control that holds other controls: an ordered child list, the manager handed
// down the tree, the tree walk behind name lookup, Tab order, shortcuts and hit
// tests, clipped painting of the children, and vertical scrolling through a scroll
// bar made on demand. The plain container places only its first child.
#pragma once
#include <vector>

#include "ui/control.h"
#include "ui/ui_array.h"

class CUIVScrollBar;

// Ordered control pointers; never deletes the controls. The version changes with
// every change of the sequence, so that a record kept of it can tell it is stale.
class CUIControlArray {
 public:
  virtual ~CUIControlArray() = default;
  int GetSize() const { return m_items.GetSize(); }
  CUIControl* GetAt(int index) const { return static_cast<CUIControl*>(m_items.GetAt(index)); }
  bool Add(CUIControl* control) { return Changed(control != nullptr && m_items.Add(control)); }
  bool InsertAt(int index, CUIControl* control) {
    return Changed(control != nullptr && m_items.InsertAt(index, control));
  }
  bool RemoveAt(int index) { return Changed(m_items.Remove(index)); }
  void RemoveAll() {
    m_items.Empty();
    ++m_nVersion;
  }
  int Find(CUIControl* control) const { return m_items.Find(control); }
  unsigned GetVersion() const { return m_nVersion; }

 private:
  bool Changed(bool done) {
    if (done) ++m_nVersion;
    return done;
  }
  CStdPtrArray m_items;
  unsigned m_nVersion = 0;
};

class IContainerUI {
 public:
  virtual CUIControl* GetItemAt(int index) const = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CUIControl* control) = 0;
  virtual bool Remove(CUIControl* control) = 0;
  virtual void RemoveAll() = 0;

 protected:
  ~IContainerUI() = default;
};

class CUIContainer : public CUIControl, public IContainerUI {
 public:
  CUIContainer();
  ~CUIContainer() override;

  // Operations added to the control's (slot order).
  virtual void SetInset(int left, int top, int right, int bottom);
  virtual void SetInsetXY(int x, int y);
  virtual void SetChildPadding(int padding);
  virtual void SetFixedWidth(int width);
  virtual void SetFixedHeight(int height);
  virtual void SetAutoDestroy(bool autoDestroy);
  virtual int FindSelectable(int index, bool forward = true) const;
  virtual int GetScrollPos() const;
  virtual int GetScrollPageSize() const;
  virtual int GetScrollLineSize() const;
  virtual void GetScrollRange(int* minimum, int* maximum) const;
  virtual void SetScrollPos(int pos);
  virtual void SetScrollLineSize(int size);
  virtual void EnableScrollBar(bool enable = true);
  virtual int GetScrollOffset() const;
  virtual int ProcessScrollBar(RECT rc, int contentHeight, int itemHeight);

  // IContainerUI
  CUIControl* GetItemAt(int index) const override;
  int GetCount() const override;
  bool Add(CUIControl* control) override;
  bool Remove(CUIControl* control) override;
  void RemoveAll() override;

  // Control operations the container changes.
  LPVOID GetInterface(LPCWSTR name) override;
  CUIControl* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;
  void SetManager(CUIPaintManager* manager, CUIControl* parent) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  bool AddAt(int index, CUIControl* control);
  void SetChildrenVisible(bool visible);
  void EnsureVisible(int index);
  bool IsScrollBarVisible() const;
  CUIVScrollBar* GetScrollBar() const { return m_pScrollBar; }
  void SetScrollOffset(int offset) { m_nScrollOffset = offset; }
  void SetScrollBarImage(const TUIImageInfo* image);
  void SetScrollBarButtons(bool show) { m_bScrollBarButtons = show; }
  bool GetScrollBarButtons() const { return m_bScrollBarButtons; }
  RECT GetInset() const { return m_rcInset; }
  int GetChildPadding() const { return m_iChildPadding; }
  bool IsAutoDestroy() const { return m_bAutoDestroy; }

 protected:
  // The search before the children: the visible, enabled and hit-test gates, the
  // container itself when it is asked first, then its scroll bar. True when the
  // search ends there, with its answer (maybe null) in found.
  bool FindBeforeChildren(FINDCONTROLPROC proc, LPVOID data, UINT flags, CUIControl*& found);
  void DestroyScrollBar();
  // The children a paint over the area (the paint rectangle cut to the container's)
  // must look at, as ascending child indices in out; false when it must look at every
  // child, the answer of the plain container, which does not know where its children
  // are. A container that keeps a record of where it put them answers a few: every
  // child left out is hidden or lies outside the area. Painting still checks each
  // child it is given.
  virtual bool ChildrenToPaint(const RECT& area, std::vector<int>& out) const;

  CUIControlArray m_items;
  RECT m_rcInset{0, 0, 0, 0};
  int m_iChildPadding = 0;
  int m_nFixedWidth = 0;
  int m_nFixedHeight = 0;
  bool m_bAutoDestroy = true;
  bool m_bScrollBarEnabled = false;
  CUIVScrollBar* m_pScrollBar = nullptr;
  int m_nScrollPos = 0;
  int m_nScrollOffset = 5;
  bool m_bHasScrollBarImage = false;
  TUIImageInfo m_scrollBarImage;
  bool m_bScrollBarButtons = true;
};
