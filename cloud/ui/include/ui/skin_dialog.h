// The base of every skinned dialog that builds its controls in code. The whole client
// area is painted by a paint manager from a tree of windowless controls under a
// dialog layout; controls are created by id (their name is the id's decimal text),
// placed into the first registered group that holds their rectangle, and found by id
// afterwards. The base also routes keys to the default buttons for Enter and Esc,
// focuses an initial control when the dialog is shown, keeps a drop shadow around
// popup dialogs and shapes the window from a frame image or paints it layered.
#pragma once
#include <mutex>
#include <vector>

#include "ui/dialog_layout.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

class CUIShadowWnd;
class IUIEdit;
class CUIButton;
class CUILabel;
class CUIProgressBar;
class CUIList;
class CUIGroup;

// Message that focuses the control whose id is in wParam.
constexpr UINT WM_SKINDLG_FOCUS = 2030;

class CSkinDialog : public CWindowWnd, public INotifyUI {
 public:
  // Kind numbers of CreateControl.
  enum ControlKind {
    kButton = 1, kLabel, kEdit, kComboBox, kProgressBar, kMenuButton, kLabelLine, kSliderCtrl, kList, kFileList,
    kVScrollBar, kPageSheet, kGroup, kFilePathCtrl, kDiskList, kTree, kCalendar, kSearchCtrl, kAnimation,
    kAnimationBar, kImage, kButtonExt, kVerticalLayout, kHorizontalLayout, kTileLayout, kContainer
  };

  // The template id names the dialog's resource; it is kept for derived dialogs.
  explicit CSkinDialog(UINT templateId = 0, HWND parent = nullptr);
  ~CSkinDialog() override;

  LPCWSTR GetWindowClassName() const override;
  // CS_DBLCLKS: the lists, trees and tiles inside act on double clicks, which without it
  // arrive as second presses.
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Keys for the focus control and the default buttons; true when consumed. Enter typed in the
  // editor of the focused edit box presses the Enter button while that is there and usable,
  // unless the edit takes Enter itself (multi-line, wants Enter, forwards it); the editor keeps
  // its caret keys.
  virtual bool PreTranslateMessage(const MSG* msg);
  // In its own modal run the dialog's messages (of its window and the windows inside it or owned
  // by it, such as an edit's pop-up editor) go to the framework windows from the focus up, then to
  // PreTranslateMessage; other windows' messages to the program's loop step.
  bool TranslateModalMessage(MSG& msg) override;
  // Creates the root layout and attaches the manager (the window's creation runs it).
  virtual BOOL OnInitDialog();

  // Own virtual operations.
  virtual bool SetControlStretch(CUIControl* control, UINT mode);
  virtual void RemoveControlStretch(CUIControl* control);
  virtual void CreateFrameControls() = 0;
  virtual bool ApplyWindowRegion(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold);
  virtual void InitFrameSkin() = 0;
  virtual void InitControlTexts() = 0;
  virtual bool UseLayered();
  virtual bool IsShown();

