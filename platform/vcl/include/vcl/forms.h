// Form conventions of the dealership programs on Qt Widgets.
//
// - Message boxes are modal, captioned with the process-wide MsgTitle (set by the
//   program once its settings are loaded) and can be answered by an injected provider,
//   so tests run headless without a person.
// - Form: its own key handling (Form::KeyPreview) comes first; then Enter moves to the next control (a focused push button is pressed instead), Left
//   and Up move to the previous one (Left is left to grids, Up also to lists, combo and
//   spin boxes and multi-line editors), Esc closes, and short-cut keys such as F1 press
//   their button only while that button is enabled. A cell editor open in a grid keeps
//   Enter, Esc and the arrows for itself.
// - Required fields are tested in screen order; the first empty one gets a message that
//   names it in 【】 and the focus.
#pragma once
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QVector>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QBoxLayout;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace vcl {

// ---------------------------------------------------------------- message boxes

void SetMsgTitle(const QString& caption);
QString MsgTitle();

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Question, Warning, Error };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRecord {
  QString caption;
  QString text;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::Information;
  // The answer Enter gives; unset: the first button's.
  std::optional<MsgResult> defaultAnswer = std::nullopt;
};

// Shows a modal message box; the caption is MsgTitle() unless one is given. With an
// answer provider installed the provider answers instead and nothing is shown.
// The title the frame shows for a window captioned `caption`: with the program's display
// name after it, as Qt's window systems add it.
QString ShownWindowTitle(const QString& caption);
// The least width of a message box (or form) so that its whole shown title fits in the frame.
int MessageBoxMinimumWidth(const QString& caption);
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                     MsgIcon icon = MsgIcon::Information, QWidget* parent = nullptr,
                     const QString& caption = QString());
// As MsgBox, with the answer that Enter gives: a question whose first answer is hard to
// undo (quitting, say) makes the safe answer the default.
MsgResult MsgBoxDefault(const QString& text, MsgButtons buttons, MsgIcon icon, MsgResult defaultAnswer,
                        QWidget* parent = nullptr, const QString& caption = QString());
inline void ShowInfo(const QString& text, QWidget* parent = nullptr) {
  MsgBox(text, MsgButtons::Ok, MsgIcon::Information, parent);
}
// Yes/No question; true for Yes.
inline bool AskYesNo(const QString& text, QWidget* parent = nullptr) {
  return MsgBox(text, MsgButtons::YesNo, MsgIcon::Question, parent) == MsgResult::Yes;
}

// The program's application object: an exception that leaves an event handler (a
// database error in a button's handler, say) is shown in a message box and the program
// goes on, instead of ending it.
class Application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
  // Runs `deliver`; an exception it throws is shown (captioned MsgTitle()) and gives false.
  static bool Guarded(const std::function<bool()>& deliver);
};

// Loads Qt's own translations (the texts of Qt's standard dialogs and buttons) for the
// language of `locale` from the system's Qt translations folder, and installs them in the
// application. False when there are none for that language (English stays).
bool InstallQtTranslations(const QLocale& locale = QLocale::system());

using MessageAnswerProvider = std::function<MsgResult(const MessageRecord&)>;
// Installs a provider (empty: show real boxes again); returns the previous one.
MessageAnswerProvider SetMessageAnswerProvider(MessageAnswerProvider provider);

// For tests: answers message boxes from a queue (then with the default: Ok or Yes) and
// records every box, while it lives.
class ScopedMessageAnswers {
 public:
  explicit ScopedMessageAnswers(std::initializer_list<MsgResult> answers = {});
  ~ScopedMessageAnswers();
  void Push(MsgResult answer) { answers_.push_back(answer); }
  const std::vector<MessageRecord>& Shown() const { return shown_; }
  QStringList Texts() const;
  void Clear() { shown_.clear(); }

 private:
  std::deque<MsgResult> answers_;
  std::vector<MessageRecord> shown_;
  MessageAnswerProvider previous_;
};

// ---------------------------------------------------------------- input box

