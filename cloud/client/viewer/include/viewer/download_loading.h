// CDownloadLoadingWnd: the small modal window that waits for the download of a full-size
// picture and lets the user cancel it. The viewer's engine observer finds it by its class
// and asks whether an item update is about the path it waits for; only an update for that
// path (compared exactly) ends the wait, as downloaded or failed; any engine error report
// ends it as failed. Esc and "BtnClose" cancel.
#pragma once
#include <string>

#include "foundation/download_wait_text.h"
#include "ui/popup_window.h"

// Messages of the wait (to the window of kDownloadLoadingClass).
// wParam: the number of a DownloadWaitText path (foundation/download_wait_text.h; the group
// transfers send it too), which the window takes; answers 1 when it is the waited path.
constexpr UINT WM_DOWNLOADLOADING_QUERY = WM_USER + 1122;
// wParam: the item's failure word, lParam: its error code.
constexpr UINT WM_DOWNLOADLOADING_PROGRESS = WM_USER + 1123;
// wParam: an error code, lParam: the number of a DownloadWaitText error text.
constexpr UINT WM_DOWNLOADLOADING_DONE = WM_USER + 1124;

inline constexpr const wchar_t* kDownloadLoadingClass = L"{225B0649-5C4C-43db-BB3E-C2DD5AC0C850}";
inline constexpr const wchar_t* kDownloadLoadingSkin = L"pic_view\\skin_loading.xml";

class CDownloadLoadingWnd : public CUIXmlSkinWindow {
 public:
  enum Result : int { kWaiting = 0, kDownloaded = 1, kCancelled = 2, kFailed = 3 };

  explicit CDownloadLoadingWnd(std::wstring path) : m_path(std::move(path)) {}

  LPCWSTR GetWindowClassName() const override { return kDownloadLoadingClass; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  // The skin's controls, and the cancel control Esc needs: the skin framework turns Esc
  // into a click of the control named "cancel" and keeps the key from a window without one.
  // A skin without it gets an empty one here.
  void OnCreate() override;
  static constexpr const wchar_t* kCancelControl = L"cancel";

  // Ends the wait as Esc does (the viewer it waits for is closing).
  void Cancel() { End(kCancelled); }
  int GetResult() const { return m_result; }
  int GetFailure() const { return m_failure; }
  int GetErrorCode() const { return m_errorCode; }
  const std::wstring& GetErrorText() const { return m_errorText; }

 private:
  void End(int result);

  std::wstring m_path;
  int m_result = kWaiting;
  int m_failure = 0;
  int m_errorCode = 0;
  std::wstring m_errorText;
};
