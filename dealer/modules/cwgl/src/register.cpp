#include "dealer/cwgl/forms.h"
#include "dealer/form_registry.h"

namespace dealer::cwgl {

void RegisterForms() {
  for (Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    RegisterForm("T" + LedgerFormVariable(l), [l](const OpenRequest& r) {
      LedgerForm f(l, r.owner);
      if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
      f.ShowModal();
    });
  }
}

}  // namespace dealer::cwgl
