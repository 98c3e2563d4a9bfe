// The cloud bar: the strip the file manager's bar (skybar) shows over the sync folder,
// drawn by skydesk. skydesk keeps one hidden window (CZizudOduWnd, class
// "{BCAF2C68-3943-4326-9225-2BCBC2894705}") that the bars find and ask over WM_COPYDATA;
// for each request it makes a bar dialog (CZizudOduDlg) as a child of the host window the
// bar names and tells the bar which window it is.
//
//   bar  --33790 create (2136 B)-->  skydesk   (bar window, account id, user, host window)
//   bar  <--33769 created (72 B)---  skydesk   (account id upper-cased, dialog handle)
//   bars <--33782 bar state (2116 B) skydesk   (account id, state 4, height 39)
//   bar  --33776 move (88 B)------>  skydesk   (dialog handle, x, y, width, height)
//   bars <--33775 reload (64 B)----  skydesk   (account id), once when the window starts,
//                                              and to a bar asking for another account
//
// A create is taken only from a window of the bars' class, for the signed-in account, with a
// host window of the bar's own process; a bar asking for another account is sent 33775 with
// the signed-in one (it may have opened after the start); a move only for a dialog this
// window made. The answers go with a 500 ms time-out, so a busy bar can miss them: it asks
// again, and a request for a host window that already holds a strip of ours names that
// strip again (33769 and 33782 once more) without making another.
// Handles travel as 64-bit values. Records of another size are ignored.
//
// The bar's context menu in the file manager sends its commands here too:
//   menu --33787 share (u64 window, path list)-->  share the paths
//   menu --33781 save to cloud (path list)------>  save the paths into the cloud
//   menu --33786 upload first (path list)------->  put the paths first in skysync's uploads
//   menu --33779 open web / 33780 recover------->  the web disk / the recycle bin
// The sender waits for the answer, so the window answers 1 to a command it took and runs it
// from its queue afterwards; a malformed path list is answered 0 and dropped. Commands are
// run only while an account is signed in (the menu's sync folder is that account's).
//
// The sync-folder companion hands the window skysync's status records (1540, a copy the
// window takes); every strip of the signed-in account shows the state, the file count and
// the speed. A strip also carries what it shows as its window text, for assistive tools
// and the user's other programs. Over the skin's default head image a strip shows the
// signed-in account's own picture, from the file the application hands the window.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "skydesk/cloud_bar_commands.h"
#include "win/gdiplus.h"
#include "win/user.h"

namespace skysync {
struct SyncStatusRecord;
}