  UINT GetTemplateId() const { return m_nTemplateId; }
  HWND GetParentWindow() const { return m_hParent; }
  CUIPaintManager& GetPaintManager() { return m_pm; }
  CUIDialogLayout* GetRootLayout() const { return m_pRoot; }
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT style = 0);

  // Controls by id.
  CUIButton* AddButton(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIButton* AddAutoFixedButton(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUILabel* AddLabel(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddEdit(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIProgressBar* AddProgressBar(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddLabelLine(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddSliderCtrl(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIList* AddList(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddFilePathCtrl(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddTree(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddSearchCtrl(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddDiskList(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddAnimation(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddImage(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIContainer* AddVerticalLayout(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIContainer* AddTileLayout(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddMenuButton(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* AddPageSheet(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIGroup* AddGroup(int id, int left, int top, int right, int bottom, LPCWSTR text = nullptr);
  CUIControl* CreateControl(int kind, int id, int left, int top, int right, int bottom);

  CUIControl* GetControl(int id);
  CUIControl* FindControlAt(POINT pt);
  void SetControlEnabled(int id, bool enabled);
  void SetControlVisible(int id, bool visible);
  void SetControlText(int id, LPCWSTR text);
  void SetControlToolTip(int id, LPCWSTR text);
  bool IsButtonChecked(int id);
  void SetButtonChecked(int id, bool checked);
  void SetDefaultButtons(int enterId, int escId);
  void SetInitialFocus(int id);
  int GetPendingFocusId() const { return m_nPendingFocusId; }

  // Layout, background and look.
  void SetLayoutPos(const RECT& rc);
  bool GetLayoutPos(RECT& rc);
  void SetBkColor(COLORREF color, int alpha);
  void AddBkImage(Gdiplus::Image* image, const RECT& source, const RECT& draw, UINT referPosMode, UINT drawMode,
                  const RECT& styleBox);
  void ClearBkImages();
  void SetDefaultComboBoxImage(const TUIImageInfo& image);
  void SetDefaultCheckBoxImage(const TUIImageInfo& image);
  void SetDefaultRadioBoxImage(const TUIImageInfo& image);
  bool UpdateLayered(int alpha = -1, bool force = false);
  void CreateShadow();
  void SetShadowImage(const TUIImageInfo& image);
  CUIShadowWnd* GetShadow() const { return m_pShadow; }
  void SetShadowMargins(int left, int right, int top, int bottom);
  void SetRegionImage(Gdiplus::Image* image, COLORREF colorKey = 0, int alphaThreshold = 200);
  void OnSize();
  void OnMove();

  // The region that remains of the rectangle when the image's cut pixels are removed
  // (alpha below the threshold, or the colour key for 24-bit images); null for other
  // image formats. The caller owns the region.
  static HRGN BuildRegion(Gdiplus::Image* image, const RECT& rc, COLORREF colorKey, int alphaThreshold);

 protected:
  virtual void OnDestroy();
  // Enter or Esc for the whole dialog: a press of the default button bound to the key.
  virtual void OnDefaultKey(bool enter);
  void OnShowWindow(bool show);
  LRESULT OnNcHitTest(LPARAM lParam, bool& handled);
  // The dialog moved in z-order: the shadow goes back directly below it.
  void OnZOrderChanged();
  void OnDisplayChange();
  // Creates a control of a registered class and adds it where its rectangle belongs.
  CUIControl* AddByClass(const char* className, int id, const RECT& rc, LPCWSTR text);
  // Creates a control of a registered class and adds it to the root layout.
  CUIControl* AddToRoot(const char* className, int id, const RECT& rc, LPCWSTR text);
  CUIControl* AddControl(const char* className, int id, const RECT& rc, LPCWSTR text, bool toRoot);
  CUIContainer* TargetContainer(const RECT& rc);
  void PlaceShadow(bool resize, bool move);
  // The window is the dialog's, a window inside it or one it owns (an edit's pop-up editor).
  bool HoldsWindow(HWND hwnd) const;
  // The focused edit box whose editor window this is; null otherwise.
  IUIEdit* FocusedEditTyping(HWND hwnd);
  // The Enter button is bound, there, visible and enabled.
  bool EnterButtonReady();

  CUIPaintManager m_pm;
  CUIDialogLayout* m_pRoot = nullptr;
  std::vector<CUIContainer*> m_containers;
  std::recursive_mutex m_lock;
  CUIShadowWnd* m_pShadow = nullptr;
  int m_nEnterId = 0;
  int m_nEscId = 0;
  int m_nPendingFocusId = 0;
  bool m_bNotShown = true;
  int m_nShadowLeft = 9;
  int m_nShadowRight = 9;
  int m_nShadowTop = 9;
  int m_nShadowBottom = 9;
  Gdiplus::Image* m_pRegionImage = nullptr;
  int m_nAlphaThreshold = 200;
  COLORREF m_clrColorKey = 0;

 private:
  UINT m_nTemplateId = 0;
  HWND m_hParent = nullptr;
};
