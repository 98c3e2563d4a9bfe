// CDlgTheme: the skin chooser, a small drop-down panel (260 x 170) under the main window's
// skin button with six theme tiles (1001 to 1006 for the skin manager's themes 0 to 5).
// Pointing at a tile previews its theme on the running client after 100 ms of rest; leaving
// the tiles goes back to the current theme 300 ms later (timer 1000, once); a click makes
// the tile's theme the client's, stores it and hides the panel. Losing activation hides it.
//
// Everything outside the panel (the application's current theme, its store, the click
// statistic) comes through IThemeHost, so the panel runs the same in tests.
#pragma once
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"

namespace desk {

class IThemeHost {
 public:
  // The application's current theme index (set at start-up and at login).
  virtual int CurrentThemeIndex() = 0;
  // Makes the index the current one and stores it as "LastThemeIndex" (global uiconfig).
  virtual void SetThemeIndex(int index) = 0;
  virtual void SendClickStat(const std::wstring& action, int from, int fangshi) = 0;

 protected:
  ~IThemeHost() = default;
};

// The 36 points of the panel's outline (winding fill) on a client rectangle of width w and
// height h, used when the panel is not drawn layered.
std::vector<POINT> ThemeRegionPoints(int width, int height);

// Switches the client to a theme: the skin manager's theme (reloaded only when it changes),
// the shared control and message-box images, the frame skin of each given dialog, and the
// open file-operation prompts and progress windows, which re-apply their skin.
void ApplyClientTheme(int index, const std::vector<CSkinDialog*>& dialogs);

class CDlgTheme : public CComSkinDialog {
 public:
  enum : int { kTitle = 1000, kFirstTile = 1001, kLastTile = 1006 };
  enum : UINT_PTR { kApplyTimer = 1000 };
  static constexpr UINT kTemplateId = 144;
  static constexpr int kWidth = 260;
  static constexpr int kHeight = 170;
  static constexpr UINT kPreviewDelayMs = 100;
  static constexpr UINT kRestoreDelayMs = 300;

  // `ownerDialog` is the main window (its frame skin follows the theme); may be null.
  CDlgTheme(HWND owner, IThemeHost& host, CSkinDialog* ownerDialog);

  // Creates the hidden panel when missing.
  bool Create();
  // Shows the panel with its top-right corner at the bottom-right corner of the button
  // (screen coordinates), creating it first when needed.
  void ShowBelow(const RECT& buttonOnScreen);

  int PreviewIndex() const { return m_nPreview; }
  bool IsTileSelected(int id);
  void UpdateChecks();
  void ApplyTheme(int index);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;
  bool ApplyWindowRegion(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  static bool IsTile(int id) { return id >= kFirstTile && id <= kLastTile; }
  void RestartApplyTimer(UINT ms);

  IThemeHost& m_host;
  CSkinDialog* m_pOwnerDialog;
  HWND m_hOwner;
  int m_nPreview = -1;
  bool m_bPreviewApplied = false;  // a pointed-at theme shows on the client
};

}  // namespace desk
