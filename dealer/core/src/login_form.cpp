/*
 * Shows the login dialog and leaves the database work to a LoginController. Its first showing
 * opens the database and fills the user list; a panel, hidden until asked for, offers the other
 * account sets, and a switch fills the user list anew. A successful login hides the dialog and
 * runs the main window from inside Btn_dlClick, so the dialog ends after that window does.
 * Database errors appear as messages and leave the dialog usable, except at the first opening,
 * after which it is rejected.
 */
#include "dealer/login_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dealer/main_window.h"
#include "dealer/session.h"

namespace dealer {

namespace {
void Info(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, kAppTitle);
}
}  // namespace

TForm_win_user::TForm_win_user(ConnectionSettings settings, QWidget* parent)
    : vcl::Form(parent), controller_(std::move(settings)) {
  setObjectName("Form_win_user");
  setWindowTitle("用户登录");
  auto* outer = new QVBoxLayout(this);
  auto* title = new QLabel(kAppTitle, this);
  QFont tf = title->font();
  tf.setPointSize(tf.pointSize() + 6);
  tf.setBold(true);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  outer->addWidget(title);

  auto* grid = new QGridLayout;
  soft_user = new QComboBox(this);
  soft_user->setObjectName("soft_user");
  soft_user->setEditable(true);
  soft_user->setMinimumWidth(220);
  soft_pwd = new vcl::PasswordEdit(this);
  soft_pwd->setObjectName("soft_pwd");
  grid->addWidget(new QLabel("用户：", this), 0, 0);
  grid->addWidget(soft_user, 0, 1);
  grid->addWidget(new QLabel("密码：", this), 1, 0);
  grid->addWidget(soft_pwd, 1, 1);
  L_ztmc = new QLabel("当前帐套：", this);
  LL_ztmc = new QLabel("[本部]", this);
  L_ztmc->setObjectName("L_ztmc");
  LL_ztmc->setObjectName("LL_ztmc");
  // Both labels stay hidden until SwitchToRow has changed the set and put its name into the second
  // one.
  L_ztmc->hide();
  LL_ztmc->hide();
  grid->addWidget(L_ztmc, 2, 0);
  grid->addWidget(LL_ztmc, 2, 1);
  outer->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  Btn_dl = vcl::NewButton(this, "Btn_dl", "登录", buttons);
  Btn_qx = vcl::NewButton(this, "Btn_qx", "取消", buttons);
  Btn_zt = vcl::NewButton(this, "Btn_zt", "帐套选择", buttons);
  outer->addLayout(buttons);

  P_zt = new QFrame(this);
  P_zt->setObjectName("P_zt");
  P_zt->setFrameShape(QFrame::StyledPanel);
  auto* pl = new QVBoxLayout(P_zt);
  SB_close = new QToolButton(P_zt);
  SB_close->setObjectName("SB_close");
  SB_close->setText("返回");
  SB_close->setToolTip("返回：F4");
  pl->addWidget(SB_close);
  GridEh_skjzt = new QTableWidget(0, 3, P_zt);
  GridEh_skjzt->setObjectName("GridEh_skjzt");
  GridEh_skjzt->setHorizontalHeaderLabels({"帐套编号", "帐套名称", "数据库名称"});
  GridEh_skjzt->setColumnWidth(0, 100);
  GridEh_skjzt->setColumnWidth(1, 312);
  // Hidden but filled: SwitchToRow and Btn_dlClick read the database name from this column.
  GridEh_skjzt->setColumnHidden(2, true);
  GridEh_skjzt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridEh_skjzt->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridEh_skjzt->setSelectionMode(QAbstractItemView::SingleSelection);
  GridEh_skjzt->verticalHeader()->hide();
  // Room for the code and the whole name column and for several sets at once, whatever
  // the size the login form had before the panel opened.
  GridEh_skjzt->horizontalHeader()->setStretchLastSection(true);
  // 100 + 312 are the widths of the two visible columns; the frame and the scroll bar are added so
  // that they take nothing from the name. The height holds the header and six rows.
  GridEh_skjzt->setMinimumSize(100 + 312 + 2 * GridEh_skjzt->frameWidth() + GridEh_skjzt->verticalScrollBar()->sizeHint().width(),
                               GridEh_skjzt->horizontalHeader()->sizeHint().height() +
                                   6 * GridEh_skjzt->verticalHeader()->defaultSectionSize() + 2 * GridEh_skjzt->frameWidth());
  pl->addWidget(GridEh_skjzt);
  P_zt->hide();
  outer->addWidget(P_zt);
  auto* maker = new QLabel("Sorvane软件  www.sorvane.example  2015.11", this);
  maker->setAlignment(Qt::AlignRight);
  outer->addWidget(maker);

  connect(Btn_dl, &QPushButton::clicked, this, &TForm_win_user::Btn_dlClick);
  connect(Btn_qx, &QPushButton::clicked, this, [this] { reject(); });
  connect(Btn_zt, &QPushButton::clicked, this, &TForm_win_user::Btn_ztClick);
  connect(SB_close, &QToolButton::clicked, this, &TForm_win_user::SB_closeClick);
  connect(GridEh_skjzt, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { SwitchToRow(row); });
  // F4 does the same as the button SB_close, whichever control of the form has the focus.
  auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
  connect(f4, &QShortcut::activated, this, &TForm_win_user::SB_closeClick);

  // A member, so the way the window is run can be replaced. A replacement must not return before
  // the window is finished with, as Btn_dlClick destroys it right afterwards.
  runMainWindow = [](TForm_windows& w) {
    w.showMaximized();
    w.exec();
  };
}

