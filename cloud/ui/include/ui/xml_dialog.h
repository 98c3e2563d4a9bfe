// Dialogs whose whole content comes from a skin XML file of the default package:
// the wrapper that loads a file and builds (or re-applies) the control tree, the
// helpers every skin-built window offers, the dialog base, the dialog with a drop
// shadow window behind it, and a container window that hosts child dialogs.
//
// There is no dialog template machinery here: a dialog is a native window of its own
// class, created modeless (CreateDialogWindow) or run modally (DoModal); EndDialog
// ends it with a result, and Enter and Esc end it through OnOK and OnCancel when no
// control named "ok" or "cancel" takes the key.
#pragma once
#include <set>
#include <vector>

#include "ui/button.h"
#include "ui/container.h"
#include "ui/dialog_layout.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/paint_manager.h"
#include "ui/shadow.h"
#include "ui/skin_xml.h"
#include "ui/window_wnd.h"

class CUIDialogWrapperBase {
 public:
  virtual ~CUIDialogWrapperBase() = default;
  // Reads the skin XML (by logical name or by path), remembers the source and builds.
  bool Load(LPCWSTR path, bool byName);
  // Reads the remembered file again and re-applies its property elements.
  bool Reload();
  CUIControl* GetRoot() { return m_factory.GetRoot(); }
  virtual bool Build(const TiXmlDocument& doc);
  virtual bool Rebuild(const TiXmlDocument& doc);
  CUIControlFactory& GetFactory() { return m_factory; }

 private:
  bool Read(std::vector<char>& bytes) const;
  CUIControlFactory m_factory;
  bool m_bByName = false;
  CStdString m_skinFile;
};

// What skin-built windows share: the paint manager, the wrapper, lookups by name,
// and the frame (layered window or window region) of the root dialog layout.
class CUIXmlSkinHost {
 public:
  virtual ~CUIXmlSkinHost() = default;
  CUIControl* FindControl(LPCWSTR name);
  void SetVisible(LPCWSTR name, bool visible, bool internal = false);
  bool IsControlVisible(LPCWSTR name);
  bool SetText(LPCWSTR name, LPCWSTR text, bool alsoToolTip = false);
  CStdString GetControlText(LPCWSTR name);
  void SetEnabled(LPCWSTR name, bool enabled);
  bool IsControlEnabled(LPCWSTR name);
  void ClearBkImages();
  CUILabel* FindLabel(LPCWSTR name);
  CUIButton* FindButton(LPCWSTR name);
  CUIPaintManager& GetPaintManager() { return m_pm; }
  CUIDialogWrapperBase& GetWrapper() { return m_wrapper; }
  CUIDialogLayout* GetRootLayout();

 protected:
  // HTCAPTION over the bare root layout of a popup window (drag by the background).
  LRESULT SkinHitTest(HWND hwnd, POINT client);
  bool PushLayered(HWND hwnd);
  void ApplyRootRegion(HWND hwnd);

  CUIPaintManager m_pm;
  CUIDialogWrapperBase m_wrapper;
};

class CUIXmlSkinDialog : public CWindowWnd, public INotifyUI, public CUIXmlSkinHost {
 public:
  CUIXmlSkinDialog();
  ~CUIXmlSkinDialog() override;

  void SetSkinFile(LPCWSTR path) { m_skinFile = path; }
  // Creates the window (style WS_POPUP or WS_CHILD) and initialises it; null when the
  // skin file is missing or does not parse.
  HWND CreateDialogWindow(HWND parent, DWORD style = WS_POPUP);
  // Runs the dialog modally; IDCANCEL when it could not be initialised.
  INT_PTR DoModal(HWND parent);
  void EndDialog(INT_PTR result);
  INT_PTR GetResult() const { return m_result; }

  LPCWSTR GetWindowClassName() const override;
  // CS_DBLCLKS: the trees, lists and tiles of skin files (a pane's folder tree, a page of
  // functions) act on double clicks, which without it arrive as second presses.
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual bool ReloadSkin();
  virtual void RefreshFrame();
  virtual void UpdateLayered();
  virtual void ApplyWindowRegion();
  virtual bool UseLayered();
  virtual void OnSkinLoaded(const RECT& rc);
  virtual LRESULT HitTest(POINT client);

 protected:
  bool IsPopup() const;
  CStdString m_skinFile;
  INT_PTR m_result = IDCANCEL;
};

class CUIXmlShadowDialog : public CUIXmlSkinDialog {
 public:
  ~CUIXmlShadowDialog() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ApplyWindowRegion() override;
  bool UseLayered() override { return false; }
  void OnSkinLoaded(const RECT& rc) override;

  void SetShadowMargins(int left, int top, int right, int bottom);
  RECT GetShadowRect() const;
  void CreateShadow(const RECT& clientRect);
  void SetShadowImage(const TUIImageInfo& image);
  HWND GetShadowWindow() const { return m_pShadow != nullptr ? m_pShadow->GetHWND() : nullptr; }

 private:
  // Pixels of the frame picture less opaque than this are cut from the window.
  static constexpr int kOpaqueFrameAlpha = 200;
  void CutToOpaquePicture();
  void PlaceShadow(UINT flags);
  CUIShadowWnd* m_pShadow = nullptr;
  int m_nLeft = 0, m_nRight = 0, m_nTop = 0, m_nBottom = 0;
};

// Hosts child dialogs and keeps them filling its client area.
class CDialogContainer : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"DialogContainer"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HWND CreateContainer(HWND parent, DWORD style = WS_POPUP);
  void AddChildDialog(HWND child) { m_children.insert(child); }

 private:
  std::set<HWND> m_children;
};
