/*
 * Maps form class names to the functions that open them, so a window can open a form without
 * knowing its type. Buttons passed to DisableUntilBuilt stay off while their class has no opener,
 * and MissingFormsOf collects those classes from a window.
 */
#include "dealer/form_registry.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace dealer {

namespace {
QMap<QString, FormOpener>& Registry() {
  static QMap<QString, FormOpener> r;
  return r;
}
// Watches one button's enabled state and turns it off while its form is missing.
class BuiltGate : public QObject {
 public:
  const QString& FormClass() const { return formClass_; }
  // The button is the parent, so the gate is deleted with it.
  BuiltGate(QAbstractButton* button, QString formClass)
      : QObject(button), button_(button), formClass_(std::move(formClass)) {
    button->installEventFilter(this);
    Apply();
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == button_ && ev->type() == QEvent::EnabledChange) Apply();
    return false;
  }

 private:
  void Apply() {
    // Switching off raises EnabledChange again, but the second call finds the button disabled and
    // stops. The gate never switches a button on, not even when its form is registered later.
    if (button_->isEnabled() && !HasForm(formClass_)) button_->setEnabled(false);
  }
  QAbstractButton* button_;
  QString formClass_;
};
}  // namespace

void DisableUntilBuilt(QAbstractButton* button, const QString& formClass) {
  if (button) new BuiltGate(button, formClass);
}

QStringList MissingFormsOf(const QWidget* window) {
  QStringList out;
  if (!window) return out;
  // Searches plain QObjects and casts, because BuiltGate has no Q_OBJECT macro for findChildren to
  // match.
  for (const QObject* child : window->findChildren<QObject*>())
    if (const auto* gate = dynamic_cast<const BuiltGate*>(child); gate && !HasForm(gate->FormClass()))
      out << gate->FormClass();
  out.removeDuplicates();
  return out;
}

// A second registration under the same name replaces the first.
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
