// CDlgGroupCard: the group card, a borderless popup the groups view shows under its details
// button ("详细") while the mouse rests there: the group's name, number, space, file count
// and introduction, the settings page and quitting or disbanding the group.
//
//   SetGroup (anchor, button rectangle, record, owner) --Open--> shown at the anchor, 314 x 181
//        (refused when the manager's list no longer holds the group)
//   init: the manager's QueryGroupSpace --reply--> 1307 (wParam files and folders)
//        --> the record read again: the bar used / total, "群文件（夹）:N"
//   every 50 ms: the cursor outside both the button and the card --> WM_CLOSE
//   "群设置": the client link "quninfo&gid=...&", WM_CLOSE
//   "解散群" (owner) / "退出群": WM_GROUP_CARD_LEAVE to the owner (wParam 1 disband, 0 quit,
//        lParam the number of the group id, a GroupViewText), WM_CLOSE
//   close button: WM_CLOSE. WM_CLOSE destroys the window; the object stays for the next Open.
#pragma once
#include <string>

#include "dialogs/com_skin_dialog.h"
#include "groups/group_records.h"

namespace skydesk {

class CCloudCmdGroup;
class IGroupDialogHost;

// To the card's owner (the groups view): quit (wParam 0) or disband (1) the group whose id
// is lParam (the number of a GroupViewText<WM_GROUP_CARD_LEAVE>, taken by the receiver).
constexpr UINT WM_GROUP_CARD_LEAVE = WM_USER + 294;

class CDlgGroupCard : public CComSkinDialog {
 public:
  enum : int {
    kHead = 1000,
    kName = 1001,
    kNumber = 1002,
    kSpaceCaption = 1003,
    kSpaceBar = 1005,
    kFileCount = 1006,
    kActionCaption = 1007,
    kSettings = 1008,
    kLeave = 1009,
    kNoticeIcon = 1010,
    kIntroduction = 1011,
    kModify = 1012,
    kClose = 1013,
  };
  static constexpr UINT kTemplateId = 235;
  static constexpr int kWidth = 314;
  static constexpr int kHeight = 181;
  static constexpr UINT_PTR kHoverTimer = 1000;
  static constexpr UINT kHoverMs = 50;
  static constexpr int kNameMaxWidth = 135;
  // The introduction is cut to this many characters.
  static constexpr int kIntroductionLimit = 30;

  CDlgGroupCard(HWND parent, CCloudCmdGroup& groups, IGroupDialogHost& host);

  // Stores where the card goes and what it shows; the window is made by Open.
  void SetGroup(int x, int y, int left, int top, int right, int bottom, const CloudGroupInfo& group, HWND owner);
  // Makes the window and shows it without activation; false (no window) when the manager's
  // list no longer holds the group. An open card is left as it is.
  bool Open();
  const CloudGroupInfo& Group() const { return m_group; }

  // The introduction line of a record.
  static std::wstring IntroductionText(const std::wstring& introduction);
  // The bar value of a group's space: used / total x 100, 0 when the total is 0.
  static int SpacePercent(uint64_t used, uint64_t total);
  // The settings page's link key of a group id (characters that would change the key are
  // percent-encoded).
  static std::wstring SettingsLinkKey(const std::wstring& gid);
  // True when the cursor at this screen point has left both the button and the card.
  bool CursorLeft(POINT cursor) const;

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  bool ApplyWindowRegion(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold) override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override { PostMessageW(GetHWND(), WM_CLOSE, 0, 0); }

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  void OnFileCount(int count);
  void LayoutName();

  CCloudCmdGroup& m_groups;
  IGroupDialogHost& m_host;
  HWND m_hOwner = nullptr;
  POINT m_ptAnchor{0, 0};
  RECT m_rcAnchor{0, 0, 0, 0};
  CloudGroupInfo m_group;
  TUIFontInfo m_nameStyle;
};

}  // namespace skydesk