// A modal one-line input box captioned `caption`, with `prompt` over the box and the buttons
// "确定" (Enter) and "取消" (Esc); `value` is offered selected. Like a message box it is wide
// enough for its whole shown title, within the screen. True on OK, and `value` then holds the
// typed text; false otherwise, `value` unchanged.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* parent = nullptr);

// ---------------------------------------------------------------- required fields

// The text a person typed or chose in an input control ("" for other widgets).
QString InputText(const QWidget* w);

struct RequiredField {
  QWidget* widget;
  QString message;  // shown as it stands, e.g. "请输入【客户名称】！"
};
// The usual message naming a field: "【name】不能为空！".
QString RequiredMessage(const QString& fieldName);
// Tests the fields in the given (screen) order; at the first blank one shows its message
// (modal, MsgTitle, information icon), focuses it and returns false.
bool CheckRequired(std::initializer_list<RequiredField> fields, QWidget* parent = nullptr);
// One field: the message is RequiredMessage(fieldName).
bool CheckRequired(QWidget* widget, const QString& fieldName, QWidget* parent = nullptr);

// ---------------------------------------------------------------- password input

// A single-line box that shows "*" for each character; copying out is disabled.
class PasswordEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit PasswordEdit(QWidget* parent = nullptr);
};

// ---------------------------------------------------------------- forms

// Keyboard conventions for any top-level widget; Form installs one on itself.
class KeyNavigator : public QObject {
  Q_OBJECT
 public:
  explicit KeyNavigator(QWidget* window);
  // The key presses the button while it is enabled; otherwise it does nothing.
  // `outsideTextBoxes`: while a box the user can type in has the focus the key is the box's
  // own (Ctrl+A selects its text) and the button is not pressed.
  void AddShortcut(const QKeySequence& key, QAbstractButton* button, bool outsideTextBoxes = false);
  // Widgets in which Left/Up keep their own meaning (item views always do).
  void AddGrid(QWidget* grid);
  bool HandleKey(QWidget* receiver, int key, Qt::KeyboardModifiers mods);

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  bool IsGrid(QWidget* w) const;
  QWidget* window_;
  struct Shortcut {
    QKeySequence key;
    QAbstractButton* button;
    bool outsideTextBoxes;
  };
  const Shortcut* ShortcutFor(QWidget* receiver, const QKeySequence& pressed) const;
  QVector<Shortcut> shortcuts_;
  QVector<QWidget*> grids_;
};

class Form : public QDialog {
  Q_OBJECT
 public:
  explicit Form(QWidget* parent = nullptr);
  // The form's own key handling (Enter in a password box logs in, Enter in a grid picks):
  // offered every key press of the focused control before the general conventions above,
  // which it wins over. True when the form took the key.
  virtual bool KeyPreview(QWidget* receiver, QKeyEvent* event);
  // Closing hands the focus back to the window that opened the form.
  void done(int result) override;

 protected:
  // Showing keeps the form inside the screen's work area (see FitIntoWorkArea).
  void showEvent(QShowEvent* event) override;

 public:
  int ShowModal() { return exec(); }
  KeyNavigator& Keys() { return *nav_; }
  // F1 presses this button (while it is enabled).
  void SetMainAction(QAbstractButton* button);
  void AddShortcut(const QKeySequence& key, QAbstractButton* button, bool outsideTextBoxes = false) {
    nav_->AddShortcut(key, button, outsideTextBoxes);
  }
  // Menu or tool actions standing for a button act only while the button is enabled.
  void LinkAction(QAction* action, QAbstractButton* button);
  // A named push button of this form (see NewButton) added to `row`; a non-empty `key`
  // presses it while it is enabled.
  QPushButton* AddBarButton(QBoxLayout* row, const QString& name, const QString& text,
                            const QKeySequence& key = QKeySequence());

 private:
  KeyNavigator* nav_;
};

// Whether `w` is a box the user can type text into (an editable line, an editable combo box
// or its line, a text area): there a key such as Ctrl+A means the text.
bool EditsText(const QWidget* w);