TForm_win_user::~TForm_win_user() = default;

void TForm_win_user::showEvent(QShowEvent* e) {
  vcl::Form::showEvent(e);
  // A show event comes each time the form appears again after being hidden; the database is to be
  // opened at the first one alone.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TForm_win_user::FormShow() {
  try {
    controller_.OpenStep();
  } catch (const vcl::DbError& err) {
    openFailed_ = true;
    Info(this, err.Message());
    // The program ends: there is nothing to log in to.
    QTimer::singleShot(0, this, [this] { reject(); });
    return;
  }
  FillUsers();
  soft_user->setFocus();
}

void TForm_win_user::FillUsers() {
  // Refilling the box changes its edit text, so what the user has typed is saved and put back.
  const QString typed = soft_user->currentText();
  soft_user->clear();
  soft_user->addItems(controller_.Users());
  soft_user->setEditText(typed);
}

// Returns true for a key used up here. Enter leads from the user to the password and from there to
// the login; Left and Up in the password field go back to the user, wherever the text cursor
// stands.
bool TForm_win_user::KeyPreview(QWidget* obj, QKeyEvent* k) {
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (obj == soft_user && enter) {
    soft_pwd->setFocus();
    return true;
  }
  if (obj == soft_pwd && enter) {
    Btn_dlClick();
    return true;
  }
  if (obj == soft_pwd && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Up)) {
    soft_user->setFocus();
    return true;
  }
  if (obj == GridEh_skjzt) {
    if (enter) {
      SwitchToRow(GridEh_skjzt->currentRow());
      return true;
    }
    // Swallowed, so that the list of sets does not see Ctrl+Delete.
    if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) return true;
  }
  return false;
}

// Returns false after a database error, which has then been shown. A list without sets counts as
// success.
bool TForm_win_user::FillAccountSets() {
  try {
    const auto& sets = controller_.AccountSets();
    // The row count comes first, since a QTableWidget does not take items for rows it does not
    // have.
    GridEh_skjzt->setRowCount(static_cast<int>(sets.size()));
    for (int i = 0; i < static_cast<int>(sets.size()); ++i) {
      auto* code = new QTableWidgetItem(sets[i].ztbm);
      // The id has no column of its own and travels with the code cell. SwitchToRow needs it to
      // tell this set from a later one that uses the same database name.
      code->setData(Qt::UserRole, sets[i].id);
      GridEh_skjzt->setItem(i, 0, code);
      GridEh_skjzt->setItem(i, 1, new QTableWidgetItem(sets[i].ztmc));
      GridEh_skjzt->setItem(i, 2, new QTableWidgetItem(sets[i].sjkmc));
    }
    if (!sets.empty()) GridEh_skjzt->selectRow(0);
  } catch (const vcl::DbError& err) {
    GridEh_skjzt->setRowCount(0);
    Info(this, err.Message());
    return false;
  }
  return true;
}

