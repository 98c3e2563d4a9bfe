#include "dealer/form_registry.h"

namespace dealer {

namespace {
QMap<QString, FormOpener>& Registry() {
  static QMap<QString, FormOpener> r;
  return r;
}
}  // namespace

void RegisterForm(const QString& formClass, FormOpener opener) { Registry().insert(formClass, std::move(opener)); }
void UnregisterForm(const QString& formClass) { Registry().remove(formClass); }
bool HasForm(const QString& formClass) { return Registry().contains(formClass); }
QStringList RegisteredForms() { return Registry().keys(); }

bool OpenForm(const OpenRequest& request) {
  auto it = Registry().constFind(request.formClass);
  if (it == Registry().constEnd()) return false;
  FormOpener opener = *it;  // the opener may register or unregister forms itself
  opener(request);
  return true;
}

}  // namespace dealer