// Notes whether the user has typed or chosen anything in the inputs of `form` (boxes, combo
// boxes, text areas, date boxes, check and radio buttons) since it was made or last Reset();
// what the program itself fills in does not count.
class TypingWatch : public QObject {
 public:
  explicit TypingWatch(QWidget* form);
  bool Dirty() const { return dirty_; }
  void Reset() { dirty_ = false; }

 private:
  bool dirty_ = false;
};

// Leaving a form that holds unsaved typing, as the bills ask: "是" saves (and leaves only when
// `save` succeeds), "否" leaves without saving, "取消" stays. True when the form may close.
bool AskLeaveUnsaved(QWidget* form, const std::function<bool()>& save);

// A push button named `name` in `owner` that Enter does not press by default (Enter moves
// on in forms), added to `row` when one is given.
QPushButton* NewButton(QWidget* owner, const QString& name, const QString& text, QBoxLayout* row = nullptr);

// Lays label/control pairs on a grid, `perRow` pairs to a row, left to right and then
// down: pair n goes to row n / perRow, columns 2 * (n % perRow) and the one after.
class LabelledGrid {
 public:
  LabelledGrid(QGridLayout* grid, QWidget* labelOwner, int perRow = 1);
  // A new label (owned by labelOwner) before `control`; returns the label.
  QLabel* Add(const QString& label, QWidget* control);
  void Add(QWidget* left, QWidget* right);
  // The first row no pair has reached yet.
  int NextRow() const { return (count_ + perRow_ - 1) / perRow_; }

 private:
  QGridLayout* grid_;
  QWidget* labelOwner_;
  int perRow_;
  int count_ = 0;
};

// Keeps a top-level window inside its screen's work area (the screen less panels): a
// window larger than the area is made smaller where its layout allows, and one reaching
// past an edge is moved back in. Maximised and full-screen windows are left alone.
void FitIntoWorkArea(QWidget* window);

// Makes `window` (when it is still shown) the active window again, so that the keyboard
// goes back to it after a modal window it opened has closed: without a window manager
// that does this, no window would have the focus.
void ReturnFocusTo(QWidget* window);

// Keeps a box wide enough for `characters` average characters (a user name, an
// 11-digit phone number), however its layout is squeezed.
void KeepRoomFor(QWidget* box, int characters);

// `w` with its object name set: Image1 = vcl::Named(new QLabel(this), "Image1").
template <class W>
W* Named(W* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

// An input box named `name` in `owner`. A list keeps room for eight characters (a user
// name such as "admin" stays readable).
QLineEdit* NewEdit(QWidget* owner, const char* name);
QComboBox* NewCombo(QWidget* owner, const char* name, bool editable = true);

// One row of a panel laid out as a table: the label, the box's name and the member of the
// form that holds the box, a line edit (`edit`) or a list (`combo`).
template <class Form>
struct BoxRow {
  const char* label;
  const char* name;
  QLineEdit* Form::*edit = nullptr;
  QComboBox* Form::*combo = nullptr;
  bool editable = true;  // the list takes typed text
};
// Makes the rows' boxes in table order (which is their Tab order), owned by `owner` (the
// form when none is given), and places each after its label on `grid`.
template <class Form>
void PlaceBoxes(Form* form, LabelledGrid& grid, std::initializer_list<BoxRow<Form>> rows, QWidget* owner = nullptr) {
  if (!owner) owner = form;
  for (const BoxRow<Form>& r : rows) {
    QWidget* box = r.edit ? static_cast<QWidget*>(form->*r.edit = NewEdit(owner, r.name))
                          : static_cast<QWidget*>(form->*r.combo = NewCombo(owner, r.name, r.editable));
    grid.Add(QString::fromUtf8(r.label), box);
  }
}

// Presses a button the way a short-cut does: only while it is enabled. True if pressed.
bool ClickIfEnabled(QAbstractButton* button);

}  // namespace vcl
