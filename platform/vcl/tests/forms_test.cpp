#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/testing/app.h"
#include "vcl/testing/wait.h"

using namespace vcl;

namespace {

struct SampleForm {
  Form form;
  QLineEdit* name = new QLineEdit(&form);
  QComboBox* kind = new QComboBox(&form);
  QTableWidget* grid = new QTableWidget(3, 2, &form);
  QLineEdit* note = new QLineEdit(&form);
  QPushButton* save = new QPushButton(QStringLiteral("保存"), &form);
  int saved = 0;

  SampleForm() {
    auto* l = new QVBoxLayout(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{name, kind, grid, note, save}) l->addWidget(w);
    kind->addItems({"a", "b", "c"});
    QObject::connect(save, &QPushButton::clicked, [this] { ++saved; });
    form.SetMainAction(save);
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  void Press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
    QTest::keyClick(target, Qt::Key(key), m);
  }
};

}  // namespace

TEST(FormTest, EnterAndLeftWalkTheControls) {
  SampleForm f;
  f.name->setFocus();
  f.Press(Qt::Key_Return);
  EXPECT_EQ(f.form.focusWidget(), f.kind);
  f.Press(Qt::Key_Up);  // the combo box keeps Up for itself
  EXPECT_EQ(f.form.focusWidget(), f.kind);
  f.Press(Qt::Key_Left);
  EXPECT_EQ(f.form.focusWidget(), f.name);
  f.Press(Qt::Key_Up);
  EXPECT_EQ(f.form.focusWidget(), f.save);  // wraps round to the last control

  f.grid->setFocus();
  f.grid->setCurrentCell(0, 1);
  f.Press(Qt::Key_Left);  // inside the grid Left moves the cell, not the focus
  EXPECT_EQ(f.form.focusWidget(), f.grid);
  EXPECT_EQ(f.grid->currentColumn(), 0);
  f.Press(Qt::Key_Enter);  // Enter leaves even a grid
  EXPECT_EQ(f.form.focusWidget(), f.note);

  f.save->setFocus();
  f.Press(Qt::Key_Return);  // Enter on a button presses it
  EXPECT_EQ(f.saved, 1);

  QCheckBox box(&f.form);
  box.show();
  box.setFocus();
  f.Press(Qt::Key_Return);  // a check box is passed by, not ticked
  EXPECT_FALSE(box.isChecked());
  EXPECT_NE(f.form.focusWidget(), &box);
}

TEST(FormTest, CellEditorsKeepTheirKeys) {
  SampleForm f;
  f.grid->setItem(0, 0, new QTableWidgetItem("x"));
  f.grid->setFocus();
  f.grid->setCurrentCell(0, 0);
  f.grid->editItem(f.grid->item(0, 0));
  QWidget* editor = f.form.focusWidget();
  ASSERT_NE(editor, f.grid);
  ASSERT_TRUE(editor && f.grid->isAncestorOf(editor)) << (editor ? editor->metaObject()->className() : "none");
  QTest::keyClicks(editor, "yz");
  QTest::keyClick(editor, Qt::Key_Left);
  QTest::keyClick(editor, Qt::Key_Return);  // commits the cell instead of moving on
  QCoreApplication::processEvents();       // the delegate commits from the event loop
  EXPECT_EQ(f.grid->item(0, 0)->text(), "yz");
  EXPECT_TRUE(f.form.isVisible());
  f.grid->editItem(f.grid->item(0, 0));
  QTest::keyClicks(f.form.focusWidget(), "q");
  QTest::keyClick(f.form.focusWidget(), Qt::Key_Escape);  // cancels the edit, not the form
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.form.isVisible());
  EXPECT_EQ(f.grid->item(0, 0)->text(), "yz");
}

