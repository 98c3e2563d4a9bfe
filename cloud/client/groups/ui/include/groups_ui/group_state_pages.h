// The pages the group windows show in place of their content: waiting (an animation and a
// line of text, 1003 and 1004) and failure (a line of text and "重新刷新", 1005 and 1006), the
// same controls on the home page and on the file page; and the file page's sheet, which adds
// the empty folder's guide (a picture, a line and "立即分享文件", 1007 to 1009).
#pragma once
#include <functional>
#include <utility>

#include "dialogs/com_skin_dialog.h"

namespace skydesk {

enum : int { kStateWaitIcon = 1003, kStateWaitText = 1004, kStateFailText = 1005, kStateRetry = 1006 };

// The four controls, hidden, in the dialog's root layout.
void CreateStatePageControls(CComSkinDialog& dialog);
// Their skin: the text styles and the ten frames of "waiting.png".
void SkinStatePageControls(CComSkinDialog& dialog);
// The animation left of its text, the pair centred a little left of the middle of `rc`; the
// failure text with "重新刷新" after it, likewise.
void LayoutLoadingPage(CSkinDialog& dialog, const RECT& rc);
void LayoutFailurePage(CSkinDialog& dialog, const RECT& rc);
// Shows the waiting controls (their animation running) or the failure controls, or neither.
void ShowStatePage(CSkinDialog& dialog, bool waiting, bool failed);

// A page window of the groups view: a frameless child over a rectangle of the view, white,
// its controls made, dressed and given their texts by the page, then laid out over the whole
// client area (again at every size).
class CGroupChildPage : public CComSkinDialog {
 public:
  static constexpr UINT kTemplateId = 187;
  explicit CGroupChildPage(HWND parent = nullptr) : CComSkinDialog(kTemplateId, parent) {}
  ~CGroupChildPage() override;
  int GetFrameStyle() override { return 3; }  // a child page: no frame
  // A hidden child of `parent` over `rc`.
  bool Create(HWND parent, const RECT& rc);
  // Places the controls in `rc` (client coordinates of the page window).
  virtual void Layout(const RECT& rc) = 0;

  BOOL OnInitDialog() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The root layout over the client area (a default size before the window has one).
  RECT FillClientLayout();
};

// The file page's pages other than the list, in a child window over the list's rectangle:
// 104 loading ("正在刷新群文件列表，请稍候..."), 105 failure ("啊哦，网络不畅通，刷新群文件列表失败！"
// and "重新刷新") and 103 the empty folder's guide ("立即把文件分享到群吧！" and "立即分享文件").
// A click on "重新刷新" or "立即分享文件" goes to the handler with the button's id.
class CGroupFilePageSheet : public CGroupChildPage {
 public:
  enum : int { kGuidePicture = 1007, kGuideText = 1008, kShare = 1009 };
  enum : int { kPageNone = 100, kPageEmpty = 103, kPageLoading = 104, kPageFailed = 105 };

  explicit CGroupFilePageSheet(std::function<void(int button)> onClick) : m_onClick(std::move(onClick)) {}
  LPCWSTR GetWindowClassName() const override { return L"skydesk_GROUP_FILE_PAGES"; }

  // 103, 104 or 105 shows its controls; any other page none.
  void SetPage(int page);
  int Page() const { return m_page; }
  void Layout(const RECT& rc) override;

  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 protected:
  void OnDestroy() override;

 private:
  std::function<void(int)> m_onClick;
  int m_page = kPageNone;
};

}  // namespace skydesk
