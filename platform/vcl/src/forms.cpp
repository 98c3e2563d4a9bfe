/*
 * Runs the application's message boxes, input boxes and form keyboard handling on top of Qt
 * widgets. Messages pass through one function that first asks an installed answer provider and
 * otherwise shows a modal box; caught exceptions, required-field checks and the unsaved-data
 * question all take that path. A form owns a navigator that filters the application's key events,
 * narrows them to the focused control of its own window and turns them into button clicks or focus
 * moves. The message title and the answer provider are file-wide state without a lock, so they
 * belong to the GUI thread.
 */
#include "vcl/forms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace vcl {

// ---------------------------------------------------------------- application

bool Application::notify(QObject* receiver, QEvent* event) {
  // Event handlers run inside this call, so an exception thrown by a slot surfaces here and is
  // caught before it can unwind through Qt's event loop, which does not support that.
  return Guarded([&] { return QApplication::notify(receiver, event); });
}

// Turns an exception into an error box and reports the event as not handled. The program then goes
// on with the next event, while whatever the throwing handler had left to do stays undone.
bool Application::Guarded(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    MsgBox(QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Error);
  } catch (...) {
    MsgBox(QStringLiteral("Unknown error"), MsgButtons::Ok, MsgIcon::Error);
  }
  return false;
}

// Needs an existing application object, which becomes the translator's parent and so keeps it
// alive after this function returns. When no matching file loads, the translator is deleted and
// nothing is installed.
bool InstallQtTranslations(const QLocale& locale) {
  auto* t = new QTranslator(qApp);
  if (!t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  return true;
}

// ---------------------------------------------------------------- message boxes

namespace {
QString g_msgTitle;
MessageAnswerProvider g_provider;
}  // namespace

void SetMsgTitle(const QString& caption) { g_msgTitle = caption; }
QString MsgTitle() { return g_msgTitle; }

// Hands back the provider it replaces, so a caller can put that one back later;
// ScopedMessageAnswers relies on this to nest. An empty provider brings the real boxes back.
MessageAnswerProvider SetMessageAnswerProvider(MessageAnswerProvider provider) {
  MessageAnswerProvider old = std::move(g_provider);
  g_provider = std::move(provider);
  return old;
}

QString ShownWindowTitle(const QString& caption) {
  // A program that names itself (QGuiApplication::setApplicationDisplayName) has that name
  // put after the title of each of its windows, unless the title already ends with it.
  const QString program = QGuiApplication::applicationDisplayName();
  // Qt reports the application name as display name when none was set, so equal names count as a
  // program that has not named itself, and the caption stays as it is.
  if (program.isEmpty() || program == QCoreApplication::applicationName() || caption.endsWith(program)) return caption;
  return caption.isEmpty() ? program : caption + QStringLiteral(" \u2014 ") + program;
}

int MessageBoxMinimumWidth(const QString& caption) {
  // The title bar's font and buttons are the window manager's. The application's bold font a
  // quarter up stands in for the font; many window managers centre the title between the
  // buttons, so it needs the room of an icon and three buttons on either side (2 x 130 px).
  QFont f = QApplication::font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.25);
  return QFontMetrics(f).horizontalAdvance(ShownWindowTitle(caption)) + 260;
}

