// The confirmation box: a title, a message, an optional icon, an optional check box and
// one or two buttons. The caller reads the pressed button from DoModal and the check box
// from GetCheck afterwards.
//
//   CDlgConfirm dlg(parent);
//   dlg.SetTitle(L"Vexa云盘");
//   dlg.SetMessage(L"文件还没下载完成，确定要取消吗？");
//   dlg.SetExtraText(L"");                            // no icon
//   dlg.SetCaptionText(L"保留临时文件，方便下次续传。");
//   dlg.SetChecked(1);
//   dlg.SetOptions(350, 200);
//   if (dlg.DoModal() == IDOK && dlg.GetCheck()) ...
//
// Results: IDOK for button 1004 or Enter; IDCANCEL for 1005, Esc or the close button.
// OK and Cancel read the check box into the check state; the close button (and Esc
// without a Cancel button) leaves the state as it was set.
#pragma once
#include "dialogs/com_skin_dialog.h"

class CDlgConfirm : public CComSkinDialog {
 public:
  enum : int { kIcon = 1001, kMessage = 1002, kOk = 1004, kCancel = 1005, kCheck = 1006 };
  static constexpr UINT kTemplateId = 163;

  explicit CDlgConfirm(HWND parent = nullptr);

  void SetTitle(const std::wstring& text) { m_sTitle = text; }
  void SetMessage(const std::wstring& text) { m_sMessage = text; }
  // The icon image name ("update_sts_warning.png"); empty: no icon.
  void SetExtraText(const std::wstring& imageName) { m_sIcon = imageName; }
  void SetOptions(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
  }
  // The check box's text; empty: no check box.
  void SetCaptionText(const std::wstring& text) { m_sCheckText = text; }
  void SetChecked(int state) { m_nCheck = state; }
  void SetOkText(const std::wstring& text) { m_sOk = text; }
  // Empty: a single OK button.
  void SetCancelText(const std::wstring& text) { m_sCancel = text; }
  int GetCheck() const { return m_nCheck; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 private:
  void ReadCheck();

  std::wstring m_sTitle;
  std::wstring m_sMessage;
  std::wstring m_sOk = L"确定";
  std::wstring m_sCancel = L"取消";
  std::wstring m_sCheckText;
  int m_nCheck = 0;
  int m_nWidth = 420;
  int m_nHeight = 200;
  std::wstring m_sIcon = L"Tavelo.png";
};
