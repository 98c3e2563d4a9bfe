// The sync folder's registration in the file manager (a namespace folder below My Computer
// and a places-bar entry of the file dialogs), made by the installer: taken away when the
// user's sync folder has disappeared, so that no dead folder is offered.
#pragma once
#include <functional>

#include "win/pidl.h"

namespace skysync {

// Removes the registration keys and restores the places bar; every step is tried whatever
// the others gave. `notify` receives My Computer's item list (the file manager's change
// note); none: the note is only logged.
void UnregisterSyncFolder(const std::function<void(LPCITEMIDLIST myComputer)>& notify = nullptr);

}  // namespace skysync
