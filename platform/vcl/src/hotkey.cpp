#include "vcl/hotkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "xkeys/xkeys.h"

namespace vcl {

namespace {

constexpr Qt::KeyboardModifiers kHotKeyModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// How often a hold asks again while the server refuses (the window not mapped yet, or
// another client's grab, a menu of the desktop say, not over yet).
constexpr int kRetryMs = 50;

// The X key symbol a Qt key types without modifiers (0: none known).
uint32_t KeysymOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'a' + (key - Qt::Key_A);
  if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return 0xFFBE + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return 0xFF1B;
    case Qt::Key_Tab: return 0xFF09;
    case Qt::Key_Backspace: return 0xFF08;
    case Qt::Key_Return: return 0xFF0D;
    case Qt::Key_Enter: return 0xFF8D;
    case Qt::Key_Insert: return 0xFF63;
    case Qt::Key_Delete: return 0xFFFF;
    case Qt::Key_Pause: return 0xFF13;
    case Qt::Key_Print: return 0xFF61;
    case Qt::Key_Home: return 0xFF50;
    case Qt::Key_Left: return 0xFF51;
    case Qt::Key_Up: return 0xFF52;
    case Qt::Key_Right: return 0xFF53;
    case Qt::Key_Down: return 0xFF54;
    case Qt::Key_PageUp: return 0xFF55;
    case Qt::Key_PageDown: return 0xFF56;
    case Qt::Key_End: return 0xFF57;
    case Qt::Key_Menu: return 0xFF67;
    case Qt::Key_ScrollLock: return 0xFF14;
    case Qt::Key_NumLock: return 0xFF7F;
    default: return 0;
  }
}

uint16_t XModifiers(Qt::KeyboardModifiers mods) {
  uint16_t x = 0;
  if (mods & Qt::ShiftModifier) x |= XCB_MOD_MASK_SHIFT;
  if (mods & Qt::ControlModifier) x |= XCB_MOD_MASK_CONTROL;
  if (mods & Qt::AltModifier) x |= XCB_MOD_MASK_1;
  if (mods & Qt::MetaModifier) x |= XCB_MOD_MASK_4;
  return x;
}

xkeys::KeyGrab GrabOf(uint8_t keycode, uint16_t mods, uint16_t numLock) {
  xkeys::KeyGrab g;
  g.keycode = keycode;
  g.mods = mods;
  g.numLock = numLock;
  return g;
}

}  // namespace

// The hot keys of the program, and the two ways presses reach them: the root grabs' reports
// on X, the program's own key presses elsewhere.
class HotKeyHub : public QObject {
 public:
  static HotKeyHub& Instance() {
    static auto* hub = new HotKeyHub;
    return *hub;
  }

  std::vector<GlobalHotKey*> keys;

  void Add(GlobalHotKey* k) {
    keys.push_back(k);
    if (k->grabbed_ && !rootHandlerAdded_) {
      xkeys::AddRootKeyHandler(
          [this](xcb_keycode_t code, uint16_t state, bool press) { return OnRootKey(code, state, press); });
      rootHandlerAdded_ = true;
    }
    if (!k->grabbed_ && qApp != nullptr && filteredApp_ != qApp) {
      qApp->installEventFilter(this);
      filteredApp_ = qApp;
    }
  }
  void Remove(GlobalHotKey* k) { keys.erase(std::remove(keys.begin(), keys.end(), k), keys.end()); }

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    for (GlobalHotKey* k : keys) {
      if (k->grabbed_ || !k->Matches(key->key(), key->modifiers())) continue;
      // Taken before any shortcut of the windows or the box with the focus sees it.
      if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
      }
      if (!key->isAutoRepeat()) k->Fire();
      return true;
    }
    return false;
  }

 private:
  bool OnRootKey(xcb_keycode_t code, uint16_t state, bool press) {
    for (GlobalHotKey* k : keys) {
      if (!k->grabbed_) continue;
      const xkeys::KeyGrab g = GrabOf(k->keycode_, k->xmods_, k->numLock_);
      if (!press) {
        // A release after the modifiers went up first still ends the press.
        if (k->keycode_ == code) k->down_ = false;
        continue;
      }
      if (!xkeys::Matches(g, code, state)) continue;
      if (!k->down_) {
        k->down_ = true;
        k->Fire();
      }
      return true;
    }
    return !press && std::any_of(keys.begin(), keys.end(), [code](const GlobalHotKey* k) { return k->grabbed_ && k->keycode_ == code; });
  }

  bool rootHandlerAdded_ = false;
  QObject* filteredApp_ = nullptr;
};