TEST(FormTest, ShortcutsActOnlyWhileTheirButtonIsEnabled) {
  SampleForm f;
  QAction menuItem(QStringLiteral("保存"));
  f.form.LinkAction(&menuItem, f.save);
  f.name->setFocus();
  f.Press(Qt::Key_F1);
  menuItem.trigger();
  EXPECT_EQ(f.saved, 2);
  f.save->setEnabled(false);
  f.Press(Qt::Key_F1);
  menuItem.trigger();
  EXPECT_EQ(f.saved, 2);
  f.save->setEnabled(true);
  QPushButton extra(QStringLiteral("x"), &f.form);
  int extraClicks = 0;
  QObject::connect(&extra, &QPushButton::clicked, [&] { ++extraClicks; });
  f.form.AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), &extra);
  f.Press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(extraClicks, 1);
}

TEST(FormTest, AddedButtonsAreNamedInTheirRowAndPressedByTheirKey) {
  SampleForm f;
  auto* row = new QHBoxLayout;
  static_cast<QVBoxLayout*>(f.form.layout())->addLayout(row);
  QPushButton* keyed = f.form.AddBarButton(row, "Btn_keyed", QStringLiteral("取消返回"), QKeySequence(Qt::Key_F4));
  QPushButton* plain = f.form.AddBarButton(row, "Btn_plain", "plain");
  int keyedClicks = 0, plainClicks = 0;
  QObject::connect(keyed, &QPushButton::clicked, [&] { ++keyedClicks; });
  QObject::connect(plain, &QPushButton::clicked, [&] { ++plainClicks; });
  EXPECT_EQ(f.form.findChild<QPushButton*>("Btn_keyed"), keyed);
  EXPECT_EQ(keyed->text(), QStringLiteral("取消返回"));
  EXPECT_EQ(row->indexOf(keyed), 0);
  EXPECT_EQ(row->indexOf(plain), 1);
  EXPECT_FALSE(keyed->autoDefault());
  EXPECT_FALSE(plain->autoDefault());
  f.name->setFocus();
  f.Press(Qt::Key_F4);
  EXPECT_EQ(keyedClicks, 1);
  keyed->setEnabled(false);
  f.Press(Qt::Key_F4);
  EXPECT_EQ(keyedClicks, 1);
  // Enter on a field moves on; it does not press a button that has no key.
  f.Press(Qt::Key_Return);
  EXPECT_EQ(plainClicks, 0);
  EXPECT_EQ(f.saved, 0);

  QWidget owner;
  QPushButton* loose = NewButton(&owner, "Btn_loose", "x");
  EXPECT_EQ(loose->parentWidget(), &owner);
  EXPECT_EQ(loose->objectName(), "Btn_loose");
  EXPECT_FALSE(loose->autoDefault());
}

TEST(LabelledGridTest, PairsFillRowsLeftToRight) {
  QWidget owner;
  auto* g = new QGridLayout(&owner);
  LabelledGrid rows(g, &owner, 3);
  EXPECT_EQ(rows.NextRow(), 0);
  QWidget* controls[4];
  QLabel* labels[4];
  for (int i = 0; i < 4; ++i) labels[i] = rows.Add(QString("L%1:").arg(i), controls[i] = new QWidget(&owner));
  const int where[4][2] = {{0, 0}, {0, 2}, {0, 4}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i]->text(), QString("L%1:").arg(i));
    EXPECT_EQ(labels[i]->parentWidget(), &owner);
    EXPECT_EQ(g->itemAtPosition(where[i][0], where[i][1])->widget(), labels[i]);
    EXPECT_EQ(g->itemAtPosition(where[i][0], where[i][1] + 1)->widget(), controls[i]);
  }
  EXPECT_EQ(rows.NextRow(), 2);
  QGridLayout loose;
  LabelledGrid single(&loose, &owner);
  auto* a = new QWidget(&owner);
  auto* b = new QWidget(&owner);
  single.Add(a, b);
  single.Add("x", new QWidget(&owner));
  EXPECT_EQ(single.NextRow(), 2);
}

