// Every window of the form registry, the main window and every window its menu opens, on an
// account set whose user holds every right, has no dead control: each enabled push or tool
// button a user can reach and each enabled entry of its menus does something when clicked (a
// handler on its clicked or triggered signal, or a menu of its own). Check boxes, radio
// buttons and other checkable buttons hold a state and are left out.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "dealer/form_registry.h"
#include "dealer/fw/beauty.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "dealer/modules.h"
#include "dealer/settings.h"
#include "dealer/testing/form_fixture.h"
#include "report/preview.h"
#include "vcl/forms.h"

namespace {

// Forms that write into the window that opens them: they are opened from that window, with
// the request it makes, while it is shown.
struct Owned {
  QString ownerName;  // object name of the opening window
  dealer::OpenRequest request;
};
const std::vector<Owned> kOwned = {
    // The receiving bill's old-bill, order transfer and sheet import pages.
    {"Form_rk_rkd", {.formClass = "TForm_rk_rkd_jdzr", .caption = "Excel导入", .page = 2}},
    // The column choice of a list's grid, here the stock query's.
    {"Form_kc_kccx", {.formClass = "TFrm_ColSelect", .callerTag = "TForm_kc_kccx$GridEh_kc"}},
};

// Whether a user can bring `w` into view inside `window`: nothing between them is hidden,
// except pages a stacked widget (a page control's sheets) hides until they are chosen.
bool Reachable(const QWidget* w, const QWidget* window) {
  for (; w && w != window; w = w->parentWidget())
    if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
  return w == window;
}

// QObject::isSignalConnected and QObject::receivers are for an object's own use; their member
// pointers, named through a class derived from QObject, ask any object.
struct SignalPeek : QObject {
  static constexpr auto kIsConnected = &SignalPeek::isSignalConnected;
  static constexpr auto kReceivers = &SignalPeek::receivers;
};
bool Connected(const QObject* o, const QMetaMethod& signal) { return (o->*SignalPeek::kIsConnected)(signal); }

// Whether something handles the entries of `m` through its triggered signal; a tool button
// connects the signal of its own menu to itself.
bool MenuHandled(const QMenu* m) {
  int own = 0;
  if (const QWidget* w = m->parentWidget()) {
    const QWidget* top = w->window();
    for (const QToolButton* t : top->findChildren<QToolButton*>())
      if (t->menu() == m) ++own;
  }
  return (m->*SignalPeek::kReceivers)(SIGNAL(triggered(QAction*))) > own;
}

// Whether something besides Qt's own widgets handles `a`: every menu and tool button an entry
// is added to connects its triggered signal to itself, to pass it on as its own.
bool ActionHandled(const QAction* a) {
  int own = 0;
  for (const QObject* o : a->associatedObjects())
    if (qobject_cast<const QMenu*>(o) || qobject_cast<const QToolButton*>(o)) ++own;
  if (a->actionGroup()) ++own;  // the group does the same
  return (a->*SignalPeek::kReceivers)(SIGNAL(triggered(bool))) > own;
}

class DeadControls {
 public:
  explicit DeadControls(QStringList& found) : found_(found) {}

  int Windows() const { return windows_; }
  // Looks at `window` once; false when it was looked at before.
  bool Look(const QString& form, QWidget* window) {
    // Marked on the window itself: a window made on the stack may take the address of one
    // closed before it.
    if (!window || window->property("deadControlsLooked").toBool()) return false;
    window->setProperty("deadControlsLooked", true);
    ++windows_;
    lookedActions_.clear();
    lookedMenus_.clear();
    const QString where =
        form + (window->objectName().isEmpty() || window->objectName() == form
                    ? QString()
                    : " (" + QString::fromUtf8(window->metaObject()->className()) + " " + window->objectName() + ")");
    // Tool bars first: their buttons stand for their entries.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
      for (QAction* a : bar->actions()) LookAction(where, a, {bar});
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (b->window() != window || !Reachable(b, window) || !b->isEnabled() || b->isCheckable()) continue;
      if (auto* tool = qobject_cast<QToolButton*>(b)) {
        if (tool->menu()) {
          LookMenu(where, tool->menu(), {});
          continue;
        }
        if (QAction* a = tool->defaultAction()) {
          LookAction(where, a, {});
          continue;
        }
      }
      if (auto* push = qobject_cast<QPushButton*>(b); push && push->menu()) {
        LookMenu(where, push->menu(), {});
        continue;
      }
      if (Connected(b, QMetaMethod::fromSignal(&QAbstractButton::clicked))) continue;
      Report(where, b->objectName(), b->text());
    }
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
      if (bar->window() == window)
        for (QAction* a : bar->actions()) {
          if (a->menu()) LookMenu(where, a->menu(), {bar});
          else LookAction(where, a, {bar});
        }
    for (QMenu* m : window->findChildren<QMenu*>()) LookMenu(where, m, {});
    return true;
  }

