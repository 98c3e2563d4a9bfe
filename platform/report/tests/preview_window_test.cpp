#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "report/preview.h"
#include "report/report.h"
#include "vcl/forms.h"

namespace report {
namespace {

// Three A6 pages of five lines.
void ThreePages(Report& r) {
  ASSERT_TRUE(r.LoadFromText(R"(<report><page paper="A6"><data dataset="d"><row height="60">
      <memo width="50" height="5">[d.pjmc]</memo></row></data></page></report>)"));
  auto t = std::make_shared<TableDataSet>(QStringList{"pjmc"});
  for (int i = 1; i <= 5; ++i) t->AddRow({QStringLiteral("配件%1").arg(i)});
  r.SetDataSet("d", t);
}

void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at = {10, 10}) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : button, {});
  QApplication::sendEvent(w, &e);
}

TEST(PreviewWindow, PagesZoomStatusAndClose) {
  vcl::SetMsgTitle("Sorvane软件");
  Report r;
  ThreePages(r);
  int closed = 0;
  r.OnPreviewClosed = [&] { ++closed; };
  ScopedDialogHook hook([&](QDialog& d) {
    auto* p = dynamic_cast<PreviewDialog*>(&d);
    ASSERT_NE(p, nullptr);
    PreviewWidget* v = p->Viewer();
    EXPECT_EQ(v->Zoom(), 90);
    EXPECT_EQ(p->StatusText(0), "Sorvane软件");
    EXPECT_EQ(p->StatusText(1), " 第 1 页  总 3 页");
    EXPECT_EQ(p->MarkedZoom(), "100%");
    p->Action("上页")->trigger();  // stays on page 1
    EXPECT_EQ(v->PageNo(), 1);

    // 150 %, then the next page: back at 90 %.
    p->ZoomMenu()->actions()[5]->trigger();
    EXPECT_EQ(v->Zoom(), 150);
    EXPECT_EQ(p->MarkedZoom(), "150%");
    p->Action("下页")->trigger();
    EXPECT_EQ(v->PageNo(), 2);
    EXPECT_EQ(v->Zoom(), 90);
    p->Action("尾页")->trigger();
    EXPECT_FALSE(p->Action("下页")->isEnabled());
    EXPECT_FALSE(p->Action("尾页")->isEnabled());
    p->Action("首页")->trigger();
    EXPECT_TRUE(p->Action("下页")->isEnabled());
    p->Action("自动")->trigger();
    EXPECT_EQ(v->Zoom(), 100);
    EXPECT_EQ(p->MarkedZoom(), "100%");

    // The mouse: right button out (not below 20), double click in (not above 400).
    QWidget* vp = v->viewport();
    Mouse(vp, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(v->Zoom(), 90);
    EXPECT_EQ(p->MarkedZoom(), "");
    v->SetZoom(20);
    Mouse(vp, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(v->Zoom(), 20);
    v->SetZoom(400);
    Mouse(vp, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(v->Zoom(), 400);
    v->SetZoom(300);
    Mouse(vp, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(v->Zoom(), 310);
    Mouse(vp, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(p->StatusText(1), " 第 1 页  共 3 页");

    // Dragging moves the page against the pointer.
    p->showNormal();
    p->resize(400, 300);
    QApplication::processEvents();
    ASSERT_GT(v->horizontalScrollBar()->maximum(), 200);
    ASSERT_GT(v->verticalScrollBar()->maximum(), 200);
    v->horizontalScrollBar()->setValue(100);
    v->verticalScrollBar()->setValue(100);
    Mouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {50, 50});
    Mouse(vp, QEvent::MouseMove, Qt::NoButton, {40, 30});
    Mouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 30});
    EXPECT_EQ(v->horizontalScrollBar()->value(), 110);
    EXPECT_EQ(v->verticalScrollBar()->value(), 120);

    EXPECT_EQ(p->Action("   打印   ")->toolTip(), "打印：F9");
    EXPECT_TRUE(p->Action("   打印   ")->shortcuts().contains(QKeySequence(Qt::Key_F9)));
    p->Action("退出")->trigger();
    p->reject();  // a second close tells no one again
  });
  r.ShowReport();
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(closed, 1);
}

TEST(PreviewWindow, ScreenshotsAtNinetyPercentAndFullPage) {
  const QString dir = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "DEALERDESK_SCREENSHOTS names no folder";
  Report r;
  ThreePages(r);
  ScopedDialogHook hook([&](QDialog& d) {
    auto* p = dynamic_cast<PreviewDialog*>(&d);
    p->showNormal();
    p->resize(1000, 760);
    QApplication::processEvents();
    p->Refresh();
    p->grab().save(dir + "/preview_90.png");
    p->Action("整页")->trigger();
    QApplication::processEvents();
    p->grab().save(dir + "/preview_page.png");
  });
  r.ShowReport();
}

}  // namespace
}  // namespace report
