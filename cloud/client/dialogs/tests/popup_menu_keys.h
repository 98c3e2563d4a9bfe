// The user at a pop-up menu on the screen (TrackPopupMenu's): while it lives, each menu that
// opens gets one press of the key, as a person picks an entry by its underlined letter.
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace dlgtest {

class MenuKeyPresser {
 public:
  MenuKeyPresser() {
    QObject::connect(&m_watch, &QTimer::timeout, [this] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || menu == m_pressed.data() || m_key == Qt::Key_unknown) return;
      m_pressed = menu;
      if (m_whenShown) {
        m_whenShown();
        if (QApplication::activePopupWidget() != menu) return;  // the menu closed meanwhile
      }
      const QString text = QString(QChar(static_cast<char16_t>(m_key))).toLower();
      QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, m_key, Qt::NoModifier, text));
      QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyRelease, m_key, Qt::NoModifier, text));
    });
    m_watch.start(10);
  }
  // The letter key (Qt::Key_A to Qt::Key_Z) the next menus get.
  void Press(Qt::Key key) { m_key = key; }
  // Runs with each menu open before its press (it may pump); a menu it closed gets none.
  void WhenShown(std::function<void()> act) { m_whenShown = std::move(act); }

 private:
  Qt::Key m_key = Qt::Key_unknown;
  std::function<void()> m_whenShown;
  QPointer<QMenu> m_pressed;
  QTimer m_watch;
};

}  // namespace dlgtest
