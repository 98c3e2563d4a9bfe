// IMainWnd: what a picture view asks of the window that hosts it (the album page's dialog,
// the add-from-net-disk dialog, the picture-backup windows): the container its list lies
// in, named parts of the host, the menu control it fills and opens, and a notice that its
// grouping changed.
#pragma once

class CUIControl;
class CUIMenuButton;

namespace skydesk {

// Kinds of GetGroup.
enum MainWndGroup : int {
  kGroupOperationBar = 1,
  kGroupLeftPane = 2,
  kGroupMainView = 3,
  kGroupFileList = 4,
  kGroupToolbar = 5,
};

class IMainWnd {
 public:
  virtual ~IMainWnd() = default;
  // The container control in which the host places its current view (null: the list's
  // parent window's client area is the view area).
  virtual CUIControl* GetViewGroup() = 0;
  virtual CUIControl* GetGroup(int kind) = 0;
  // The right-click menu (true) or the toolbar drop-down menu (false).
  virtual CUIMenuButton* GetMenuButton(bool rightClick) = 0;
  // 0 recent uploads, 1 by year, 2 by month, 3 by day.
  virtual void OnGroupModeChanged(int mode) = 0;
};

}  // namespace skydesk