namespace desk {

inline constexpr const wchar_t* kCloudBarWindowClass = L"{BCAF2C68-3943-4326-9225-2BCBC2894705}";
inline constexpr const wchar_t* kExplorerBarClass = L"{8BA97DD6-174C-4880-BDBC-9E5E73477DE2}";

enum CloudBarCode : ULONG_PTR {
  ZIZUDODU_CMD_DIALOG_CREATED = 33769,
  ZIZUDODU_CMD_RELOAD_ACCOUNT = 33775,
  ZIZUDODU_CMD_MOVE_DIALOG = 33776,
  ZIZUDODU_CMD_OPEN_WEB = 33779,
  ZIZUDODU_CMD_RECOVER_DELETED = 33780,
  ZIZUDODU_CMD_SAVE_TO_CLOUD = 33781,
  ZIZUDODU_CMD_BAR_STATE = 33782,
  ZIZUDODU_CMD_UPLOAD_FIRST = 33786,
  ZIZUDODU_CMD_SHARE = 33787,
  ZIZUDODU_CMD_CREATE_DIALOG = 33790,
};

// Private messages of the window.
enum CloudBarMessage : UINT {
  WM_BAR_CREATE_DIALOG = 1536,  // lParam: the number of a copied ZizudOduCreateInfo (PostedRecords)
  WM_BAR_STATUS = 1540,         // lParam: the number of a copied status record (TakePostedStatus)
  WM_BAR_FORGET_CLOSED = 1541,
  WM_BAR_MENU_COMMAND = 1542,  // a context-menu command waits in the window's queue
};

// The share record's fixed part before its path list: the window under the cursor.
inline constexpr size_t kShareWindowBytes = 8;

#pragma pack(push, 1)
struct ZizudOduCreateInfo {  // 33790
  int64_t barWindow;
  char16_t accountId[32];
  char16_t userName[1024];
  int32_t userKind;
  int32_t startFlag;
  int64_t hostWindow;
};
struct ZizudOduDialogCreated {  // 33769
  char16_t accountId[32];
  int64_t dialog;
};
struct ZizudOduReloadAccount {  // 33775
  char16_t accountId[32];
};
struct ZizudOduMoveDialog {  // 33776
  uint8_t reserved[64];
  int64_t dialog;
  int32_t x, y, width, height;
};
struct ZizudOduBarState {  // 33782
  char16_t accountId[32];
  int32_t state;   // 4
  int32_t height;  // 39, the bar's height
  uint8_t rest[2044];
};
#pragma pack(pop)
static_assert(sizeof(ZizudOduCreateInfo) == 2136, "create record");
static_assert(sizeof(ZizudOduDialogCreated) == 72, "created record");
static_assert(sizeof(ZizudOduReloadAccount) == 64, "reload record");
static_assert(sizeof(ZizudOduMoveDialog) == 88, "move record");
static_assert(sizeof(ZizudOduBarState) == 2116, "bar state record");

// What a strip shows for a status record.
struct CloudBarView {
  std::wstring stateIcon;  // skin image
  std::wstring stateText;
  bool showSpeed = false;  // the network icon and the speed text
  std::wstring speedIcon;
  std::wstring speedText;
};
CloudBarView CloudBarViewOf(const skysync::SyncStatusRecord& status);

// The status a strip shows when no record came with the message: the companion's now.
using CloudBarStatusSource = std::function<void(skysync::SyncStatusRecord&)>;

// The strip inside the host window: head image, account name, state.
class CZizudOduDlg : public CComSkinDialog {
 public:
  enum : int {
    kDefaultHead = 1000,
    kHead = 1001,
    kName = 1002,
    kStateIcon = 1003,
    kStateText = 1004,
    kSpeedIcon = 1005,
    kSpeedText = 1006
  };
  static constexpr UINT kTemplateId = 244;
  // The side of the account's own head image (label kHead).
  static constexpr int kHeadSize = 22;
  CZizudOduDlg(const std::wstring& userName, CloudBarStatusSource source = {});
  LPCWSTR GetWindowClassName() const override { return L"skydesk_ZizudOduDlg"; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void OnOK() override {}
  void OnCancel() override {}
  void Notify(TNotifyUI&) override {}  // the strip only shows
  // The account name as the strip shows it: before the first "@", at most 14 characters
  // with an ellipsis in the middle.
  static std::wstring ShortName(const std::wstring& userName);
  // Shows the record's state; null: the companion's status now.
  void Update(const skysync::SyncStatusRecord* status);
  const CloudBarView& Shown() const { return shown_; }
  // The account's own head image from a file, shown once the strip has its labels (now,
  // when it has them); a file that is no picture keeps what the strip shows.
  void SetHeadPicture(const std::wstring& path);
  // The account's picture the strip shows (null: the skin's default alone).
  Gdiplus::Image* HeadPicture() const { return head_.get(); }
  // The window told when this strip's window is gone (1541).
  void SetCloudBarWindow(HWND window) { cloudBarWindow_ = window; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void PlaceLabel(int id, int left, int width, int height);
  void ShowHeadPicture();

  HWND cloudBarWindow_ = nullptr;
  std::wstring m_sUser;
  std::wstring headFile_;
  std::unique_ptr<Gdiplus::Bitmap> head_;
  CloudBarStatusSource source_;
  CloudBarView shown_;
};

class CZizudOduWnd {
 public:
  // The signed-in account id (empty: none).
  explicit CZizudOduWnd(std::function<std::wstring()> signedInAccount, CloudBarStatusSource source = {});
  ~CZizudOduWnd();
  CZizudOduWnd(const CZizudOduWnd&) = delete;
  CZizudOduWnd& operator=(const CZizudOduWnd&) = delete;

  // Creates the hidden window and tells every bar to load the account again.
  bool Create();
  void Close();
  HWND Window() const { return hwnd_; }
  // Tells every bar to load the account table again (33775 naming the signed-in account):
  // once the files the bars read it from have changed.
  void TellBarsToReload();
  // The file of the signed-in account's picture: every strip shows it, and so does each
  // one made later. With no path, or a file that is no picture, strips made later show the
  // skin's default alone and those already shown keep what they show.
  void SetHeadPicture(const std::wstring& path);
  // The dialogs made for an account (upper-cased id).
  std::vector<HWND> DialogsOf(const std::wstring& accountId) const;
  // The strip of a window this window made; null for any other.
  CZizudOduDlg* FindDialog(HWND dialog) const;
  // Who runs the context menu's commands (none: they are answered and dropped).
  void SetCommands(ICloudBarCommands* commands) { commands_ = commands; }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  // A context-menu command: queued (true) or refused.
  bool QueueMenuCommand(const COPYDATASTRUCT& data);
  void RunMenuCommand();
  void CreateDialogFor(const ZizudOduCreateInfo& info);
  // The live strip of the account made in the host window, or null.
  HWND DialogIn(const std::wstring& upperAccount, HWND host) const;
  // 33769 naming the strip to the bar that asked, then 33782 with the height to every bar.
  void TellBarsOfDialog(HWND bar, const std::wstring& account, HWND dialog);
  // 33775 naming the account signed in now.
  ZizudOduReloadAccount SignedInRecord() const;
  void ForgetClosed();
  void ShowStatus(const skysync::SyncStatusRecord& status);
  bool IsOurDialog(HWND dialog) const;

  std::function<std::wstring()> account_;
  CloudBarStatusSource source_;
  HWND hwnd_ = nullptr;
  std::wstring headFile_;
  std::map<std::wstring, std::vector<std::unique_ptr<CZizudOduDlg>>> bars_;
  struct MenuCommand {
    ULONG_PTR code = 0;
    std::vector<std::wstring> paths;
  };
  ICloudBarCommands* commands_ = nullptr;
  std::deque<MenuCommand> menuCommands_;  // user-interface thread only
};

}  // namespace desk
