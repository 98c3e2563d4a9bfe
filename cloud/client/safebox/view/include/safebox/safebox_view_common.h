// What the safe-box windows share: their private messages and view commands, the host through
// which they reach the application (message boxes, pickers, web pages, the engine's transfer
// state), the freeing of the manager's result payloads and the path texts of the file page.
//
// Every window registered with the manager receives every result message with the number of
// a payload of its own (handed to PostedRecords); the window takes it with TakeSafeBoxResult,
// and a window that does not act on a message still takes it with FreeSafeBoxResult.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "foundation/posted_records.h"
#include "safebox/safebox_manager.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/types.h"

class CComSkinDialog;
class CSimpleListCtrl;
struct FileCopyItem;
namespace Gdiplus {
class Image;
}

namespace skydesk {

// Messages of the safe-box windows (WM_USER + offset). The view command is the number the
// file list posts its commands with (WM_LIST_COMMAND).
enum : UINT {
  WM_SAFEBOX_SHOW_PAGE = WM_USER + 316,  // wParam page id, to the safe-box window
  WM_SAFEBOX_UPDATE_PATH = WM_USER + 327,
  WM_SAFEBOX_MOVE_OUT = WM_USER + 328,  // lParam the number of a SafeBoxMoveOut (below)
  WM_SAFEBOX_MOVE_IN = WM_USER + 329,   // lParam the number of a SafeBoxMoveIn (below)
  WM_DUMP_DIALOG_CLOSED = WM_USER + 332,
  WM_SAFEBOX_THUMB_NOTICE = WM_USER + 333,  // lParam: the number of the engine's thumbnail notice
  WM_VIEW_ACTIVATED = WM_USER + 1016,
  WM_VIEW_DEACTIVATED = WM_USER + 1017,
  WM_LOCK_SAFEBOX = WM_USER + 1092,
  WM_VIEW_COMMAND = WM_USER + 1141,  // wParam command code
  WM_DIALOG_RELAYOUT = WM_USER + 2013,
};

// Pages of the safe-box window.
enum SafeBoxPage : int {
  SAFEBOX_PAGE_NONE = 100,
  SAFEBOX_PAGE_ENABLE = 101,
  SAFEBOX_PAGE_PASSWORD = 102,
  SAFEBOX_PAGE_FILES = 103,
};

// States of the file page's list.
enum SafeBoxListState : int {
  SAFEBOX_LIST_NONE = 100,
  SAFEBOX_LIST_ROWS = 101,
  SAFEBOX_LIST_EMPTY = 102,
  SAFEBOX_LIST_REFRESHING = 103,
  SAFEBOX_LIST_FAILED = 104,
};

// Commands of WM_VIEW_COMMAND.
enum ViewCommand : int {
  VIEWCMD_SORT_ASCENDING = 10002,
  VIEWCMD_SORT_DESCENDING = 10003,
  VIEWCMD_SORT_BY_NAME = 10004,
  VIEWCMD_SORT_BY_TIME = 10005,
  VIEWCMD_SORT_BY_TYPE = 10006,
  VIEWCMD_SORT_BY_SIZE = 10007,
  VIEWCMD_NEW_FOLDER = 10012,
  VIEWCMD_VIEW_DETAILS = 10013,
  VIEWCMD_VIEW_ICONS_48 = 10014,
  VIEWCMD_VIEW_ICONS_96 = 10015,
  VIEWCMD_VIEW_ICONS_256 = 10016,
  VIEWCMD_DELETE = 10018,
  VIEWCMD_OPEN = 10020,
  VIEWCMD_COPY = 10021,
  VIEWCMD_CUT = 10022,
  VIEWCMD_PASTE = 10023,
  VIEWCMD_RENAME = 10024,
  VIEWCMD_UPLOAD = 10025,
  VIEWCMD_REFRESH = 10028,
  VIEWCMD_DOWNLOAD = 10037,
  VIEWCMD_MOVE_OUT = 11004,
  VIEWCMD_HISTORY = 11007,
  VIEWCMD_MOVE_IN = 11005,
  VIEWCMD_LOCK = 11009,
  VIEWCMD_MOVE = 11010,
};

// The engine's transfer states of a file record that count as busy.
inline bool IsBusyTransferState(int state) { return state == 3 || state == 5 || state == 8 || state == 9; }

// What the safe-box windows ask of the application. The defaults use the client's own
// dialogs; tests answer them.
class ISafeBoxViewHost {
 public:
  virtual ~ISafeBoxViewHost() = default;
  // Opens one of the service's web pages by its link key ("sfile", "sfpwd", ...).
  virtual void OpenWebLink(const std::wstring& key);
  // A modal message box; the button pressed (IDOK, IDYES, IDCANCEL, ...).
  virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style);
  // Ends the message box ShowMessage shows over `owner` at this moment as its close button
  // does (ShowMessage answers IDNO for a yes/no box, IDCANCEL for OK/cancel), for a question
  // that no longer stands; nothing when none is shown.
  virtual void CloseShownMessage(HWND owner);
  // The two-button prompt of the web pages; true for the first button.
  virtual bool AskWebPrompt(HWND owner, const std::wstring& text, const std::wstring& firstButton);
  // Local files to upload (none when the dialog is cancelled).
  virtual std::vector<std::wstring> PickUploadFiles(HWND owner);
  // A local folder to download into; "" when none was chosen. The first opens the browser
  // at no folder in particular, the second at `start` (the folder chosen last).
  virtual std::wstring PickDownloadFolder(HWND owner, const std::wstring& title);
  virtual std::wstring PickDownloadFolderAt(HWND owner, const std::wstring& title, const std::wstring& start);
  // Safe-box rows (their cache paths, from the folder shown whose key is `sourceFolder`)
  // downloaded into the local folder `target` through the application's copy window, which
  // lists their folders in the waiting box first. False when the host has no copy window:
  // the page then has the manager download them.
  virtual bool CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                                const std::wstring& target) {
    (void)items, (void)sourceFolder, (void)target;
    return false;
  }
  // Local paths of the user's cloud mirror (below `root`): folders to move out into
  // (`pickFiles` false) or items to move in (true). Empty when nothing was chosen.
  virtual std::vector<std::wstring> PickCloudItems(HWND owner, const std::wstring& title, const std::wstring& root,
                                                   bool pickFiles);
  // Opens a pop-up menu at a screen point; the item chosen, 0 for none.
  virtual UINT TrackMenu(HWND owner, HMENU menu, POINT screen);
  // Closes the menu TrackMenu shows over `owner` at this moment as Esc does (TrackMenu answers
  // 0), for a menu whose entries no longer stand; nothing when none is shown.
  virtual void CloseShownMenu(HWND owner);
  // Runs a modal dialog over `owner`; its result.
  virtual int RunDialog(CComSkinDialog& dialog, HWND owner);
  // The engine's transfer state of a local mirror path (0 when it has no record).
  virtual int TransferStateOf(const std::wstring& localPath) { (void)localPath; return 0; }
  // The mirror root of the user's cloud space and the cloud path of a local mirror path.
  virtual std::wstring DiskRoot() { return {}; }
  virtual std::wstring ToCloudPath(const std::wstring& localPath) { return localPath; }
  // Whether a local path lies in a shared group's cache folder.
  virtual bool IsGroupPath(const std::wstring& localPath) {
    const std::wstring groups = DiskRoot() + L"/.Vexacache/groups";
    return !DiskRoot().empty() && localPath.rfind(groups, 0) == 0;
  }
  // The main window's status texts and icon (shown only while the safe-box tab is current;
  // a null icon clears it). The icon is the skin's or the icon manager's and outlives the
  // status bar's use of it.
  virtual void SetStatusTexts(const std::wstring& name, const std::wstring& detail) { (void)name, (void)detail; }
  virtual void SetStatusIcon(Gdiplus::Image* icon) { (void)icon; }
  // The main window's record of the last copy or cut of cloud items: the folder they came
  // from, whether they were cut, their paths. False when it keeps none.
  virtual bool LastCloudCopy(std::wstring& sourceFolder, bool& cut, std::vector<std::wstring>& paths) {
    (void)sourceFolder, (void)cut, (void)paths;
    return false;
  }
  // The usage statistics of the pages' buttons and menus.
  virtual void RecordStatEvent(int id) { (void)id; }
  // A safe-box file (its cache path) the client opens itself, as its player streams a video:
  // the toolbar offers "播放" for it, and opening it goes to OpenLocally.
  virtual bool CanOpenLocally(const std::wstring& key) { (void)key; return false; }
  virtual void OpenLocally(const std::wstring& key) { (void)key; }
  // The size of the thumbnails the engine fetches ("256_256" for the largest icons, else
  // "128_128").
  virtual void SetThumbSize(const std::wstring& size) { (void)size; }
  // Files are opened only while transfers run; false (after telling the user) when paused.
  virtual bool CheckTransfersRunning(HWND owner) { (void)owner; return true; }
  // Whether a file's row carries the video mark.
  virtual bool IsPreviewableFile(const std::wstring& key) { (void)key; return false; }
  // The picture viewer in its safe-box mode over the cache paths `keys`, from `start`, modal
  // over `owner`; false when there is no viewer. `last` is the picture shown last.
  virtual bool ViewPictures(HWND owner, const std::vector<std::wstring>& keys, const std::wstring& start,
                            std::wstring& last) {
    (void)owner, (void)keys, (void)start, (void)last;
    return false;
  }
  // A local copy of a file the engine knows ("" for none): the icon of a program, icon or
  // cursor file not in the cache yet is taken from it.
  virtual std::wstring LocalCopyOf(const std::wstring& key) { (void)key; return {}; }
  // Opens a downloaded safe-box file from its local cache copy.
  virtual void OpenLocalFile(const std::wstring& localPath) { (void)localPath; }
  // Opens a local file with a program's command line ("%1" the file; "OpenAs_RunDLL": the
  // system's chooser; empty: the default action).
  virtual void OpenLocalFileWith(const std::wstring& localPath, const std::wstring& program) {
    if (program.empty()) OpenLocalFile(localPath);
  }
  // Asks the net-disk view to show a folder of the cloud mirror (the move dialog's "查看").
  virtual void OpenCloudFolder(const std::wstring& localPath) { (void)localPath; }
  // The engine's view notices (thumbnails fetched) to a handler, and their end.
  virtual void AddViewHandler(desk::NetDiskViewHandler* handler) { (void)handler; }
  virtual void RemoveViewHandler(desk::NetDiskViewHandler* handler) { (void)handler; }
};