// A panel laid out as a table: each row's box made, named and placed after its label, in
// table order, an editable list unless the row says otherwise.
TEST(LabelledGridTest, BoxTablesPlaceNamedBoxesInTableOrder) {
  struct Panel : QWidget {
    QLineEdit* code = nullptr;
    QComboBox *kind = nullptr, *how = nullptr;
  } p;
  auto* g = new QGridLayout(&p);
  LabelledGrid rows(g, &p, 2);
  using B = BoxRow<Panel>;
  PlaceBoxes<Panel>(&p, rows,
                    {B{"编码:", "code", &Panel::code}, B{"类别:", "kind", {}, &Panel::kind},
                     B{"方式:", "how", {}, &Panel::how, false}});
  const struct {
    QWidget* box;
    const char *name, *label;
    int row, column;
  } want[] = {{p.code, "code", "编码:", 0, 0}, {p.kind, "kind", "类别:", 0, 2}, {p.how, "how", "方式:", 1, 0}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.name);
    ASSERT_NE(w.box, nullptr);
    EXPECT_EQ(w.box->objectName(), w.name);
    EXPECT_EQ(w.box->parentWidget(), &p);
    EXPECT_EQ(qobject_cast<QLabel*>(g->itemAtPosition(w.row, w.column)->widget())->text(), QString::fromUtf8(w.label));
    EXPECT_EQ(g->itemAtPosition(w.row, w.column + 1)->widget(), w.box);
  }
  const QObjectList made = p.children();
  EXPECT_LT(made.indexOf(p.code), made.indexOf(p.kind));
  EXPECT_LT(made.indexOf(p.kind), made.indexOf(p.how));
  EXPECT_TRUE(p.kind->isEditable());
  EXPECT_FALSE(p.how->isEditable());
  EXPECT_GE(p.kind->minimumWidth(), p.kind->fontMetrics().averageCharWidth() * 8);
  // A strip of the form's: its boxes are made in it, each before its label (the Tab order),
  // and the form's member holds them.
  QWidget strip;
  auto* sg = new QGridLayout(&strip);
  LabelledGrid stripRows(sg, &strip);
  PlaceBoxes<Panel>(&p, stripRows, {B{"备注:", "note", &Panel::code}}, &strip);
  EXPECT_EQ(p.code->objectName(), "note");
  EXPECT_EQ(p.code->parentWidget(), &strip);
  EXPECT_LT(strip.children().indexOf(p.code), strip.children().indexOf(sg->itemAtPosition(0, 0)->widget()));
  EXPECT_EQ(vcl::Named(new QLabel(&strip), "Image1")->objectName(), "Image1");
}

TEST(FormTest, EscapeClosesTheForm) {
  SampleForm f;
  f.note->setFocus();
  f.Press(Qt::Key_Escape);
  EXPECT_FALSE(f.form.isVisible());
  EXPECT_EQ(f.form.result(), QDialog::Rejected);
}

TEST(FormTest, RequiredFieldsAreCheckedInOrder) {
  SetMsgTitle(QStringLiteral("车行管理"));
  SampleForm f;
  ScopedMessageAnswers answers;
  f.name->setText(QStringLiteral("   "));
  f.kind->setEditable(true);
  f.kind->setCurrentText(QString());
  f.note->setFocus();
  EXPECT_FALSE(CheckRequired({{f.name, RequiredMessage(QStringLiteral("客户名称"))},
                              {f.kind, QStringLiteral("请选择[类别]！")}}));
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].text, QStringLiteral("【客户名称】不能为空！"));
  EXPECT_EQ(answers.Shown()[0].caption, QStringLiteral("车行管理"));
  EXPECT_EQ(f.form.focusWidget(), f.name);

  f.name->setText(QStringLiteral("O'Brien"));
  EXPECT_FALSE(CheckRequired({{f.name, RequiredMessage(QStringLiteral("客户名称"))},
                              {f.kind, QStringLiteral("请选择[类别]！")}}));
  EXPECT_EQ(answers.Texts().last(), QStringLiteral("请选择[类别]！"));
  EXPECT_EQ(f.form.focusWidget(), f.kind);

  f.kind->setCurrentText(QStringLiteral("b"));
  answers.Clear();
  EXPECT_TRUE(CheckRequired(f.name, QStringLiteral("客户名称")));
  EXPECT_TRUE(answers.Shown().empty());
}