 private:
  // An entry is handled by its own triggered signal, by that of its group, or by the
  // triggered signal of a menu (or bar) it sits in.
  void LookAction(const QString& where, QAction* a, QList<QObject*> holders) {
    if (!a || lookedActions_.contains(a)) return;
    lookedActions_.insert(a);
    if (a->isSeparator() || !a->isEnabled() || !a->isVisible() || a->isCheckable()) return;
    if (a->menu()) {
      holders.append(a->menu());
      LookMenu(where, a->menu(), holders);
      return;
    }
    if (ActionHandled(a)) return;
    if (a->actionGroup() && Connected(a->actionGroup(), QMetaMethod::fromSignal(&QActionGroup::triggered))) return;
    for (QObject* h : holders) {
      if (auto* m = qobject_cast<QMenu*>(h); m && MenuHandled(m)) return;
      if (auto* bar = qobject_cast<QMenuBar*>(h); bar && Connected(bar, QMetaMethod::fromSignal(&QMenuBar::triggered)))
        return;
      if (auto* tb = qobject_cast<QToolBar*>(h);
          tb && Connected(tb, QMetaMethod::fromSignal(&QToolBar::actionTriggered)))
        return;
    }
    Report(where, a->objectName(), a->text());
  }
  void LookMenu(const QString& where, QMenu* m, QList<QObject*> holders) {
    if (!m || lookedMenus_.contains(m)) return;
    lookedMenus_.insert(m);
    holders.append(m);
    for (QAction* a : m->actions()) LookAction(where, a, holders);
  }
  void Report(const QString& where, const QString& name, const QString& text) {
    found_ << where + ": " + (name.isEmpty() ? "(no name)" : name) + " \"" + QString(text).remove('&') + "\"";
  }

  QStringList& found_;
  int windows_ = 0;
  QSet<QAction*> lookedActions_;
  QSet<QMenu*> lookedMenus_;
};

// The look itself: what it reports and what it leaves alone.
TEST(DeadControlLook, FindsTheButtonsAndEntriesThatDoNothing) {
  QDialog window;
  window.setObjectName("Form_sample");
  auto* tabs = new QTabWidget(&window);
  auto* first = new QWidget;
  auto* second = new QWidget;
  tabs->addTab(first, "一");
  tabs->addTab(second, "二");
  auto button = [](QWidget* parent, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(name), parent);
    b->setObjectName(name);
    return b;
  };
  QObject::connect(button(first, "live"), &QPushButton::clicked, [] {});
  button(first, "dead");
  button(second, "deadOnPage2");  // on a sheet not chosen yet
  button(first, "checkable")->setCheckable(true);
  new QCheckBox("state", first);
  button(first, "off")->setEnabled(false);
  button(first, "hidden")->hide();
  auto* withMenu = button(first, "withMenu");
  auto* menu = new QMenu(withMenu);
  withMenu->setMenu(menu);
  QObject::connect(menu->addAction("liveEntry"), &QAction::triggered, [] {});
  menu->addAction("deadEntry")->setObjectName("deadEntry");
  menu->addSeparator();
  menu->addAction("offEntry")->setEnabled(false);
  auto* tool = new QToolButton(first);
  tool->setObjectName("tool");
  auto* toolAction = new QAction("toolAction", tool);
  toolAction->setObjectName("toolAction");
  tool->setDefaultAction(toolAction);
  auto* bar = new QMenuBar(&window);
  bar->addMenu("文件")->addAction("deadInBar")->setObjectName("deadInBar");
  QObject::connect(bar->addAction("liveInBar"), &QAction::triggered, [] {});
  auto* toolWithMenu = new QToolButton(first);
  toolWithMenu->setMenu(new QMenu(toolWithMenu));
  toolWithMenu->menu()->addAction("deadInToolMenu")->setObjectName("deadInToolMenu");
  auto* group = new QActionGroup(&window);
  group->addAction(menu->addAction("deadInGroup"))->setObjectName("deadInGroup");
  auto* handled = new QMenu(&window);  // its entries are handled by the menu's own signal
  QObject::connect(handled, &QMenu::triggered, [](QAction*) {});
  handled->addAction("byMenu");
  window.show();

  QStringList found;
  DeadControls look(found);
  EXPECT_TRUE(look.Look("TForm_sample", &window));
  EXPECT_FALSE(look.Look("TForm_sample", &window));
  found.sort();
  const QString in = "TForm_sample (QDialog Form_sample): ";
  EXPECT_EQ(found.join("\n").toStdString(),
            QStringList({in + "dead \"dead\"", in + "deadEntry \"deadEntry\"", in + "deadInBar \"deadInBar\"",
                         in + "deadInGroup \"deadInGroup\"", in + "deadInToolMenu \"deadInToolMenu\"",
                         in + "deadOnPage2 \"deadOnPage2\"", in + "toolAction \"toolAction\""})
                .join("\n")
                .toStdString());
}

