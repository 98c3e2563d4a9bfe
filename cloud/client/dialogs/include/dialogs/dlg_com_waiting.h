// The two modal waiting boxes (frame style 3: no icon, title or buttons; not draggable):
// an animation and a text, centred over the parent.
//   CDlgComWaiting closes itself once its time-out has passed (checked each second by
//   timer 101, so honoured to within one second); CloseOpen closes the open one early.
//   CDlgComLoading stays until the sync-folder companion reports that its new settings
//   have taken effect (message 1798), and at least for its minimum display time.
#pragma once
#include "dialogs/com_skin_dialog.h"
#include "ui/ui_style.h"

// Broadcast by the sync-folder companion to its registered windows when new settings
// have been applied.
constexpr UINT WM_POCKLE_SETTINGS_APPLIED = WM_USER + 774;  // 1798

// The sync-folder companion's list of windows told about applied settings.
class IPockleNotifier {
 public:
  virtual void AddNotifyWindow(HWND window) = 0;
  virtual void RemoveNotifyWindow(HWND window) = 0;

 protected:
  ~IPockleNotifier() = default;
};

class CDlgComWaiting : public CComSkinDialog {
 public:
  enum : int { kAnimation = 1000, kText = 1001 };
  enum : UINT_PTR { kTickTimer = 101 };
  static constexpr UINT kTemplateId = 247;

  explicit CDlgComWaiting(HWND parent = nullptr);

  void SetWaitText(const std::wstring& text, int timeoutMs) {
    m_sText = text;
    m_nTimeout = timeoutMs;
  }
  void SetSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
  }
  void SetBackgroundImage(const std::wstring& name) { m_sBackground = name; }
  void SetAnimation(const std::wstring& imageName, int frameCount) {
    m_sAnimation = imageName;
    m_nFrames = frameCount;
  }
  void SetTextStyle(const TUIFontInfo& style) { m_textStyle = style; }
  // Stored only: the box has no title control.
  void SetTitle(const std::wstring& text) { m_sTitle = text; }
  // Posts WM_CLOSE to the open waiting box, if any, and forgets it.
  static void CloseOpen();
  static HWND OpenWindow();

  int GetFrameStyle() override { return m_nFrameStyle; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI&) override {}

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  DWORD m_dwOpened = 0;
  int m_nTimeout = 0;
  std::wstring m_sText;
  int m_nWidth = 350;
  int m_nHeight = 200;
  int m_nFrameStyle = 3;
  std::wstring m_sTitle;
  std::wstring m_sBackground;
  std::wstring m_sAnimation;
  int m_nFrames = 10;
  TUIFontInfo m_textStyle;
};

class CDlgComLoading : public CComSkinDialog {
 public:
  enum : int { kAnimation = 1000, kText = 1001 };
  enum : UINT_PTR { kMinimumTimer = 101 };
  static constexpr UINT kTemplateId = 247;

  CDlgComLoading(HWND parent, IPockleNotifier* companion);

  // The text and the minimum display time.
  void SetWaitText(const std::wstring& text, int minimumMs) {
    m_sText = text;
    m_nMinimum = minimumMs;
  }

  int GetFrameStyle() override { return m_nFrameStyle; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI&) override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void OnSettingsApplied();

  IPockleNotifier* m_pCompanion;
  DWORD m_dwOpened = 0;
  int m_nMinimum = 0;
  std::wstring m_sText;
  int m_nFrameStyle = 3;
};
