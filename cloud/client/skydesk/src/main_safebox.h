// The safe-box tab's host in the main window: the session's engine binding (SafeBoxBindingHost)
// and what the main window and the application add to it: the status bar's texts and icon,
// the usage statistics, the copy window for its downloads, the player for the videos, the picture viewer in its safe-box mode
// and the cloud picker over the mirror for the moves in and out.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "skydesk/main_dlg.h"

class CDlgPictureView;
class CUIConfig;
struct FileCopyItem;

namespace skydesk {
class ISafeBoxViewHost;
}

namespace desk {

// Group or safe-box items (their cache paths) downloaded into a local folder through the
// application's copy window, which lists their folders in the waiting box first; false
// when the application offers no file services.
bool CopyItemsThroughCopyWindow(IMainWindowHost& host, const std::vector<FileCopyItem>& items,
                                const std::wstring& sourceFolder, const std::wstring& target);

std::unique_ptr<skydesk::ISafeBoxViewHost> MakeMainSafeBoxHost(CTaveloDlg& main, IMainWindowHost& host,
                                                              ZErozeimpl& binding);
// Runs a viewer made for its mode (safe box, group) over the pictures from `start`, with the
// settings its download folder is kept in; the picture it showed last.
std::wstring RunPictureViewer(CDlgPictureView& viewer, CUIConfig& config, const std::vector<std::wstring>& keys,
                              const std::wstring& start);

}  // namespace desk
