// The framed base of skydesk's fixed-layout dialogs. On the framework's CSkinDialog it
// adds a standard frame chosen by a frame style (a skin background drawn nine-grid, the
// drop shadow, an icon, a title, minimise and close buttons, a caption band to drag the
// dialog by, the 7-pixel inset window region), helpers to set texts, fonts and label
// rows, the window shape from a mask image, and a modal run with a result.
//
// Standard start, which every derived dialog's OnInitDialog follows:
//   1. CSkinDialog::OnInitDialog (root layout, paint manager);
//   2. resize to the dialog's size and, for most dialogs, centre on the parent;
//   3. CreateFrameControls, InitFrameSkin, InitControlTexts (the "frame notify" hook,
//      where derived dialogs put their texts), each as overridden, in this order;
//   4. push the layered image when drawn layered, else apply the window region;
//   5. dialogs with OK and Cancel bind Enter and Esc to them (SetDefaultButtons).
// StandardStart runs steps 2 to 4.
//
// Frame styles (GetFrameStyle):
//   1 (the base)  "bg_messagebox_frame.png"  box 20, 50, 20, 60  frame controls, caption band
//   2             "bg_messagebox_frame2.png" box 20, 50, 20, 60  frame controls, caption band
//   3             "bg_messagebox_frame3.png" box 20, 50, 20, 60  neither
//   other         "bg_common_frame.png"      box 20, 110, 20, 50 frame controls, caption band
#pragma once
#include <set>
#include <vector>

#include "ui/message_box.h"  // IDOK, IDCANCEL
#include "ui/skin_dialog.h"
#include "ui/ui_image.h"
#include <string>

#include "win/time.h"

class CSkinManager;

class CComSkinDialog : public CSkinDialog {
 public:
  // Ids of the frame controls.
  enum : int { kFrameIcon = 8000, kFrameTitle = 8001, kFrameMinimize = 8002, kFrameClose = 8003 };

  CComSkinDialog(UINT templateId, HWND parent);
  ~CComSkinDialog() override;

  LPCWSTR GetWindowClassName() const override { return L"ComSkinDialog"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The client rectangle deflated by the four margins.
  RECT GetContentRect();
  // Applies a text style of the skin to a label; the label, or null when the id is not one.
  CUILabel* SetLabelFont(int id, LPCWSTR styleName);
  // Applies four text styles to a button: a state whose name is missing or not in the skin
  // takes the normal style; nothing changes when the normal style is not in the skin.
  CUIButton* SetButtonTextStyles(int id, LPCWSTR normalName, LPCWSTR focusName = nullptr, LPCWSTR pushName = nullptr,
                                 LPCWSTR disabledName = nullptr);
  // Dresses a button in the common look: the primary one "btn_common_button2.png" with the
  // "com_dlg_btn2_*" styles, any other "btn_common_button1.png" with "com_dlg_btn1_*".
  void DressButton(int id, bool primary);
  // A skin picture over the root layout's rectangle, anchored to all edges, nine-grid.
  void AddLayoutBackground(LPCWSTR imageName, const RECT& styleBox);
  // Shapes the window from the named image drawn nine-grid over the client size; without
  // the image, the 7-pixel inset region.
  void SetFrameBitmap(LPCWSTR imageName, int styleLeft, int styleTop, int styleRight, int styleBottom,
                      COLORREF colourKey);
  // Places labels on one line behind the first, each as wide as its text; the row ends at
  // the first missing label or the first that falls outside its parent.
  void LayoutLabelRow(std::vector<int> ids);

  virtual int GetFrameStyle() { return 1; }
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  // Ignores its arguments: cuts the 7-pixel outer band of the frame away.
  bool ApplyWindowRegion(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold) override;

  // Creates the window (owned by parent) and runs it modally; the result of EndDialog, or
  // IDCANCEL when the window was closed otherwise.
  int DoModal(HWND parent = nullptr);
  // Records the result and closes the window (posted, so a click handler may call it).
  void EndDialog(int result);
  int GetResult() const { return m_nResult; }
  // The background image InitFrameSkin chose, and its style box (whether or not the skin had it).
  const std::wstring& GetFrameImageName() const { return m_sFrameImage; }
  RECT GetFrameStyleBox() const { return m_rcFrameBox; }
  // Enter and Esc of a dialog without its own handling.
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  // The skin the dialogs read; the process-wide one unless a test sets another.
  static CSkinManager* Skin();
  static void SetSkin(CSkinManager* skin);
  // The skin's text under the key; the fallback when the skin has none (or an empty one).
  static std::wstring SkinTextOr(const wchar_t* key, const wchar_t* fallback);
  // Loads a skin image; false (and an empty image) when the skin lacks it.
  static bool LoadImage(LPCWSTR name, TUIImageInfo& image, int frames = 1);

  int m_nMarginLeft = 6;
  int m_nMarginRight = 6;
  int m_nMarginTop = 6;
  int m_nMarginBottom = 6;
  int m_bShowMinimize = 0;

 protected:
  // For bars and views without a frame: resizes the window (no move) and lays the root
  // layout over the whole client rectangle, which it answers.
  RECT ResizeAndFillLayout(int width, int height);
  // Steps 2 to 4 of the standard start.
  void StandardStart(int width, int height, bool centre);
  // Timers of the window itself (not of a control): their WM_TIMER goes to OnTimer only.
  void SetDialogTimer(UINT_PTR id, UINT ms);
  void KillDialogTimer(UINT_PTR id);
  bool HasDialogTimer(UINT_PTR id) const { return m_ownTimers.count(id) != 0; }
  virtual void OnTimer(UINT_PTR id) { (void)id; }
  // Enter and Esc: a click on the default button bound to the key (SetDefaultButtons)
  // when it is there, else OnOK or OnCancel.
  void OnDefaultKey(bool enter) override;
  // WM_CLOSE: by default the dialog ends with IDCANCEL unless a result is recorded.
  virtual void OnClose();
  // The background image and style box of the frame style.
  static void FrameStyleImage(int style, const wchar_t*& image, RECT& box);

  Gdiplus::Bitmap* m_pFrameBitmap = nullptr;  // from SetFrameBitmap; owned

 private:
  std::set<UINT_PTR> m_ownTimers;
  std::wstring m_sFrameImage;
  RECT m_rcFrameBox{0, 0, 0, 0};
  int m_nResult = 2;
  bool m_bEnded = false;
};
