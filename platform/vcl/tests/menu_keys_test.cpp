// Characters typed in an open menu, as the clerk types them: the keys go to the menu that is
// open on the screen, in a pop-up menu and in a menu that a menu bar opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <ostream>

#include "vcl/menu_keys.h"
#include "vcl/testing/app.h"
#include "vcl/testing/wait.h"

namespace {

// The entries of the menu under test. The first begins with no character typed below, so the
// highlight a menu bar's menu opens with (its first entry) is none of the entries looked for.
// "1" begins four entries, one of them grey; "3" begins one grey entry alone; "4" opens a
// submenu; "5" begins one entry.
void Fill(QMenu* menu, QStringList* triggered) {
  auto add = [triggered](QMenu* into, const QString& caption, bool enabled = true) {
    QAction* action = into->addAction(caption);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, [triggered, caption] { *triggered << caption; });
  };
  add(menu, "2.配件名称");
  add(menu, "1.客户档案");
  add(menu, "10.车辆档案");
  add(menu, "11.仓库设置", false);
  menu->addSeparator();
  add(menu, "12.员工档案");
  add(menu, "3.停用功能", false);
  QMenu* sub = menu->addMenu("4.美容信息");
  add(sub, "1.美容项目");
  add(sub, "2.经手人");
  add(menu, "5.结算方式");
}

QString ActiveCaption(QMenu* menu) { return menu->activeAction() ? menu->activeAction()->text() : QString(); }

struct KeyCase {
  const char* what;
  QList<Qt::Key> keys;
  QStringList triggered;  // the entries run, in order
  QString highlighted;    // the highlight of the menu left open; empty: the highlight it opened with
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

const KeyCase kCases[] = {
    {"one entry with the character runs at once", {Qt::Key_5}, {"5.结算方式"}, {}},
    {"of several the first is highlighted and none runs", {Qt::Key_1}, {}, "1.客户档案"},
    {"the next press moves on to the next one", {Qt::Key_1, Qt::Key_1}, {}, "10.车辆档案"},
    {"a grey entry is passed by", {Qt::Key_1, Qt::Key_1, Qt::Key_1}, {}, "12.员工档案"},
    {"after the last the highlight comes round to the first", {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_1}, {}, "1.客户档案"},
    {"Enter runs the entry reached", {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_Return}, {"12.员工档案"}, {}},
    {"a grey entry alone with its character does nothing", {Qt::Key_3}, {}, {}},
    {"a character no caption begins with does nothing", {Qt::Key_9}, {}, {}},
    {"a submenu opens and takes its own characters", {Qt::Key_4, Qt::Key_2}, {"2.经手人"}, {}},
};

// Types the case's keys into whichever menu is open on the screen at each press, and checks
// what ran and where the highlight of the menu left open stands.
void TypeIntoOpenMenu(QMenu* opened, const KeyCase& c, const QStringList& triggered) {
  ASSERT_TRUE(vcl::testing::Eventually([&] { return QApplication::activePopupWidget() == opened; }))
      << "the menu did not open";
  const QString first = ActiveCaption(opened);
  ASSERT_FALSE(first.startsWith('1')) << "the menu opened on an entry looked for";
  for (Qt::Key key : c.keys) {
    QPointer<QWidget> menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "no menu open for key " << key;
    QTest::keyClick(menu, key);
  }
  EXPECT_EQ(triggered, c.triggered);
  if (!c.triggered.isEmpty()) {
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stays open after running an entry";
    return;
  }
  EXPECT_EQ(QApplication::activePopupWidget(), opened) << "the menu closed";
  EXPECT_EQ(ActiveCaption(opened), c.highlighted.isEmpty() ? first : c.highlighted);
}

void CloseOpenMenus() {
  while (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

class MenuKeysTest : public ::testing::TestWithParam<KeyCase> {
 protected:
  void TearDown() override { CloseOpenMenus(); }
  QStringList triggered;
};

TEST_P(MenuKeysTest, InAPopUpMenu) {
  SCOPED_TRACE(GetParam().what);
  QMenu menu;
  Fill(&menu, &triggered);
  vcl::PickMenuEntriesByTypedCharacter(&menu);
  menu.popup(QPoint(200, 200));
  TypeIntoOpenMenu(&menu, GetParam(), triggered);
}

TEST_P(MenuKeysTest, InAMenuBarsMenuOpenedWithItsAltKey) {
  SCOPED_TRACE(GetParam().what);
  QWidget window;
  auto* bar = new QMenuBar(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->setMenuBar(bar);
  QMenu* menu = bar->addMenu("基础资料(&U)");
  Fill(menu, &triggered);
  vcl::PickMenuEntriesByTypedCharacter(bar);
  window.resize(400, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_U, Qt::AltModifier);
  TypeIntoOpenMenu(menu, GetParam(), triggered);
}

INSTANTIATE_TEST_SUITE_P(TypedCharacters, MenuKeysTest, ::testing::ValuesIn(kCases));

}  // namespace
