/*
 * Opens the preview window on a three-page report, drives it through toolbar actions, the zoom
 * menu and synthetic mouse events, and checks page number, zoom, status panels and drawn pixels.
 * Two tests go through ShowReport, which hands the dialog to a ScopedDialogHook callback; their
 * checks run inside that callback, and the hook's count afterwards proves that they ran. The
 * printer setup test builds the dialog itself, so it prepares the report first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QTimer>
#include <QToolBar>
#include <QScrollBar>
#include <QTest>

#include "report/preview.h"
#include "report/report.h"
#include "vcl/forms.h"

namespace report {
namespace {

// Three A6 pages of five lines.
void ThreePages(Report& r) {
  // A6 is 148 mm tall, so two rows of 60 mm fit on a page and a third does not: five rows fall 2 +
  // 2 + 1 over three pages.
  ASSERT_TRUE(r.LoadFromText(R"(<report><page paper="A6"><data dataset="d"><row height="60">
      <memo width="50" height="5">[d.pjmc]</memo></row></data></page></report>)"));
  auto t = std::make_shared<TableDataSet>(QStringList{"pjmc"});
  for (int i = 1; i <= 5; ++i) t->AddRow({QStringLiteral("配件%1").arg(i)});
  r.SetDataSet("d", t);
}

// sendEvent delivers the event before it returns, so the caller can check the effect on its next
// line. A move is sent with no button held, so the drag below rests on the press that came before
// it, not on the move's own button state.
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
    // The zoom and the marked menu entry are separate: the window opens at 90 while 100% carries
    // the mark.
    EXPECT_EQ(v->Zoom(), 90);
    EXPECT_EQ(p->StatusText(0), "Sorvane软件");
    // The opening text says 总 before the page count; after the mouse move further down the same
    // panel says 共.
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
    // A right press takes off 10, from 100 to 90, and no menu entry is marked at that zoom. The
    // next steps start at the limits, where 20 stays 20 and 400 stays 400, while 300 becomes 310.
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
    // At 310 % the A6 page is about 1230 x 1734 pixels, far more than this window shows, which
    // gives both scroll bars the range the drag needs. Pending events are processed so that the
    // new size reaches the layout first.
    p->resize(400, 300);
    QApplication::processEvents();
    ASSERT_GT(v->horizontalScrollBar()->maximum(), 200);
    ASSERT_GT(v->verticalScrollBar()->maximum(), 200);
    v->horizontalScrollBar()->setValue(100);
    v->verticalScrollBar()->setValue(100);
    // The pointer goes 10 left and 20 up, so the bars move from 100 to 110 and from 100 to 120.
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

// Counts the pixels of an image that are not white: ink drawn on a page.
int InkPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != QColor(Qt::white)) ++n;
  return n;
}

// What the window shows at 90 % and after "整页": the zoom, the page count, the page drawn
// white with its text on the dark viewport, and the whole page in view. With
// DEALERDESK_SCREENSHOTS naming a folder the two states are also saved as pictures.
// 打印设置 stands on the toolbar before 打印 and chooses the printer; without any printer it
// says so. 报表设置 and 保存 have nothing to do and are not offered.
TEST(PreviewWindow, PrinterSetupChoosesThePrinterOrSaysThereIsNone) {
  Report r;
  ThreePages(r);
  ASSERT_TRUE(r.PrepareReport());
  PreviewDialog p(r);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  auto* bar = p.findChild<QToolBar*>("ToolBar_print");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(p.Action("打印设置"), nullptr);
  QWidget* button = bar->widgetForAction(p.Action("打印设置"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  const QList<QAction*> order = bar->actions();
  EXPECT_EQ(order.indexOf(p.Action("打印设置")) + 1, order.indexOf(p.Action("   打印   ")));
  EXPECT_EQ(p.Action("报表设置"), nullptr);
  EXPECT_EQ(p.Action("保存"), nullptr);
  vcl::ScopedMessageAnswers answers;
  bool dialogShown = false;
  QTimer closer;  // a printer dialog, where printers are installed, is cancelled
  // A modal dialog holds up the click below until it closes. The timer fires inside that dialog's
  // own event loop and rejects it; the comparison with &p keeps the preview itself open.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d != &p) {
      dialogShown = true;
      d->reject();
    }
  });
  closer.start(10);
  QTest::mouseClick(button, Qt::LeftButton);
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    EXPECT_EQ(answers.Texts(), QStringList{"没有找到或系统没有安装默认打印机!"});
  } else {
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(answers.Texts().isEmpty());
  }
  p.reject();
}

TEST(PreviewWindow, ScreenshotsAtNinetyPercentAndFullPage) {
  const QString dir = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  Report r;
  ThreePages(r);
  ScopedDialogHook hook([&](QDialog& d) {
    auto* p = dynamic_cast<PreviewDialog*>(&d);
    ASSERT_NE(p, nullptr);
    PreviewWidget* v = p->Viewer();
    p->showNormal();
    p->resize(1000, 760);
    QApplication::processEvents();
    p->Refresh();
    QApplication::processEvents();

    EXPECT_EQ(v->Zoom(), 90);
    EXPECT_EQ(v->PageCount(), 3);
    EXPECT_EQ(v->PageNo(), 1);
    EXPECT_EQ(p->StatusText(1), " 第 1 页  总 3 页");
    // An A6 page (105 x 148 mm) at 90 % of 96 dpi.
    const QImage page90 = v->PageImage();
    // 105 mm gives about 357 pixels and 148 mm about 503; the tolerance of 1.5 leaves room for
    // rounding.
    EXPECT_NEAR(page90.width(), 105 / 25.4 * 96 * 0.9, 1.5);
    EXPECT_NEAR(page90.height(), 148 / 25.4 * 96 * 0.9, 1.5);
    EXPECT_GT(InkPixels(page90), 20) << "the line text is drawn on the page";

    const QImage shot90 = v->viewport()->grab().toImage();
    // This corner lies outside the page, and its colour is the reference for the later samples
    // above and beside the page.
    const QColor backdrop = shot90.pixelColor(2, 2);
    EXPECT_NE(backdrop, QColor(Qt::white)) << "the page sits on a dark viewport";
    EXPECT_LT(page90.height(), shot90.height() - 20) << "at 90 % the page is shorter than the view";
    EXPECT_EQ(shot90.pixelColor(shot90.width() / 2, 5), backdrop) << "above the page the viewport shows";
    EXPECT_EQ(shot90.pixelColor(shot90.width() / 2, shot90.height() / 2), QColor(Qt::white))
        << "the page fills the middle of the view";
    if (!dir.isEmpty()) p->grab().save(dir + "/preview_90.png");

    p->Action("整页")->trigger();
    QApplication::processEvents();
    const QSize view = v->viewport()->size();
    const QImage pageFull = v->PageImage();
    EXPECT_NE(v->Zoom(), 90);
    EXPECT_LE(pageFull.width(), view.width());
    EXPECT_LE(pageFull.height(), view.height());
    // Together with the two upper bounds this pins the fit: the page is taller than it is wide, so
    // here the height of the view sets the zoom.
    EXPECT_GE(pageFull.height(), view.height() - 20) << "the page is as tall as the view allows";
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(InkPixels(pageFull), InkPixels(page90)) << "a larger page draws larger text";
    const QImage shotFull = v->viewport()->grab().toImage();
    EXPECT_EQ(shotFull.pixelColor(view.width() / 2, 10), QColor(Qt::white)) << "the page's top is in view";
    EXPECT_EQ(shotFull.pixelColor(view.width() / 2, view.height() - 10), QColor(Qt::white))
        << "the page's foot is in view";
    EXPECT_EQ(shotFull.pixelColor(2, view.height() / 2), backdrop) << "the viewport shows beside the page";
    EXPECT_EQ(v->PageNo(), 1);
    if (!dir.isEmpty()) p->grab().save(dir + "/preview_page.png");
  });
  r.ShowReport();
  EXPECT_EQ(hook.Count(), 1);
}

}  // namespace
}  // namespace report