TEST(MessageBoxTest, ProviderAnswersInOrderThenDefaults) {
  SetMsgTitle(QStringLiteral("标题"));
  ScopedMessageAnswers answers{MsgResult::No, MsgResult::Cancel};
  EXPECT_FALSE(AskYesNo(QStringLiteral("删除吗？")));
  EXPECT_EQ(MsgBox(QStringLiteral("q"), MsgButtons::YesNoCancel, MsgIcon::Question), MsgResult::Cancel);
  EXPECT_TRUE(AskYesNo(QStringLiteral("再删吗？")));
  EXPECT_EQ(MsgBox(QStringLiteral("own"), MsgButtons::Ok, MsgIcon::Warning, nullptr, QStringLiteral("登录")),
            MsgResult::Ok);
  ASSERT_EQ(answers.Shown().size(), 4u);
  EXPECT_EQ(answers.Shown()[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(answers.Shown()[0].caption, QStringLiteral("标题"));
  EXPECT_EQ(answers.Shown()[3].caption, QStringLiteral("登录"));
  EXPECT_EQ(answers.Shown()[3].icon, MsgIcon::Warning);
}

TEST(ApplicationTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
  SetMsgTitle(QStringLiteral("标题"));
  ScopedMessageAnswers answers;
  EXPECT_TRUE(Application::Guarded([] { return true; }));
  EXPECT_FALSE(Application::Guarded([]() -> bool { throw DbError(QStringLiteral("连接已断开")); }));
  EXPECT_FALSE(Application::Guarded([]() -> bool { throw 42; }));
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[0].text, QStringLiteral("连接已断开"));
  EXPECT_EQ(answers.Shown()[0].icon, MsgIcon::Error);
  EXPECT_EQ(answers.Shown()[0].caption, QStringLiteral("标题"));
  EXPECT_EQ(answers.Shown()[1].text, QStringLiteral("Unknown error"));
}

TEST(MessageBoxTest, RealBoxCarriesTheCaptionAndEscapeMeansNo) {
  SetMsgTitle(QStringLiteral("车行"));
  QString seenTitle, seenText;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenTitle = box->windowTitle();
    seenText = box->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(MsgBox(QStringLiteral("继续？"), MsgButtons::YesNo, MsgIcon::Question), MsgResult::No);
  EXPECT_EQ(seenTitle, QStringLiteral("车行"));
  EXPECT_EQ(seenText, QStringLiteral("继续？"));
}

// Enter gives the default answer: the first button's, or the one the question names.
TEST(MessageBoxTest, EnterGivesTheDefaultAnswer) {
  auto pressEnter = [] {
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QTest::keyClick(box, Qt::Key_Return);
    });
  };
  pressEnter();
  EXPECT_EQ(MsgBox(QStringLiteral("退出？"), MsgButtons::YesNoCancel, MsgIcon::Question), MsgResult::Yes);
  for (MsgResult safe : {MsgResult::Cancel, MsgResult::No}) {
    pressEnter();
    EXPECT_EQ(MsgBoxDefault(QStringLiteral("退出？"), MsgButtons::YesNoCancel, MsgIcon::Question, safe), safe);
  }
}

TEST(TranslationTest, QtStandardDialogsSpeakTheSystemLanguage) {
  ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::Zulu, QLocale::SouthAfrica)));
}

