// The about box (frame style 2: the program's version, the maker's copyright line, a
// title and an icon picture, OK) and the placeholder view of a page without content.
#pragma once
#include "dialogs/com_skin_dialog.h"

// The login window, which keeps a record of the open about box.
class IAboutBoxWatcher {
 public:
  virtual void SetAboutWindow(HWND window) = 0;

 protected:
  ~IAboutBoxWatcher() = default;
};

class CAboutDlg : public CComSkinDialog {
 public:
  enum : int { kVersion = 1000, kCopyright = 1001, kOk = 1002 };
  static constexpr UINT kTemplateId = 186;
  static constexpr const wchar_t* kCopyrightLine = L"Copyright © Vexa. All Rights Reserved.";

  explicit CAboutDlg(HWND parent = nullptr, IAboutBoxWatcher* login = nullptr);

  // The one about box of the program, run modally over the owner: 1 when it ran; 0, at
  // once, when one is open already (a menu command that arrives while it runs), and the
  // caller brings its own window forward. User-interface thread only.
  static int ShowOne(HWND owner, IAboutBoxWatcher* login);

  // The file whose version the box shows (the program itself unless set).
  void SetVersionSource(const std::wstring& file) { m_sVersionFile = file; }
  const std::wstring& GetVersionText() const { return m_sVersion; }

  int GetFrameStyle() override { return 2; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 private:
  void ReadVersion();

  IAboutBoxWatcher* m_pLogin;
  std::wstring m_sVersionFile;
  std::wstring m_sVersion;
};

class CDlgBuilding : public CComSkinDialog {
 public:
  enum : int { kLabel = 1000 };
  static constexpr UINT kTemplateId = 167;

  explicit CDlgBuilding(HWND parent = nullptr);

  int GetFrameStyle() override { return 3; }  // a child view: no frame, no caption band
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI&) override {}
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void CentreLabel();
};
