// A small popup window owned by another window whose controls come from a skin XML
// file of the default package (notices, prompts, waiting windows). It builds its tree
// on WM_CREATE, takes the root's size, is dragged by its bare background and closes
// on a click of the control named "BtnClose". Derived windows handle their own names
// in Notify and may run modally with ShowModal.
#pragma once
#include "ui/xml_dialog.h"

class CUIXmlSkinWindow : public CWindowWnd, public INotifyUI, public CUIXmlSkinHost {
 public:
  CUIXmlSkinWindow();
  ~CUIXmlSkinWindow() override;

  LPCWSTR GetWindowClassName() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;
  void Notify(TNotifyUI& msg) override;

  virtual bool UseLayered();
  virtual void OnCreate();
  virtual DWORD GetShowFlags();

  // Stores the arguments, then creates the window over (0, 0, 250, 250) of the
  // owner's client area and shows it without activation.
  HWND Init(HWND owner, LPCWSTR skinFile, LPCWSTR title, HWND modalOwner);
  void ReloadSkin();
  void RefreshFrame();
  bool UpdateLayered();
  void ApplyWindowRegion();

 protected:
  HWND m_hOwner = nullptr;
  CStdString m_sTitle;
  CStdString m_sSkinFile;
  DWORD m_dwValue = 0;
};
