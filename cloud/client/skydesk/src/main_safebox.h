// The safe-box tab's host in the main window: the session's engine binding (SafeBoxBindingHost)
// and what the main window and the application add to it: the status bar's texts and icon,
// the usage statistics, the player for the videos, the picture viewer in its safe-box mode
// and the cloud picker over the mirror for the moves in and out.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "skydesk/main_dlg.h"

class CDlgPictureView;
class CUIConfig;

namespace skydesk {
class ISafeBoxViewHost;
}

namespace desk {

std::unique_ptr<skydesk::ISafeBoxViewHost> MakeMainSafeBoxHost(CTaveloDlg& main, IMainWindowHost& host,
                                                              ZErozeimpl& binding);
// Runs a viewer made for its mode (safe box, group) over the pictures from `start`, with the
// settings its download folder is kept in; the picture it showed last.
std::wstring RunPictureViewer(CDlgPictureView& viewer, CUIConfig& config, const std::vector<std::wstring>& keys,
                              const std::wstring& start);

}  // namespace desk
