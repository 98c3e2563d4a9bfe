// The tests' mouse click reaches only what a person could click.
#include "vcl/testing/click.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "vcl/testing/app.h"

namespace {

using vcl::testing::Click;
using vcl::testing::DoubleClickAt;

// The children take &window in their initialisers, so window must stay declared before them; as
// their parent it also deletes them.
struct Window {
  QWidget window;
  QPushButton* button = new QPushButton("保存", &window);
  QCheckBox* box = new QCheckBox("全部", &window);
  int pressed = 0;
  Window() {
    window.resize(400, 200);
    button->setGeometry(10, 10, 100, 30);
    box->setGeometry(10, 60, 380, 30);  // much wider than its box and text
    QObject::connect(button, &QPushButton::clicked, [this] { ++pressed; });
    window.show();
  }
};

TEST(ClickTest, PressesAShownButtonAndTicksABoxWiderThanItsText) {
  Window w;
  EXPECT_TRUE(Click(w.button));
  EXPECT_EQ(w.pressed, 1);
  EXPECT_TRUE(Click(w.box));
  EXPECT_TRUE(w.box->isChecked());
}

TEST(ClickTest, ADoubleClickOpensAListRowOnce) {
  QWidget window;
  window.resize(300, 200);
  auto* list = new QListWidget(&window);
  list->setGeometry(0, 0, 300, 200);
  list->addItems({"a", "b"});
  window.show();
  QStringList opened;
  QObject::connect(list, &QListWidget::itemDoubleClicked, [&](QListWidgetItem* item) { opened << item->text(); });
  // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
  // the list itself.
  EXPECT_TRUE(DoubleClickAt(list->viewport(), list->visualItemRect(list->item(1)).center()));
  // A single entry shows both that the second row was hit and that the signal came once.
  EXPECT_EQ(opened, QStringList{"b"});
}

// In the "outside" case the 100 wide button at x = 380 keeps only 20 pixels within the 400 wide
// window, and its centre, near x = 430, lies beyond the edge.
TEST(ClickTest, FailsAndPressesNothingWhereAPersonCouldNotClick) {
  const struct {
    const char* name;
    void (*arrange)(Window&);
    const char* why;
  } cases[] = {
      {"hidden", [](Window& w) { w.button->hide(); }, "hidden"},
      {"disabled", [](Window& w) { w.button->setEnabled(false); }, "disabled"},
      {"covered",
       [](Window& w) {
         // Created after the button, the cover is stacked above it, and its 200 by 50 area takes
         // in the whole button.
         auto* cover = new QWidget(&w.window);
         cover->setObjectName("cover");
         cover->setGeometry(0, 0, 200, 50);
         cover->show();
       },
       "covered by QWidget cover"},
      {"outside", [](Window& w) { w.button->move(380, 10); }, "outside its window"},
      {"window not shown", [](Window& w) { w.window.hide(); }, "not shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    c.arrange(w);
    // Passes only if Click reports exactly one non-fatal failure whose text contains c.why.
    EXPECT_NONFATAL_FAILURE(Click(w.button), c.why);
    EXPECT_EQ(w.pressed, 0);
  }
}

TEST(ClickTest, AWindowBehindAModalDialogTakesNoClick) {
  Window w;
  QDialog modal;
  modal.resize(200, 100);
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  EXPECT_NONFATAL_FAILURE(Click(w.button), "modal window");
  EXPECT_EQ(w.pressed, 0);
  // Declared after modal, so it is destroyed first and leaves its parent; otherwise modal would
  // delete an object on the stack.
  QPushButton inside("确定", &modal);
  inside.show();
  int accepted = 0;
  QObject::connect(&inside, &QPushButton::clicked, [&] { ++accepted; });
  EXPECT_TRUE(Click(&inside));
  EXPECT_EQ(accepted, 1);
}

}  // namespace