// A form's own handling of a key comes before Enter-moves-on; keys it leaves go on as usual.
TEST(FormTest, TheFormsOwnKeyHandlingWinsOverTheGeneralRules) {
  struct PickingForm : Form {
    QLineEdit* pwd = new QLineEdit(this);
    QLineEdit* other = new QLineEdit(this);
    int picked = 0;
    bool KeyPreview(QWidget* receiver, QKeyEvent* k) override {
      if (receiver != pwd || k->key() != Qt::Key_Return) return false;
      ++picked;
      return true;
    }
  } form;
  auto* l = new QVBoxLayout(&form);
  l->addWidget(form.pwd);
  l->addWidget(form.other);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.pwd->setFocus();
  QTest::keyClick(form.pwd, Qt::Key_Return);
  EXPECT_EQ(form.picked, 1);
  EXPECT_EQ(form.focusWidget(), form.pwd);
  form.other->setFocus();
  QTest::keyClick(form.other, Qt::Key_Left);  // not taken: moves back as usual
  EXPECT_EQ(form.focusWidget(), form.pwd);
}

TEST(PasswordEditTest, MasksAndLimitsInput) {
  PasswordEdit e;
  EXPECT_EQ(e.echoMode(), QLineEdit::Password);
  e.setText(QString(300, 'x'));
  EXPECT_EQ(e.text().size(), 255);
  EXPECT_NE(e.displayText(), e.text());
}

// The width of a real message box captioned `caption`, which is closed once it shows.
static int ShownBoxWidth(const QString& caption) {
  int width = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    width = box->width();
    box->reject();
  });
  vcl::MsgBox("好", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, nullptr, caption);
  return width;
}

// A real message box is at least as wide as its title needs, however short its text.
TEST(MessageBoxTest, IsWideEnoughForItsTitle) {
  const QString title = "Sorvane汽车4S管理系统V12";
  EXPECT_GE(ShownBoxWidth(title), vcl::MessageBoxMinimumWidth(title));
  EXPECT_GT(vcl::MessageBoxMinimumWidth(title), vcl::MessageBoxMinimumWidth("提示"));
}

// A program that names itself gets its name shown after each window's title, so a question
// box such as "信息提示" and a message box are wide enough for that whole title; a caption that
// already ends with the name does not get it twice.
TEST(MessageBoxTest, TheProgramsNameShownAfterTheTitleFitsToo) {
  const QString saved = QGuiApplication::applicationDisplayName();
  const QString program = "Sorvane汽车4S管理系统V12";
  QGuiApplication::setApplicationDisplayName(program);
  // The title the frame shows; as it ends with the program's name, the room it needs is
  // that of its own text.
  const QString shownQuestion = QString("信息提示 \u2014 ") + program;
  EXPECT_EQ(vcl::ShownWindowTitle("信息提示"), shownQuestion);
  EXPECT_EQ(vcl::ShownWindowTitle(program), program);

  vcl::Form question;
  question.setWindowTitle("信息提示");
  auto* lay = new QVBoxLayout(&question);
  lay->addWidget(new QLabel("收款成功，是否打印？", &question));
  auto* buttons = new QHBoxLayout;
  question.AddBarButton(buttons, "Btn_1", "直接打印");
  lay->addLayout(buttons);
  question.show();
  EXPECT_GE(question.width(), vcl::MessageBoxMinimumWidth(shownQuestion));

  EXPECT_GE(ShownBoxWidth("提示"), vcl::MessageBoxMinimumWidth(QString("提示 \u2014 ") + program));
  QGuiApplication::setApplicationDisplayName(saved);
}

// What the input box showed, typed into it by keys as a person does.
struct InputBoxSeen {
  bool shown = false;
  int width = 0;
  QString title, prompt, offered;
};
// Opens an input box captioned `caption`; once it shows, types `keys` into its box and ends
// with `end` (Enter: OK, Esc: cancel). `value` goes in and comes out.
static InputBoxSeen TypeIntoInputBox(const QString& caption, QString& value, const QString& keys, Qt::Key end,
                                     bool* accepted) {
  InputBoxSeen seen;
  QTimer answer;
  answer.setSingleShot(true);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    auto* edit = box->findChild<QLineEdit*>();
    auto* prompt = box->findChild<QLabel*>();
    if (!edit || !prompt) return box->reject();
    seen = {true, box->frameGeometry().width(), box->windowTitle(), prompt->text(), edit->selectedText()};
    // The keyboard goes to the box once the window system has made it active.
    EXPECT_TRUE(vcl::testing::Eventually([edit] { return QApplication::focusWidget() == edit; }));
    QTest::keyClicks(edit, keys);
    QTest::keyClick(edit, end);
  });
  answer.start(0);
  *accepted = vcl::InputQuery(caption, "请输入本次追加的预存款金额：", value);
  return seen;
}

