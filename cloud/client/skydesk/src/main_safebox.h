// The safe-box tab's host in the main window: the session's engine binding (SafeBoxBindingHost)
// and what the main window and the application add to it: the status bar's texts and icon,
// the usage statistics, the player for the videos, the picture viewer in its safe-box mode
// and the cloud picker over the mirror for the moves in and out.
#pragma once
#include <memory>

#include "skydesk/main_dlg.h"

namespace skydesk {
class ISafeBoxViewHost;
}

namespace desk {

std::unique_ptr<skydesk::ISafeBoxViewHost> MakeMainSafeBoxHost(CTaveloDlg& main, IMainWindowHost& host,
                                                              ZErozeimpl& binding);

}  // namespace desk
