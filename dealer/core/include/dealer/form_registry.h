// Forms of the business modules, reached by their class name. A module registers an
// opener for each of its forms; the main window's menu entries and buttons open forms
// through here, and an entry whose form is not registered stays disabled.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QWidget;

namespace dealer {

struct OpenRequest {
  QString formClass{};        // "TForm_xs_xsd"
  QString caption{};          // form caption, empty: as designed
  QString billPrefix{};       // BillPrefix: bill type to make or list
  QString billCode{};         // a new bill number for the form's car_code (bill commands)
  int page = -1;            // page index of the form's page control, -1: as designed
  QString tab1{}, tab2{};       // captions of TabSheet1 and TabSheet2, empty: as designed
  QString mode{};             // repair-history mode and the like
  QString callerTag{};        // CallerTag
  QMap<QString, QString> extra{};  // further public fields or control states by name
  QWidget* owner = nullptr;
};

using FormOpener = std::function<void(const OpenRequest&)>;

void RegisterForm(const QString& formClass, FormOpener opener);
void UnregisterForm(const QString& formClass);
bool HasForm(const QString& formClass);
// Opens (modally) the registered form; false when none is registered.
bool OpenForm(const OpenRequest& request);
QStringList RegisteredForms();

// Keeps `button` disabled while no form `formClass` is registered, the way the main
// window's menu entries of unbuilt modules are: whatever enables the button later (rights,
// the bill's state) is undone at once, so its short-cut key does nothing either. Once the
// form is registered the button follows its other rules again from its next change.
void DisableUntilBuilt(QAbstractButton* button, const QString& formClass);
// The forms the buttons of `window` (and of the windows inside it) wait for that are not
// registered: what such a window shows disabled for want of a form.
QStringList MissingFormsOf(const QWidget* window);

}  // namespace dealer