namespace {
// The room the shown title of `window` captioned `caption` needs, never wider than its screen.
int TitleRoomOnScreen(const QString& caption, const QWidget& window) {
  // The cap leaves 16 pixels of the work area free. With a title needing 2000 pixels on a screen
  // 1920 wide, the result is 1904, and the title is cut rather than the window pushed off the
  // screen.
  int room = MessageBoxMinimumWidth(caption);
  if (QScreen* screen = window.screen()) room = std::min(room, screen->availableGeometry().width() - 16);
  return room;
}

MsgResult ShowMessage(const MessageRecord& rec, QWidget* parent) {
  const QString& text = rec.text;
  const MsgButtons buttons = rec.buttons;
  const MsgIcon icon = rec.icon;
  // The provider is asked before any widget is built, so a provided answer neither opens a window
  // nor waits for the user.
  if (g_provider) return g_provider(rec);

  QMessageBox box(parent ? parent : QApplication::activeWindow());
  box.setWindowTitle(rec.caption);
  box.setText(text);
  switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
  }
  auto add = [&](const QString& label, QMessageBox::ButtonRole role) { return box.addButton(label, role); };
  // Buttons that the chosen set lacks stay null. The escape, default and result steps below test
  // these pointers instead of switching over the set again.
  QAbstractButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
  switch (buttons) {
    case MsgButtons::Ok: ok = add(QStringLiteral("确定"), QMessageBox::AcceptRole); break;
    case MsgButtons::OkCancel:
      ok = add(QStringLiteral("确定"), QMessageBox::AcceptRole);
      cancel = add(QStringLiteral("取消"), QMessageBox::RejectRole);
      break;
    case MsgButtons::YesNo:
      yes = add(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
      no = add(QStringLiteral("否(&N)"), QMessageBox::NoRole);
      break;
    case MsgButtons::YesNoCancel:
      yes = add(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
      no = add(QStringLiteral("否(&N)"), QMessageBox::NoRole);
      cancel = add(QStringLiteral("取消"), QMessageBox::RejectRole);
      break;
  }
  // Esc and the window's close button give the mildest answer on offer: Cancel if present, else
  // No, else the single OK.
  if (cancel) box.setEscapeButton(cancel);
  else if (no) box.setEscapeButton(no);
  else box.setEscapeButton(ok);
  // A default answer without a button in this set, such as Cancel in a Yes/No box, yields a null
  // pointer here, and the box then keeps the default that Qt picks.
  if (rec.defaultAnswer) {
    QAbstractButton* d = *rec.defaultAnswer == MsgResult::Yes ? yes
                         : *rec.defaultAnswer == MsgResult::No ? no
                         : *rec.defaultAnswer == MsgResult::Cancel ? cancel
                                                                   : ok;
    if (auto* push = qobject_cast<QPushButton*>(d)) box.setDefaultButton(push);
  }
  // A message box sizes itself to its text; its title (the program's name) must fit in the
  // frame too, with the frame's icon and buttons beside it.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleRoomOnScreen(rec.caption, box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
  QAbstractButton* hit = box.clickedButton();
  // The test of hit itself matters: with no clicked button, a null hit would equal the null
  // pointer of an absent button and report an answer that was never offered. The fallbacks after
  // these tests follow the same order as the escape button.
  if (hit && hit == yes) return MsgResult::Yes;
  if (hit && hit == no) return MsgResult::No;
  if (hit && hit == ok) return MsgResult::Ok;
  if (cancel) return MsgResult::Cancel;
  if (no) return MsgResult::No;
  return MsgResult::Ok;
}
}  // namespace

// A null caption stands for the title set with SetMsgTitle. The test is isNull, so a caption that
// is empty but not null is passed on as given.
MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, QWidget* parent, const QString& caption) {
  return ShowMessage({caption.isNull() ? g_msgTitle : caption, text, buttons, icon}, parent);
}

MsgResult MsgBoxDefault(const QString& text, MsgButtons buttons, MsgIcon icon, MsgResult defaultAnswer,
                        QWidget* parent, const QString& caption) {
  return ShowMessage({caption.isNull() ? g_msgTitle : caption, text, buttons, icon, defaultAnswer}, parent);
}

