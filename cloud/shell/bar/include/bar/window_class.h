// Window classes of the module. A class outlives the module that registered it when the
// file manager unloads and loads the module again, so a class found with another procedure
// is registered anew with this module's.
#pragma once
#include "win/user.h"

namespace bar {

bool RegisterModuleClass(const WNDCLASSW& wc);

}  // namespace bar