GlobalHotKey::GlobalHotKey(QKeyCombination key, QObject* parent)
    : QObject(parent), key_(key.keyboardModifiers() & kHotKeyModifiers, key.key()) {
  HotKeyHub& hub = HotKeyHub::Instance();
  for (const GlobalHotKey* k : hub.keys)
    if (k->registered_ && k->key_ == key_) return;  // another hot key of ours has it
  if (xcb_connection_t* c = xkeys::Connection()) {
    const xkeys::KeyGrab g = xkeys::GrabFor(c, KeysymOf(key_.key()), XModifiers(key_.keyboardModifiers()));
    keycode_ = g.keycode;
    xmods_ = g.mods;
    numLock_ = g.numLock;
    // A key the keyboard has no key for cannot be pressed: registered, nothing to grab.
    if (g.keycode != 0) {
      if (xkeys::Grab(c, g) != xkeys::GrabResult::Done) return;
      grabbed_ = true;
    }
  }
  registered_ = true;
  hub.Add(this);
}

GlobalHotKey::~GlobalHotKey() {
  if (!registered_) return;
  HotKeyHub::Instance().Remove(this);
  if (grabbed_) xkeys::Ungrab(xkeys::Connection(), GrabOf(keycode_, xmods_, numLock_));
}

bool GlobalHotKey::Matches(int key, Qt::KeyboardModifiers mods) const {
  return registered_ && key == key_.key() && (mods & kHotKeyModifiers) == key_.keyboardModifiers();
}

void GlobalHotKey::Fire() {
  // From the event loop: the press came through a filter, and what the hot key starts
  // (a modal question) must not run inside it.
  QTimer::singleShot(0, this, [this] { emit activated(); });
}

// ---------------------------------------------------------------- keyboard hold

KeyboardHold::KeyboardHold(QWidget* window) : QObject(window), window_(window), retry_(new QTimer(this)) {
  retry_->setInterval(kRetryMs);
  connect(retry_, &QTimer::timeout, this, &KeyboardHold::Take);
  window->installEventFilter(this);
  if (window->isVisible()) Take();
}

KeyboardHold::~KeyboardHold() { Release(); }

bool KeyboardHold::eventFilter(QObject* watched, QEvent* e) {
  if (watched != window_) return false;
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
      // Again on every activation: a pop-up of ours that closed gave the keyboard back
      // (asking again for a grab we hold is answered yes).
      Take();
      break;
    case QEvent::Hide:
      Release();
      break;
    default:
      break;
  }
  return false;
}

void KeyboardHold::Take() {
  xcb_connection_t* c = xkeys::Connection();
  if (c == nullptr || !window_ || !window_->isVisible()) {
    retry_->stop();
    return;
  }
  const bool was = held_;
  held_ = xkeys::GrabKeyboard(c, static_cast<xcb_window_t>(window_->winId())) == xkeys::GrabResult::Done;
  if (held_) retry_->stop();
  else if (!retry_->isActive()) retry_->start();
  if (held_ != was) emit heldChanged(held_);
}

void KeyboardHold::Release() {
  retry_->stop();
  if (!held_) return;
  held_ = false;
  xkeys::UngrabKeyboard(xkeys::Connection());
  emit heldChanged(false);
}

}  // namespace vcl
