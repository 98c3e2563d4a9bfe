// CDlgJoinGroupFinish: the small two-button message "Vexa云盘" the group home page shows
// after it opened a join page in the browser ("请在弹出网页中操作，操作完后点击刷新。",
// "刷新": OK refreshes the groups view); the safe box shows it with texts of its own.
// DoModal gives IDOK for the first button, IDCANCEL for "取消" and the close button.
#pragma once
#include <string>

#include "dialogs/com_skin_dialog.h"

namespace skydesk {

class CDlgJoinGroupFinish : public CComSkinDialog {
 public:
  enum : int { kFirst = 1001, kSecond = 1002, kMessage = 1003 };
  static constexpr UINT kTemplateId = 236;

  explicit CDlgJoinGroupFinish(HWND parent = nullptr);

  void SetMessage(const std::wstring& text) { m_sMessage = text; }
  // The first button's text; null leaves it ("刷新" while empty).
  void SetButtonText(const wchar_t* text) {
    if (text != nullptr) m_sButton = text;
  }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 private:
  std::wstring m_sButton;
  std::wstring m_sMessage;
};

}  // namespace skydesk