// Opens windows the way a user's click would and looks at each window that shows: modal
// ones as they stand (then closed; one that will not close, because it asks first, is hidden,
// which ends its modal run as well), windows shown without a modal run after the opening
// returns, and the dialogs run through the report layer (previews, administration forms).
// A window that owns forms of kOwned opens them before it closes.
class WindowWalk {
 public:
  explicit WindowWalk(QStringList& dead)
      : look_(dead), before_(QApplication::topLevelWidgets()), dialogs_([this](QDialog& d) { look_.Look(form_, &d); }) {
    // Questions a window asks as it opens get the answer that changes nothing.
    previous_ = vcl::SetMessageAnswerProvider([](const vcl::MessageRecord&) { return vcl::MsgResult::No; });
    closer_.setInterval(0);
    QObject::connect(&closer_, &QTimer::timeout, [this] { Tick(); });
    closer_.start();
  }
  ~WindowWalk() {
    closer_.stop();
    vcl::SetMessageAnswerProvider(previous_);
  }
  DeadControls& Look() { return look_; }
  // Runs `opening` for form `name`; false when no window showed.
  bool Open(const QString& name, const std::function<void()>& opening) {
    SCOPED_TRACE(name.toStdString());
    const int windowsBefore = look_.Windows();
    const QString outer = form_;
    form_ = name;
    opening();
    QApplication::processEvents();
    for (QWidget* t : QApplication::topLevelWidgets()) {
      if (before_.contains(t) || !t->isVisible() || qobject_cast<QMenu*>(t) || !look_.Look(name, t)) continue;
      t->close();
    }
    form_ = outer;
    return look_.Windows() > windowsBefore;
  }
  bool Open(const dealer::OpenRequest& r) {
    return Open(r.formClass, [&r] { dealer::OpenForm(r); });
  }
  QStringList OwnersNeverShown() const {
    QStringList out;
    for (size_t i = 0; i < kOwned.size(); ++i)
      if (!ownedDone_[i]) out << kOwned[i].ownerName;
    return out;
  }
  QStringList OwnedOpenedNothing() const { return ownedOpenedNothing_; }

 private:
  void Tick() {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || before_.contains(m) || m->property("deadControlsOwning").toInt() > 0) return;
    if (look_.Look(form_, m)) {
      for (size_t i = 0; i < kOwned.size(); ++i) {
        if (ownedDone_[i] || kOwned[i].ownerName != m->objectName()) continue;
        ownedDone_[i] = true;
        m->setProperty("deadControlsOwning", m->property("deadControlsOwning").toInt() + 1);
        // Not from inside this handler: the timer must run again in the owned form's modal run.
        QTimer::singleShot(0, m, [this, i, m] {
          dealer::OpenRequest r = kOwned[i].request;
          r.owner = m;
          if (!Open(r)) ownedOpenedNothing_ << r.formClass;
          m->setProperty("deadControlsOwning", m->property("deadControlsOwning").toInt() - 1);
        });
      }
      if (m->property("deadControlsOwning").toInt() > 0) return;
    }
    if (!m->property("deadControlsClosing").toBool()) {
      m->setProperty("deadControlsClosing", true);
      m->close();
    } else {
      m->hide();
    }
  }

  DeadControls look_;
  const QWidgetList before_;
  QString form_;
  report::ScopedDialogHook dialogs_;
  vcl::MessageAnswerProvider previous_;
  QTimer closer_;
  std::vector<bool> ownedDone_ = std::vector<bool>(kOwned.size(), false);
  QStringList ownedOpenedNothing_;
};

class DeadControlsTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    dealer::modules::RegisterForms();
    dealer::RegisterCoreForms();
    FormTest::SetUp();
  }
};

TEST_P(DeadControlsTest, NoWindowOfTheRegistryHasAControlThatDoesNothing) {
  // The line editors of the beauty bill open on a line of an open bill, as the bill opens them.
  vcl::Connection& conn = dealer::Data().Conn;
  const QString bill = dealer::fw::OpenBeautyBill(conn, {.memberCode = dealer::fw::kWalkInCode, .date = "2011-01-05"});
  conn.Exec(
      "insert into SalesServiceItem (car_code, updm_khid, updm_xmid, rq, xssl, xsdj, xsje) "
      "values (:c, 'A0', 'S1', '2011-01-05', 1, 20, 20)",
      {{"c", bill}});
  conn.Exec("insert into SalesList (car_code, pjbm, pjmc, xssl, xsdj) values (:c, 'P1', '车蜡', 1, 25)", {{"c", bill}});
  const QMap<QString, QMap<QString, QString>> lineOf = {
      {"TForm_fw_fwxm_kdxg", {{"ServiceLineId", conn.Scalar("select max(id) from SalesServiceItem").toString()}}},
      {"TForm_xs_xsd_pos_edit", {{"LineId", conn.Scalar("select max(id) from SalesList").toString()}}}};

  QStringList dead, openedNothing;
  {
    WindowWalk walk(dead);
    for (const QString& name : dealer::RegisteredForms()) {
      if (std::any_of(kOwned.begin(), kOwned.end(), [&](const Owned& o) { return o.request.formClass == name; }))
        continue;
      if (!walk.Open({.formClass = name, .extra = lineOf.value(name)})) openedNothing << name;
    }
    openedNothing << walk.OwnedOpenedNothing();
    EXPECT_TRUE(walk.OwnersNeverShown().isEmpty()) << walk.OwnersNeverShown().join(", ").toStdString();
    EXPECT_GT(walk.Look().Windows(), 100);
  }
  EXPECT_TRUE(openedNothing.isEmpty()) << "opened no window:\n" << openedNothing.join("\n").toStdString();
  EXPECT_TRUE(dead.isEmpty()) << dead.size() << " dead controls:\n" << dead.join("\n").toStdString();
}

// The main window itself, every window its menu entries open with the requests they make (bill
// types, pages, modes), and the login window.
TEST_P(DeadControlsTest, NoWindowTheMainMenuOpensHasAControlThatDoesNothing) {
  QStringList dead;
  // The main window reads the user's rights from the users table.
  dealer::Data().Conn.Exec("update TableUsers set QX = :qx where MC = 'admin'", {{"qx", dealer::AllRightsText()}});
  dealer::TForm_windows main(dealer::ProgramFolder());
  dealer::Form_windows = &main;
  main.show();
  {
    WindowWalk walk(dead);
    EXPECT_TRUE(walk.Look().Look("TForm_windows", &main));
    for (const dealer::MenuEntry& e : dealer::MainMenuEntries()) {
      // Of the main window's own entries, the users form and the lock screen are windows; the
      // others leave the program or start another.
      const bool window = e.kind == "open" || e.kind == "bill" || e.kind == "query" || e.kind == "wxls" ||
                          e.kind == "mrls" || (e.kind == "core" && (e.form == "users" || e.form == "lock"));
      if (!window) continue;
      EXPECT_TRUE(walk.Open(e.form + " (" + e.name + " " + e.caption + ")", [&] { main.RunEntry(e.name); }))
          << e.name.toStdString() << " opened no window";
    }
    EXPECT_GT(walk.Look().Windows(), 50);
  }
  main.hide();
  dealer::Form_windows = nullptr;
  // The login window before it is shown (showing it opens the account set).
  dealer::TForm_win_user login{dealer::ConnectionSettings{}};
  DeadControls look(dead);
  EXPECT_TRUE(look.Look("TForm_win_user", &login));
  EXPECT_TRUE(dead.isEmpty()) << dead.size() << " dead controls:\n" << dead.join("\n").toStdString();
}

// The wiring of a window does not depend on the engine beneath it.
INSTANTIATE_TEST_SUITE_P(Engines, DeadControlsTest, ::testing::Values(vcl::Engine::SQLite),
                         vcl::testing::EngineParamName);

}  // namespace
