/*
 * Collects the form registrations of the modules the build includes and runs them from one call.
 * The same define guards a module's declaration and its table entry, so a module left out is never
 * referred to and needs no symbol at link time.
 */
#include "dealer/modules.h"

// Each module declares its registration here, guarded by the define that the build sets
// when the module's folder exists; a new module adds one line to each list.
#ifdef DEALER_MODULE_KHGL
namespace dealer::khgl { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_HYGL
namespace dealer::hygl { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_CWGL
namespace dealer::cwgl { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_XS
namespace dealer::xs { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_RK
namespace dealer::rk { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_KC
namespace dealer::kc { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_WX
namespace dealer::wx { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_FW
namespace dealer::fw { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_TJBB
namespace dealer::tjbb { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_JCZL
namespace dealer::jczl { void RegisterForms(); }
#endif
#ifdef DEALER_MODULE_REPAIR
namespace dealer::repair { void RegisterForms(); }
#endif

namespace dealer::modules {

namespace {
using Registration = void (*)();
// The closing nullptr keeps the array valid when no define is set, since its initializer may not
// be empty. With only DEALER_MODULE_RK set, the table holds rk's function and nullptr.
const Registration kRegistrations[] = {
#ifdef DEALER_MODULE_KHGL
    &khgl::RegisterForms,
#endif
#ifdef DEALER_MODULE_HYGL
    &hygl::RegisterForms,
#endif
#ifdef DEALER_MODULE_CWGL
    &cwgl::RegisterForms,
#endif
#ifdef DEALER_MODULE_XS
    &xs::RegisterForms,
#endif
#ifdef DEALER_MODULE_RK
    &rk::RegisterForms,
#endif
#ifdef DEALER_MODULE_KC
    &kc::RegisterForms,
#endif
#ifdef DEALER_MODULE_WX
    &wx::RegisterForms,
#endif
#ifdef DEALER_MODULE_FW
    &fw::RegisterForms,
#endif
#ifdef DEALER_MODULE_TJBB
    &tjbb::RegisterForms,
#endif
#ifdef DEALER_MODULE_JCZL
    &jczl::RegisterForms,
#endif
#ifdef DEALER_MODULE_REPAIR
    &repair::RegisterForms,
#endif
    nullptr,
};
}  // namespace

// Calls the registrations in table order, so a module listed earlier registers its forms earlier;
// the check skips the closing nullptr.
void RegisterForms() {
  for (Registration r : kRegistrations)
    if (r) r();
}

}  // namespace dealer::modules
