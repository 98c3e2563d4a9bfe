// dealerdesk with every module: the administrator, who holds every right, finds every menu
// entry and page button of the main window enabled, and every window the menu opens has
// no button left disabled for want of a form.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "dealer/form_registry.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "dealer/modules.h"
#include "dealer/testing/app_fixture.h"
#include "report/preview.h"

namespace {

using dealer::TForm_windows;

class DeskWalkTest : public dealer::testing::DeskTest {
 protected:
  void SetUp() override {
    dealer::modules::RegisterForms();
    DeskTest::SetUp();

  }
};

TEST_P(DeskWalkTest, EveryEntryAndEveryWindowItOpensHasItsForms) {
  // Questions a window asks as it opens are answered with the answer that changes nothing.
  std::vector<vcl::MessageRecord> asked;
  const vcl::MessageAnswerProvider previous = vcl::SetMessageAnswerProvider([&](const vcl::MessageRecord& m) {
    asked.push_back(m);
    return vcl::MsgResult::No;
  });
  // Print previews and dialogs run through the report layer are seen and closed at once.
  QStringList missing;
  int opened = 0;
  report::ScopedDialogHook dialogs([&](QDialog& d) {
    for (const QString& f : dealer::MissingFormsOf(&d)) missing << d.objectName() + " waits for " + f;
    ++opened;
  });

  dealer::TForm_win_user login(settings_);
  login.show();
  ASSERT_FALSE(login.OpenStepFailed());
  login.runMainWindow = [&](TForm_windows& w) {
    w.show();  // the open step: parameters and rights
    QStringList off;
    for (const dealer::MenuEntry& e : dealer::MainMenuEntries()) {
      if (e.kind == "top") continue;
      if (QAction* a = w.Entry(e.name); a && !a->isEnabled()) off << e.name + " " + e.caption;
    }
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
      if (!b->isEnabled() && !b->text().isEmpty()) off << b->objectName() + " " + b->text();
    EXPECT_TRUE(off.isEmpty()) << off.join("\n").toStdString();
    for (const QString& f : dealer::MissingFormsOf(&w)) missing << "the main window waits for " + f;

    // Each window the menu opens, modal or not, looked at as it stands and then closed.
    const QWidgetList before = QApplication::topLevelWidgets();
    QString entry;
    auto look = [&](QWidget* window) {
      for (const QString& f : dealer::MissingFormsOf(window))
        missing << entry + " (" + window->objectName() + ") waits for " + f;
      ++opened;
    };
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* m = QApplication::activeModalWidget(); m && m != &w && m != &login) {
        look(m);
        m->close();
      }
    });
    closer.start();
    for (const dealer::MenuEntry& e : dealer::MainMenuEntries()) {
      if (e.kind != "open" && e.kind != "bill" && e.kind != "query" && e.kind != "wxls" && e.kind != "mrls") continue;
      entry = e.name + " " + e.caption;
      SCOPED_TRACE(entry.toStdString());
      w.RunEntry(e.name);
      QApplication::processEvents();
      for (QWidget* t : QApplication::topLevelWidgets()) {
        if (before.contains(t) || !t->isVisible()) continue;
        look(t);
        t->close();
      }
    }
    closer.stop();
    w.hide();
  };
  login.soft_user->setFocus();
  login.soft_user->lineEdit()->selectAll();
  QTest::keyClicks(login.soft_user->lineEdit(), "admin");
  login.soft_pwd->setFocus();
  QTest::keyClicks(login.soft_pwd, "secret");
  QTest::keyClick(login.soft_pwd, Qt::Key_Return);
  ASSERT_TRUE(login.LoggedIn());
  vcl::SetMessageAnswerProvider(previous);
  EXPECT_GT(opened, 50);
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DeskWalkTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