void TForm_win_user::Btn_ztClick() {
  // A filled grid is used as it is. After a failed read it has no rows, so the next click tries
  // again.
  if (GridEh_skjzt->rowCount() == 0 && !FillAccountSets()) return;
  P_zt->show();
  adjustSize();  // the form grows to hold the panel
  GridEh_skjzt->setFocus();
}

void TForm_win_user::SwitchToRow(int row) {
  // With no current row, currentRow() is -1, which Enter in an empty list passes on to here.
  if (row < 0 || row >= GridEh_skjzt->rowCount()) return;
  // Built from the cells, not taken by reference from the controller's list: SwitchAccountSet may
  // clear that list while it still uses the set it was given.
  AccountSetRow set{GridEh_skjzt->item(row, 0)->text(), GridEh_skjzt->item(row, 1)->text(),
                    GridEh_skjzt->item(row, 2)->text(), GridEh_skjzt->item(row, 0)->data(Qt::UserRole).toString()};
  try {
    controller_.SwitchAccountSet(set);
  } catch (const vcl::DbError& err) {
    Info(this, err.Message());
    // A list found out of date is shown as it now stands.
    if (controller_.AccountSetsStale()) FillAccountSets();
    return;
  }
  // The controller's name and not the cell's, because the set may have been renamed after the list
  // was read.
  LL_ztmc->setText("[" + controller_.ChosenName() + "]");
  FillUsers();
  P_zt->hide();
  adjustSize();
  L_ztmc->show();
  LL_ztmc->show();
  soft_user->setFocus();
}

void TForm_win_user::SB_closeClick() {
  P_zt->hide();
  adjustSize();
}

void TForm_win_user::Btn_dlClick() {
  // A set chosen in the open panel with a click (no Enter, no double click) is the set the
  // clerk means: switch to it before the login, so that the login goes where it is shown.
  if (P_zt->isVisible()) {
    const int row = GridEh_skjzt->currentRow();
    // A row whose database is already the current one needs no switch; the panel is then just
    // closed.
    if (row >= 0 && row < GridEh_skjzt->rowCount() && GridEh_skjzt->item(row, 2)->text() != Login().CurDbName) {
      SwitchToRow(row);
      // SwitchToRow has no return value, but it hides the panel on success alone, so a panel still
      // visible means that the old set is in use.
      if (P_zt->isVisible()) return;  // the switch failed and said why
    }
    P_zt->hide();
  }
  LoginController::Result r;
  try {
    r = controller_.Check(soft_user->currentText(), soft_pwd->text());
  } catch (const vcl::DbError& err) {
    Info(this, err.Message());
    return;
  }
  switch (r) {
    case LoginController::Result::EmptyUser:
      Info(this, "【用户】不能为空！");
      soft_user->setFocus();
      return;
    case LoginController::Result::EmptyPassword:
      Info(this, "【密码】不能为空！");
      soft_pwd->setFocus();
      return;
    case LoginController::Result::Wrong:
      Info(this, "您输入的用户或密码不正确？");
      // The user name is kept for correction, while the password has to be typed again.
      soft_pwd->clear();
      soft_user->setFocus();
      return;
    case LoginController::Result::Ok:
      break;
  }
  loggedIn_ = true;
  hide();
  {
    // The block ends the life of the main window before accept() is called. Form_windows points to
    // this local variable while it runs and is reset before it goes.
    TForm_windows main(ProgramFolder());
    Form_windows = &main;
    main.SetStatusTexts(StatusDateText(), StatusUserText(), StatusMakerText());
    runMainWindow(main);
    Form_windows = nullptr;
  }
  accept();  // leaving the main window ends the program
}

}  // namespace dealer