// The installed lambda captures this object, so the object must stay where it is until its
// destructor puts the previous provider back. Nested instances have to end in reverse order, as
// local variables do, or a provider of a dead object would be reinstated.
ScopedMessageAnswers::ScopedMessageAnswers(std::initializer_list<MsgResult> answers) : answers_(answers) {
  previous_ = SetMessageAnswerProvider([this](const MessageRecord& rec) {
    shown_.push_back(rec);
    // Answers are used up in the order given. Once they run out, sets with a Yes button are
    // answered Yes and the others OK, so a longer run of messages does not block.
    if (!answers_.empty()) {
      MsgResult r = answers_.front();
      answers_.pop_front();
      return r;
    }
    return rec.buttons == MsgButtons::YesNo || rec.buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
  });
}

ScopedMessageAnswers::~ScopedMessageAnswers() { SetMessageAnswerProvider(std::move(previous_)); }

QStringList ScopedMessageAnswers::Texts() const {
  QStringList out;
  for (const auto& r : shown_) out << r.text;
  return out;
}

// ---------------------------------------------------------------- input box

namespace {
// A shown input box takes the keyboard, also where no window manager hands it over.
class InputBox : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    activateWindow();
  }
};
}  // namespace

// Writes to value when the user confirms, and leaves it untouched on Cancel, Esc or close. An
// empty text that is confirmed still returns true, so callers must check for it themselves.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* parent) {
  InputBox box(parent ? parent : QApplication::activeWindow());
  box.setWindowTitle(caption);
  auto* lay = new QVBoxLayout(&box);
  lay->addWidget(new QLabel(prompt, &box));
  auto* edit = new QLineEdit(value, &box);
  edit->selectAll();
  lay->addWidget(edit);
  auto* buttons = new QDialogButtonBox(&box);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);  // Enter in the box is OK
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  lay->addWidget(buttons);
  // The prompt and box size the window; its shown title must fit in the frame too. The room
  // is the window's width, margins included.
  const QMargins margins = lay->contentsMargins();
  // The spacer lies inside the layout's margins, so they are taken off first. With a title room of
  // 500 and margins of 11 on each side, the spacer is 478 wide and the window comes to 500.
  lay->addSpacerItem(new QSpacerItem(TitleRoomOnScreen(caption, box) - margins.left() - margins.right(), 0,
                                     QSizePolicy::Minimum, QSizePolicy::Fixed));
  edit->setFocus();
  if (box.exec() != QDialog::Accepted) return false;
  value = edit->text();
  return true;
}

// ---------------------------------------------------------------- required fields

QString InputText(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return s->text();
  return QString();
}

QString RequiredMessage(const QString& fieldName) {
  return QStringLiteral("【%1】不能为空！").arg(fieldName);
}

// Fields are tested in list order and the first empty one ends the check, so list them in the
// order the user sees them. Text of blanks alone counts as empty. Focus is set after the message
// box has closed, so that the box does not take it away again.
bool CheckRequired(std::initializer_list<RequiredField> fields, QWidget* parent) {
  for (const RequiredField& f : fields) {
    if (!InputText(f.widget).trimmed().isEmpty()) continue;
    MsgBox(f.message, MsgButtons::Ok, MsgIcon::Information, parent ? parent : f.widget->window());
    f.widget->setFocus(Qt::OtherFocusReason);
    return false;
  }
  return true;
}

bool CheckRequired(QWidget* widget, const QString& fieldName, QWidget* parent) {
  return CheckRequired({RequiredField{widget, RequiredMessage(fieldName)}}, parent);
}

// ---------------------------------------------------------------- password input

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
  setMaxLength(255);
  setContextMenuPolicy(Qt::NoContextMenu);
  setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

// ---------------------------------------------------------------- forms