// The safe box's windows are children of the main window: their dialogs are owned by (and
// centred on) the top-level window they sit in.
HWND TopLevel(HWND window);

// The host of the process (the defaults) unless the application sets another.
ISafeBoxViewHost& DefaultSafeBoxViewHost();

// The file page's moves posted to itself (after the user's answer), handed to PostedRecords.
struct SafeBoxMoveIn {
  std::wstring remoteFolder;  // empty: the folder shown
  std::vector<std::wstring> localPaths;
};
struct SafeBoxMoveOut {
  std::wstring localFolder;               // the target in the user's mirror
  std::vector<std::wstring> remotePaths;  // the items selected when the move was asked for
};

// The payload a manager result message carries under `number` (the lParam); null for a number
// the manager did not hand to this window, or one taken already.
template <class T>
std::unique_ptr<T> TakeSafeBoxResult(LPARAM number) {
  return PostedRecords<T>::Take(static_cast<std::uintptr_t>(number));
}

// Takes and drops the payload a manager result message carries (every window its own copy).
void FreeSafeBoxResult(UINT message, WPARAM wParam, LPARAM lParam);
// For a manager message a window does not act on: frees its payload; false for any other.
inline bool FreeUnhandledResult(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message < WM_SAFEBOX_TRANSFER_PROGRESS || message > WM_SAFEBOX_STOP_TIMER) return false;
  FreeSafeBoxResult(message, wParam, lParam);
  return true;
}