// The input box is wide enough for its whole shown title, the program's name after it too,
// and never wider than the screen; Enter takes what was typed, Esc keeps the value.
TEST(InputBoxTest, ItsShownTitleFitsWithinTheScreenAndEnterTakesTheTypedText) {
  const QString saved = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("Sorvane汽车4S管理系统V12");
  const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
  struct Case {
    QString caption, keys;
    Qt::Key end;
    bool accepted;
    QString value;  // after the box
  } cases[] = {
      {"追加预存款", "50.5", Qt::Key_Return, true, "50.5"},
      {"追加预存款", "99", Qt::Key_Escape, false, "50.5"},
      {QString("很长的标题").repeated(60), "", Qt::Key_Return, true, "50.5"},
  };
  QString value = "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.left(10).toStdString() + " " + c.keys.toStdString());
    const QString before = value;
    bool accepted = !c.accepted;
    const InputBoxSeen seen = TypeIntoInputBox(c.caption, value, c.keys, c.end, &accepted);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, c.caption);
    EXPECT_EQ(seen.prompt, "请输入本次追加的预存款金额：");
    EXPECT_EQ(seen.offered, before) << "the value is offered selected";
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(value, c.value);
    EXPECT_GE(seen.width, std::min(vcl::MessageBoxMinimumWidth(c.caption), screenWidth - 16));
    EXPECT_LE(seen.width, screenWidth);
  }
  EXPECT_GT(vcl::MessageBoxMinimumWidth(cases[2].caption), screenWidth) << "the last title is wider than the screen";
  QGuiApplication::setApplicationDisplayName(saved);
}

// A short-cut marked for outside text boxes leaves its key to a box the user types in, and
// acts everywhere else; the watch notes only what the user typed or chose.
TEST(FormTest, TextBoxesKeepTheirOwnKeysAndTypingIsNoted) {
  vcl::Form f;
  auto* lay = new QVBoxLayout(&f);
  auto* edit = new QLineEdit(&f);
  auto* readOnly = new QLineEdit(&f);
  readOnly->setReadOnly(true);
  auto* combo = new QComboBox(&f);
  combo->setEditable(true);
  auto* check = new QCheckBox("x", &f);
  for (QWidget* w : std::initializer_list<QWidget*>{edit, readOnly, combo, check}) lay->addWidget(w);
  QPushButton* b = f.AddBarButton(new QHBoxLayout, "b", "b");
  lay->addWidget(b);
  int pressed = 0;
  QObject::connect(b, &QPushButton::clicked, [&] { ++pressed; });
  f.AddShortcut(QKeySequence("Ctrl+A"), b, true);
  vcl::TypingWatch watch(&f);
  f.show();
  EXPECT_TRUE(vcl::EditsText(edit));
  EXPECT_FALSE(vcl::EditsText(readOnly));
  EXPECT_TRUE(vcl::EditsText(combo->lineEdit()));
  EXPECT_FALSE(vcl::EditsText(check));

  edit->setText("set by the program");
  readOnly->setText("too");
  EXPECT_FALSE(watch.Dirty());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(edit->selectedText(), "set by the program");
  combo->lineEdit()->setFocus();
  QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pressed, 0);
  readOnly->setFocus();
  QTest::keyClick(readOnly, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pressed, 1);
  check->setFocus();
  QTest::keyClick(check, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pressed, 2);
  EXPECT_FALSE(watch.Dirty());

  QTest::keyClick(edit, Qt::Key_X);
  EXPECT_TRUE(watch.Dirty());
  watch.Reset();
  QTest::keyClick(check, Qt::Key_Space);
  EXPECT_TRUE(watch.Dirty());
}