bool ClickIfEnabled(QAbstractButton* button) {
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

// The filter sits on the application because key events go to the focused child and not to the
// window. It therefore sees the events of all windows, and eventFilter has to sort out the foreign
// ones. The window is the parent, so the navigator goes when the window does.
KeyNavigator::KeyNavigator(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

void KeyNavigator::AddShortcut(const QKeySequence& key, QAbstractButton* button, bool outsideTextBoxes) {
  shortcuts_.append({key, button, outsideTextBoxes});
}

// The first registered match wins. An entry marked outsideTextBoxes is passed over while the
// receiver edits text, so the key still types its character there.
const KeyNavigator::Shortcut* KeyNavigator::ShortcutFor(QWidget* receiver, const QKeySequence& pressed) const {
  for (const Shortcut& s : shortcuts_)
    if (s.key == pressed && !(s.outsideTextBoxes && EditsText(receiver))) return &s;
  return nullptr;
}

bool EditsText(const QWidget* w) {
  if (!w) return false;
  if (auto* e = qobject_cast<const QLineEdit*>(w)) {
    if (e->isReadOnly() || !e->isEnabled()) return false;
    // The line inside a spin or date box edits a number, not text.
    return !qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
  }
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable() && c->isEnabled();
  if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return !t->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
  return false;
}

// Sets dirty_ on changes made by the user and not on values the program loads. The controls are
// looked up once, here, so create the watch after the form has been filled with its controls;
// later ones are not watched.
TypingWatch::TypingWatch(QWidget* form) : QObject(form) {
  auto mark = [this] { dirty_ = true; };
  for (auto* e : form->findChildren<QLineEdit*>()) connect(e, &QLineEdit::textEdited, this, mark);
  for (auto* c : form->findChildren<QComboBox*>()) connect(c, &QComboBox::activated, this, mark);
  // textChanged, like dateTimeChanged below, also fires when the program sets a value. Keyboard
  // focus is what tells the user's change from a loaded one.
  for (auto* t : form->findChildren<QPlainTextEdit*>())
    connect(t, &QPlainTextEdit::textChanged, this, [this, t] {
      if (t->hasFocus()) dirty_ = true;
    });
  for (auto* d : form->findChildren<QDateTimeEdit*>())
    connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, d] {
      if (d->hasFocus()) dirty_ = true;
    });
  for (auto* b : form->findChildren<QAbstractButton*>())
    if (b->isCheckable()) connect(b, &QAbstractButton::clicked, this, mark);
}

// True means the form may be left. After Yes, the result of save decides, so a save that fails
// keeps the form open with its data.
bool AskLeaveUnsaved(QWidget* form, const std::function<bool()>& save) {
  const MsgResult a = MsgBox("当前资料尚未保存，是否保存？\r\r\r是－保存  否－不保存  取消－返回", MsgButtons::YesNoCancel,
                             MsgIcon::Question, form);
  if (a == MsgResult::Cancel) return false;
  if (a == MsgResult::Yes) return save();
  return true;
}

void KeyNavigator::AddGrid(QWidget* grid) { grids_.append(grid); }

// Climbs from the widget towards the window, so the viewport of a grid or an editor inside it
// counts as the grid too.
bool KeyNavigator::IsGrid(QWidget* w) const {
  for (QWidget* p = w; p && p != window_; p = p->parentWidget()) {
    if (grids_.contains(p) || qobject_cast<QAbstractItemView*>(p)) return true;
  }
  return false;
}