// A window that goes lets go of the manager's notices, then frees the results already
// queued for it (the manager posts under the lock RemoveNotifyWindow takes: none follows).
inline void LeaveSafeBoxNotices(CCloudSafeBoxMgr& manager, HWND window) {
  manager.RemoveNotifyWindow(window, false);
  MSG queued{};
  while (window != nullptr &&
         PeekMessageW(&queued, window, WM_SAFEBOX_TRANSFER_PROGRESS, WM_SAFEBOX_STOP_TIMER, PM_REMOVE))
    FreeSafeBoxResult(queued.message, queued.wParam, queued.lParam);
}

// A language text of the skin with its "%s" replaced by `value`; "" when the skin lacks it.
std::wstring SkinText(const wchar_t* key, const std::wstring& value = {});

// "我的文件保险箱" for "/", else "我的文件保险箱\a\b" for "/a/b".
std::wstring RemoteToDisplayPath(const std::wstring& remote);
// The reverse: "/" for the root text, else the text after the root with '\' as '/'.
std::wstring DisplayPathToRemote(const std::wstring& display);
// The parent folder of a remote path ("/" at the top).
std::wstring RemoteParent(const std::wstring& remote);
// The last component of a remote or local path.
std::wstring LastComponent(const std::wstring& path);
std::wstring LowerText(const std::wstring& text);
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b);
// A name shown without a final ".lnk" (any letter case).
std::wstring WithoutLnk(const std::wstring& name);

// The skin of the file list of the safe-box and group file pages: grey texts with black names,
// the list's pictures (header, row states, badges, as the skin draws them), its scroll bars,
// then the row widgets of `iconSize`. A picture the skin lacks leaves that setting alone.
void SkinFilePageList(CSimpleListCtrl& list, int iconSize);
// The rows' cancel, remove and upload buttons and progress at an icon size (the detail list
// takes the 48-pixel ones, the progress inset by the size).
void ApplyFilePageIconImages(CSimpleListCtrl& list, int iconSize);

}  // namespace skydesk
