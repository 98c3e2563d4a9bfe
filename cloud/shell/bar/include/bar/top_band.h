// CTopBand: the line the bar docks above the file view of a sync folder.
//
// Until skydesk's bar dialog arrives it shows its own line: the account's avatar, name and
// a status icon and text, and for an account of the older client's tree a login link whose
// click asks the bar window (WM_ZIZUDODU_REQUEST_DIALOG) for the dialog. Once skydesk's
// dialog is taken in (SetClientDialog) the band hides its own controls and tells skydesk its
// size on every change (ZIZUDODU_CMD_MOVE_DIALOG, 0, 0, width, height), so the dialog
// covers the band. When the dialog has gone, CheckClientDialog brings the own line back.
#pragma once
#include <string>

#include "bar/painting.h"

namespace bar {

// Messages of the bar window that the band sends or posts.
constexpr UINT WM_ZIZUDODU_REQUEST_DIALOG = 5120;  // lParam: the band window
constexpr UINT WM_ZIZUDODU_SELECTION_CHECK = 5121;

enum TopBandControl : int {
  IDC_STATUS_TEXT = 1000,
  IDC_LOGIN_LINK = 1001,
  IDC_AVATAR = 1002,
  IDC_NAME = 1003,
  IDC_STATUS_ICON = 1004,
};

inline constexpr const wchar_t* kSkydeskStatus = L"同步功能未开启，文件修改后不会上传";
constexpr COLORREF kNameColour = RGB(116, 120, 135);
constexpr COLORREF kStatusColour = RGB(85, 89, 95);
constexpr COLORREF kLinkColour = RGB(21, 104, 248);
constexpr COLORREF kLinkHoverColour = RGB(29, 124, 220);

class CTopBand : public CWindowImplEx {
 public:
  CTopBand();
  ~CTopBand() override;

  // Creates the band's window from template 201 as a hidden child of `parent` and
  // initialises it; null on failure.
  HWND Create(HWND parent);
  HWND Window() const { return m_hwnd; }
  void Destroy();

  void SetBarWindow(HWND window) { m_barWindow = window; }
  void SetAccountTexts(const std::wstring& userName, const std::wstring& nickName, const std::wstring& accountId,
                       int kind, bool relayout);
  void SetHeadImage(const std::wstring& path);
  void SetClientDialog(HWND window);
  bool CheckClientDialog();
  HWND ClientDialog() const { return m_clientDialog; }
  bool SendMoveDialog(const RECT& rect);
  void ArrangeControls(int width, int height) override;

  // The name as the band shows it: the nick name (else the user name), before the first
  // "@", at most 13 characters with an ellipsis, then two spaces.
  static std::wstring DisplayName(const std::wstring& userName, const std::wstring& nickName);

  const std::wstring& AccountId() const { return m_accountId; }
  HWND Control(int id) const;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void InitDialog();
  void SetOwnControlsVisible(bool visible);
  SIZE ClientSize() const;

  HWND m_hwnd = nullptr;
  FontFitting m_fit;
  HBITMAP m_backgroundBitmap = nullptr;
  HBITMAP m_avatarFrame = nullptr;
  HBITMAP m_statusIcon = nullptr;
  HFONT m_nameFont = nullptr;
  CStaticEx m_avatar, m_name, m_statusIconControl, m_statusText;
  CHyperLinkEx m_link;
  HWND m_barWindow = nullptr;
  std::wstring m_userName, m_nickName, m_accountId, m_headImage;
  int m_kind = 0;
  HWND m_clientDialog = nullptr;
};

}  // namespace bar