namespace {
// Tab order walk, as Tab and Shift+Tab do.
void MoveFocus(QWidget* window, bool forward) {
  QWidget* start = window->focusWidget() ? window->focusWidget() : window;
  QWidget* w = start;
  // The focus chain is a ring. The walk ends at the first control that can take Tab focus or back
  // at the start, in which case the focus stays where it was. Controls with a focus proxy are
  // skipped, since they would pass the focus on to another control.
  do {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w != window && w->window() == window && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (w != start);
}

// An editor that an item view opened inside itself.
bool InCellEditor(QWidget* w) {
  // The climb begins at the parent, so an item view that has the focus itself is not taken for an
  // open editor.
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (qobject_cast<QAbstractItemView*>(p)) return true;
  return false;
}

// Controls that use Up for themselves.
bool UsesUpKey(QWidget* w) {
  return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QTextEdit*>(w);
}
}  // namespace

bool KeyNavigator::HandleKey(QWidget* receiver, int key, Qt::KeyboardModifiers mods) {
  // The keypad flag is removed so that a key on the numeric keypad matches a short-cut registered
  // without that flag.
  QKeySequence pressed(QKeyCombination(mods & ~Qt::KeypadModifier, Qt::Key(key)));
  if (const Shortcut* s = ShortcutFor(receiver, pressed)) {
    ClickIfEnabled(s->button);
    return true;  // the short-cut belongs to its button even while that is disabled
  }
  // This comes after the short-cut lookup, so registered Ctrl and Alt combinations still work
  // while others go on to the control.
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (InCellEditor(receiver)) return false;  // the open cell editor takes Enter, Esc and arrows
  switch (key) {
    case Qt::Key_Escape:
      if (auto* d = qobject_cast<QDialog*>(window_)) d->reject();
      else window_->close();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Shift+Enter is left to the control; a multi-line text box, for example, can use it for a
      // line break, as plain Enter moves on to the next control.
      if (mods & Qt::ShiftModifier) return false;
      if (qobject_cast<QPushButton*>(receiver) || qobject_cast<QToolButton*>(receiver)) {
        ClickIfEnabled(static_cast<QAbstractButton*>(receiver));
        return true;
      }
      MoveFocus(window_, true);
      return true;
    case Qt::Key_Left:
      if (mods & Qt::ShiftModifier || IsGrid(receiver)) return false;
      MoveFocus(window_, false);
      return true;
    case Qt::Key_Up:
      if (mods & Qt::ShiftModifier || IsGrid(receiver) || UsesUpKey(receiver)) return false;
      MoveFocus(window_, false);
      return true;
    default: return false;
  }
}

bool KeyNavigator::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::ShortcutOverride) return false;
  if (!obj->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(obj);
  if (w->window() != window_) return false;
  QWidget* focus = window_->focusWidget();
  // An ignored key press is offered to the parent widgets in turn and passes this filter each
  // time. Without this test one Enter could move the focus several times.
  if (w != (focus ? focus : window_)) return false;  // only the first receiver, not its parents
  auto* ke = static_cast<QKeyEvent*>(ev);
  if (ev->type() == QEvent::ShortcutOverride) {
    // Keep our keys from being taken by application short-cuts first.
    QKeySequence pressed(QKeyCombination(ke->modifiers() & ~Qt::KeypadModifier, Qt::Key(ke->key())));
    if (ShortcutFor(w, pressed)) {
      ev->accept();
      return true;
    }
    return false;
  }
  // The form sees the key before short-cuts and navigation do, and returning true from KeyPreview
  // ends the handling.
  if (auto* form = qobject_cast<Form*>(window_); form && form->KeyPreview(w, ke)) return true;
  return HandleKey(w, ke->key(), ke->modifiers());
}

Form::Form(QWidget* parent) : QDialog(parent), nav_(new KeyNavigator(this)) {}

bool Form::KeyPreview(QWidget*, QKeyEvent*) { return false; }

// Accept and reject both end here. The base call hides the dialog first; the owner's window is
// raised and activated afterwards, so the dialog no longer covers it.
void Form::done(int result) {
  QDialog::done(result);
  if (parentWidget()) ReturnFocusTo(parentWidget()->window());
}

void Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A small form is widened until its whole title shows in the frame.
  const int titleWidth = MessageBoxMinimumWidth(windowTitle());
  // A form whose maximum width is below the title's need is left alone. Widening comes before
  // FitIntoWorkArea, which then trims a form that has become too wide for the screen.
  if (!isMaximized() && width() < titleWidth && maximumWidth() >= titleWidth) resize(titleWidth, height());
  FitIntoWorkArea(this);
  // A form shown takes the keyboard, also where no window manager hands it over.
  if (!event->spontaneous()) QTimer::singleShot(0, this, [this] { ReturnFocusTo(this); });
}

