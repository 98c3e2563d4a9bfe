// Typed characters in open menus: the entry whose caption begins with the character.
#include "vcl/menu_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

namespace vcl {

namespace {

// Steps the highlight through a menu's enabled entries that begin with the typed character, and
// follows up with Return when just one visible entry matches.
class LeadingCharacterKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().size() != 1 || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) return false;
    const QChar typed = key->text().at(0);
    if (!typed.isPrint() || typed.isSpace()) return false;
    QList<QAction*> hits;
    for (QAction* a : menu->actions())
      if (a->isVisible() && !a->isSeparator() && a->text().startsWith(typed, Qt::CaseInsensitive)) hits << a;
    if (hits.isEmpty()) return false;
    QList<QAction*> open;
    for (QAction* a : hits)
      if (a->isEnabled()) open << a;
    // Matches that are all disabled still use up the key, so the menu does not see it.
    if (open.isEmpty()) return true;
    // With no match highlighted this is -1, which selects entry 0; from the last of three, (2 + 1)
    // % 3 wraps to 0.
    const qsizetype at = open.indexOf(menu->activeAction());
    menu->setActiveAction(open[(at + 1) % open.size()]);
    if (hits.size() == 1) {
      // Carries no text, so this same filter lets it through to the menu.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(menu, &enter);
    }
    return true;
  }
};

}  // namespace

void PickMenuEntriesByTypedCharacter(QWidget* root) {
  auto* keys = new LeadingCharacterKeys(root);
  // findChildren leaves out the root itself.
  if (auto* menu = qobject_cast<QMenu*>(root)) menu->installEventFilter(keys);
  for (QMenu* menu : root->findChildren<QMenu*>()) menu->installEventFilter(keys);
}

}  // namespace vcl
