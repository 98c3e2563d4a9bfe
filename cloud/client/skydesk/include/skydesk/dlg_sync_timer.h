// CDlgSyncTimer: the modal window in which the user sets the hours between which the
// automatic folder backup (mode 0, "auto_backup\skin_timer.xml") or the sync folder (mode
// 1, "zizudodu\skin_timer.xml") may transfer. A begin hour later than the end hour is a
// window across midnight. IDOK after the hours were stored, IDCANCEL otherwise.
#pragma once
#include <functional>
#include <string>

#include "ui/xml_dialog.h"

class CUIConfig;

namespace desk {

// The result of storing: 0 stored, 1 the begin hour is wrong (outside 0..24 or equal to
// the end), 2 the end hour is outside 0..24, 9 the edits are missing or storing failed.
// Texts count by their leading digits; anything else counts as 0.
int CheckSyncHours(const std::wstring& beginText, const std::wstring& endText, int& begin, int& end);

class CDlgSyncTimer : public CUIXmlSkinDialog {
 public:
  enum : UINT_PTR { kFocusTimer = 1000 };
  static constexpr UINT kTemplateId = 243;
  // Stores a valid window of the mode (the application's SetAutoBackupHours or
  // SetAutoSyncHours); false when it could not.
  using StoreHours = std::function<bool(int mode, int begin, int end)>;
  // The refusal's message box (text, caption, style); tests answer it themselves.
  using MessageBoxFn = std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style)>;

  CDlgSyncTimer(CUIConfig& config, StoreHours store);
  void SetMode(int mode);
  int GetMode() const { return m_nMode; }
  void SetMessageBox(MessageBoxFn box) { m_box = std::move(box); }

  bool OnInitDialog() override;
  void OnOK() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Tab moves the focus between the two edits (consumed while either has it).
  bool PreTranslateMessage(const MSG* msg);
  void LoadHours();
  int SaveHours();
  // The name of the control with the focus (empty for none).
  std::wstring FocusedName();

 private:
  void FocusControl(LPCWSTR name);

  CUIConfig& m_config;
  StoreHours m_store;
  MessageBoxFn m_box;
  int m_nMode = 0;
};

}  // namespace desk