void FitIntoWorkArea(QWidget* window) {
  if (!window || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  QScreen* screen = window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // size() excludes the frame, so its thickness comes off the work area. With an area of 1280 x
  // 720 and a frame adding 2 x 30, the window may be at most 1278 x 690.
  const QSize frameExtra = window->frameGeometry().size() - window->size();
  const QSize fitted = window->size().boundedTo(area.size() - frameExtra);
  if (fitted != window->size()) window->resize(fitted);
  const QRect frame = window->frameGeometry();
  // A window whose minimum size exceeds the area cannot shrink enough. The inner max then keeps
  // the upper bound from falling below the lower one, which std::clamp requires, and the window
  // lines up with the left edge.
  const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.left() + area.width() - frame.width()));
  const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.top() + area.height() - frame.height()));
  if (QPoint(x, y) != frame.topLeft()) window->move(x, y);
}

void KeepRoomFor(QWidget* box, int characters) {
  if (!box) return;
  int extra = 12;  // frame and text margins
  if (auto* c = qobject_cast<QComboBox*>(box)) {
    QStyleOptionComboBox o;
    o.initFrom(c);
    extra += c->style()->pixelMetric(QStyle::PM_ScrollBarExtent, &o, c);  // the arrow button
  }
  // Raises the minimum width but does not lower one already set. With an average character of 7
  // pixels, 8 characters and an arrow of 16, a combo box gets 56 + 12 + 16 = 84.
  box->setMinimumWidth(std::max(box->minimumWidth(), box->fontMetrics().averageCharWidth() * characters + extra));
}

QLineEdit* NewEdit(QWidget* owner, const char* name) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(name);
  return e;
}

QComboBox* NewCombo(QWidget* owner, const char* name, bool editable) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  c->setEditable(editable);
  KeepRoomFor(c, 8);
  return c;
}

void ReturnFocusTo(QWidget* window) {
  if (!window || !window->isVisible()) return;
  window->raise();
  window->activateWindow();
}

void Form::SetMainAction(QAbstractButton* button) { nav_->AddShortcut(QKeySequence(Qt::Key_F1), button); }

QPushButton* Form::AddBarButton(QBoxLayout* row, const QString& name, const QString& text, const QKeySequence& key) {
  QPushButton* b = NewButton(this, name, text, row);
  if (!key.isEmpty()) AddShortcut(key, b);
  return b;
}

QPushButton* NewButton(QWidget* owner, const QString& name, const QString& text, QBoxLayout* row) {
  auto* b = new QPushButton(text, owner);
  b->setObjectName(name);
  // Push buttons in a QDialog are auto-default and would react to Enter pressed in other controls,
  // which here moves the focus instead.
  b->setAutoDefault(false);
  if (row) row->addWidget(b);
  return b;
}

LabelledGrid::LabelledGrid(QGridLayout* grid, QWidget* labelOwner, int perRow)
    : grid_(grid), labelOwner_(labelOwner), perRow_(perRow < 1 ? 1 : perRow) {}

QLabel* LabelledGrid::Add(const QString& label, QWidget* control) {
  auto* l = new QLabel(label, labelOwner_);
  Add(l, control);
  return l;
}

void LabelledGrid::Add(QWidget* left, QWidget* right) {
  // Each pair takes two grid columns. With two pairs per row, the fourth pair (count_ 3) goes to
  // row 1, columns 2 and 3. The constructor raises perRow to at least 1, so the division is
  // defined.
  const int row = count_ / perRow_, column = (count_ % perRow_) * 2;
  grid_->addWidget(left, row, column);
  grid_->addWidget(right, row, column + 1);
  ++count_;
}

void Form::LinkAction(QAction* action, QAbstractButton* button) {
  // The button is the connection's context, so the link ends with it. The action does nothing
  // while the button is disabled.
  connect(action, &QAction::triggered, button, [button] { ClickIfEnabled(button); });
}

}  // namespace vcl
