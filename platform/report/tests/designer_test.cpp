// The report designer: edits made on the layout land in the template's text and leave the
// rest of it as written; objects are picked, moved, sized, placed and removed with the mouse
// and the keys, and what is saved prints where it was put.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "report/designer.h"
#include "report/preview.h"
#include "report/report.h"
#include "vcl/forms.h"

namespace report {
namespace {

using template_text::Span;

struct TextCase {
  const char* what;
  QString xml;
  std::function<QString(const QString&)> edit;
  QString expected;
};

TEST(TemplateText, EditsLeaveEveryOtherCharacterAsWritten) {
  const QString doc = QStringLiteral(
      "<report><!-- 入库单 -->\n"
      "  <page paper=\"A4\">\n"
      "    <title height='12'>\n"
      "      <memo left='10' top = \"2\" width=\"40\" height=\"6\" bold=\"true\">入库<br/>单 &amp; 号</memo>\n"
      "      <line x1=\"0\" y1=\"11\" x2=\"190\" y2=\"11\"/>\n"
      "    </title>\n"
      "    <data dataset=\"d\"><header height=\"5\"/><row height=\"5\"><memo width=\"20\" height=\"5\">[d.a]</memo></row></data>\n"
      "    <summary height=\"5\"/>\n"
      "  </page>\n"
      "</report>\n");
  auto withTag = [](int element, QVector<std::pair<QString, QString>> values) {
    return [element, values](const QString& xml) {
      const Span s = template_text::ObjectSpan(xml, element);
      return xml.left(s.start) + template_text::StartTagWith(xml, s, values) + xml.mid(s.tagEnd);
    };
  };
  auto inserted = [](int band, const QString& object) {
    return [band, object](const QString& xml) {
      const auto ins = template_text::InsertInto(xml, template_text::BandSpan(xml, band), object);
      QString out = xml;
      out.replace(ins.replaceFrom, ins.replaceTo - ins.replaceFrom, ins.text);
      EXPECT_EQ(out.mid(ins.objectStart, object.size()), object);
      return out;
    };
  };
  auto removed = [](int element) {
    return [element](const QString& xml) {
      const auto [from, to] = template_text::RemovalRange(xml, template_text::ObjectSpan(xml, element));
      return QString(xml).remove(from, to - from);
    };
  };
  auto replaced = [&](const char* from, const char* to) { return QString(doc).replace(QString::fromUtf8(from), QString::fromUtf8(to)); };
  const TextCase cases[] = {
      {"attributes in either quotes and with spaces around '=' are set in place", doc,
       withTag(0, {{"left", "30.5"}, {"top", "4"}}),
       replaced("<memo left='10' top = \"2\"", "<memo left=\"30.5\" top=\"4\"")},
      {"a missing attribute is added at the end of the tag", doc, withTag(2, {{"left", "3"}, {"top", "1"}}),
       replaced("<memo width=\"20\" height=\"5\">", "<memo width=\"20\" height=\"5\" left=\"3\" top=\"1\">")},
      {"a line that closes itself keeps its '/>'", doc, withTag(1, {{"x2", "100"}}),
       replaced("x2=\"190\" y2=\"11\"/>", "x2=\"100\" y2=\"11\"/>")},
      {"into a band with children: a line of its own before the end tag", doc,
       inserted(0, "<rect left=\"1\" top=\"1\" width=\"30\" height=\"10\"/>"),
       replaced("    </title>", "      <rect left=\"1\" top=\"1\" width=\"30\" height=\"10\"/>\n    </title>")},
      {"into a band that closed itself: opened and closed again", doc, inserted(3, "<memo>x</memo>"),
       replaced("    <summary height=\"5\"/>", "    <summary height=\"5\">\n      <memo>x</memo>\n    </summary>")},
      {"into a band whose end tag shares a line: just before it", doc, inserted(2, "<memo>y</memo>"),
       replaced("[d.a]</memo></row>", "[d.a]</memo><memo>y</memo></row>")},
      {"an object alone on its line goes with its line", doc, removed(1),
       replaced("      <line x1=\"0\" y1=\"11\" x2=\"190\" y2=\"11\"/>\n", "")},
      {"an object sharing its line goes alone", doc, removed(2),
       replaced("<memo width=\"20\" height=\"5\">[d.a]</memo>", "")},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.edit(c.xml), c.expected);
  }

  // The numbers the reader gives objects and bands find the same elements in the text.
  Template t;
  QString error;
  ASSERT_TRUE(ParseTemplate(doc.toUtf8(), &t, &error)) << error.toStdString();
  const Page& page = t.pages[0];
  EXPECT_EQ(page.body[0].band.element, 0);
  EXPECT_EQ(page.body[1].data.header->element, 1);
  EXPECT_EQ(page.body[1].data.row.element, 2);
  EXPECT_EQ(page.body[2].band.element, 3);
  EXPECT_EQ(doc.mid(template_text::BandSpan(doc, 3).start, 8), "<summary");
  EXPECT_EQ(page.body[1].data.row.objects[0].element, 2);
  EXPECT_EQ(doc.mid(template_text::ObjectSpan(doc, 2).start, 5), "<memo");
  EXPECT_EQ(template_text::ObjectsBefore(doc, template_text::ObjectSpan(doc, 2).start), 2);
  EXPECT_FALSE(template_text::ObjectSpan(doc, 3).Valid());
  EXPECT_FALSE(template_text::ObjectSpan("<report><page><title", 0).Valid());
  EXPECT_EQ(template_text::Mm(30.25), "30.3");
  EXPECT_EQ(template_text::Mm(-0.01), "0");
  EXPECT_EQ(template_text::Mm(12), "12");
}

// Mouse and key input through the layout view, as a person gives it.
class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.filePath("bill.fr3");
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<report>
  <page paper="A5" left="10" top="10" right="10" bottom="10">
    <title height="12">
      <memo left="10" top="2" width="40" height="6">标题</memo>
      <line x1="0" y1="11" x2="100" y2="11"/>
    </title>
    <data dataset="d">
      <row height="6">
        <memo left="0" top="0" width="30" height="6">[d.a]</memo>
      </row>
    </data>
  </page>
</report>
)");
  }
  void Open(const std::function<void(DesignerDialog&)>& body) {
    Report r;
    ASSERT_TRUE(r.LoadFromFile(path_));
    ScopedDialogHook hook([&](QDialog& d) {
      auto* des = dynamic_cast<DesignerDialog*>(&d);
      ASSERT_NE(des, nullptr);
      des->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(des));
      body(*des);
      vcl::ScopedMessageAnswers leave({vcl::MsgResult::No});  // a case that stopped early
      des->close();
    });
    r.DesignReport();
    ASSERT_EQ(hook.Count(), 1);
  }
  static QPoint At(DesignCanvas* c, QPointF mm) { return c->ToPixels(mm); }
  static void Drag(DesignCanvas* c, QPointF fromMm, QPointF byMm) {
    const QPoint from = At(c, fromMm), to = At(c, fromMm + byMm);
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
      const QPoint p = from + (to - from) * i / 4;
      QMouseEvent move(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(c, &move);
    }
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
  }
  static QRectF PrintedRect(DesignerDialog& d, const QString& text) {
    for (const PreparedItem& it : (*d.Viewer()->Pages())[0].items)
      if (it.text == text) return it.rect;
    return {};
  }

  QTemporaryDir dir_;
  QString path_;
};

TEST_F(DesignerTest, ObjectsMoveAndSizeWithTheMouseAndTheKeysAndTheTextTakesItBack) {
  Open([&](DesignerDialog& d) {
    DesignCanvas* c = d.Canvas();
    EXPECT_EQ(d.Pages()->tabText(d.Pages()->currentIndex()), "设计");
    const QRectF title = c->ObjectArea(0);
    ASSERT_TRUE(title.isValid());
    EXPECT_EQ(title.size(), QSizeF(40, 6));

    // A click picks the memo and shows its tag in the text; nothing moves.
    QTest::mouseClick(c, Qt::LeftButton, {}, At(c, title.center()));
    EXPECT_EQ(c->Selected(), 0);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_TRUE(d.Editor()->textCursor().selectedText().startsWith("<memo left=\"10\" top=\"2\""));

    // Dragged 20 mm right and 3 mm down: written into the text, printed there.
    Drag(c, title.center(), {20, 3});
    EXPECT_TRUE(d.Text().contains(R"(<memo left="30" top="5" width="40" height="6">标题</memo>)"))
        << d.Text().toStdString();
    EXPECT_EQ(PrintedRect(d, "标题").topLeft(), QPointF(10 + 30, 10 + 5));
    EXPECT_EQ(c->Selected(), 0);

    // The corner handle sizes it.
    Drag(c, c->ObjectArea(0).bottomRight(), {10, 0});
    EXPECT_TRUE(d.Text().contains(R"(left="30" top="5" width="50" height="6")"));

    // Keys: an arrow moves by the grid, Shift with an arrow sizes.
    QTest::keyClick(c, Qt::Key_Right);
    QTest::keyClick(c, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(d.Text().contains(R"(left="30.5" top="5" width="50" height="6.5")")) << d.Text().toStdString();

    // A line's end follows its handle; the rest of the line stays.
    QTest::mouseClick(c, Qt::LeftButton, {}, At(c, c->ObjectArea(1).center()));
    ASSERT_EQ(c->Selected(), 1);
    const QRectF line = c->ObjectArea(1);
    Drag(c, line.bottomRight(), {-50, 0});
    EXPECT_TRUE(d.Text().contains(R"(<line x1="0" y1="11" x2="50" y2="11"/>)")) << d.Text().toStdString();

    // Ctrl+Z in the text takes the last change back. The layout then reads the text again
    // before it changes anything, so it never writes over the hand-made change.
    QTest::mouseClick(d.Editor()->viewport(), Qt::LeftButton, {}, {5, 5});
    QTest::keyClick(d.Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(d.Text().contains(R"(<line x1="0" y1="11" x2="100" y2="11"/>)"));
    QTest::mouseClick(c, Qt::LeftButton, {}, At(c, c->ObjectArea(0).center()));
    QTest::keyClick(c, Qt::Key_Left);
    EXPECT_TRUE(d.Status().contains("重新读取")) << d.Status().toStdString();
    EXPECT_TRUE(d.Text().contains(R"(<line x1="0" y1="11" x2="100" y2="11"/>)"));
    EXPECT_TRUE(d.Text().contains(R"(left="30.5" top="5")"));
    QTest::keyClick(c, Qt::Key_Left);
    EXPECT_TRUE(d.Text().contains(R"(left="30" top="5")"));

    // Saved, it prints where it was put.
    QTest::keyClick(c, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d.Status(), "已保存");
    vcl::ScopedMessageAnswers none;
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(none.Shown().empty());
    EXPECT_FALSE(d.isVisible());
  });
  Report again;
  ASSERT_TRUE(again.LoadFromFile(path_));
  ASSERT_TRUE(again.PrepareReport());
  bool found = false;
  for (const PreparedItem& it : again.Pages()[0].items)
    if (it.text == "标题") found = (it.rect == QRectF(40, 15, 50, 6.5));
  EXPECT_TRUE(found);
}

TEST_F(DesignerTest, AToolPlacesAnObjectWhereTheBandIsClickedAndDeleteRemovesIt) {
  Open([&](DesignerDialog& d) {
    DesignCanvas* c = d.Canvas();
    const QRectF row = c->BandArea(1);  // the data row
    ASSERT_TRUE(row.isValid());
    QToolButton* memo = d.ToolButton("文本");
    QTest::mouseClick(memo, Qt::LeftButton);
    EXPECT_TRUE(memo->isChecked());
    EXPECT_EQ(c->CurrentTool(), DesignCanvas::Tool::Memo);
    QTest::mouseClick(c, Qt::LeftButton, {}, At(c, row.topLeft() + QPointF(45, 1)));
    EXPECT_TRUE(d.Text().contains("        <memo left=\"45\" top=\"1\" width=\"30\" height=\"6\">文本</memo>\n      </row>"))
        << d.Text().toStdString();
    // The new one is picked, the tool is "选择" again.
    EXPECT_EQ(c->Selected(), 3);
    EXPECT_EQ(c->ObjectArea(3).topLeft(), row.topLeft() + QPointF(45, 1));
    EXPECT_TRUE(d.ToolButton("选择")->isChecked());
    EXPECT_EQ(c->CurrentTool(), DesignCanvas::Tool::None);

    // A click outside every band places nothing.
    QTest::mouseClick(d.ToolButton("框"), Qt::LeftButton);
    const QString before = d.Text();
    QTest::mouseClick(c, Qt::LeftButton, {}, At(c, {2, 2}));  // the top margin
    EXPECT_EQ(d.Text(), before);

    // Esc on the layout puts the tool down, and the tool bar shows it; the tool can be
    // taken up again at once.
    EXPECT_EQ(c->CurrentTool(), DesignCanvas::Tool::Rect);
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(c->CurrentTool(), DesignCanvas::Tool::None);
    EXPECT_TRUE(d.ToolButton("选择")->isChecked());
    EXPECT_FALSE(d.ToolButton("框")->isChecked());
    QTest::mouseClick(d.ToolButton("框"), Qt::LeftButton);
    EXPECT_EQ(c->CurrentTool(), DesignCanvas::Tool::Rect);

    // Delete takes the picked object out, and only it.
    QTest::mouseClick(d.ToolButton("选择"), Qt::LeftButton);
    QTest::mouseClick(c, Qt::LeftButton, {}, At(c, c->ObjectArea(0).center()));
    QTest::keyClick(c, Qt::Key_Delete);
    EXPECT_FALSE(d.Text().contains("标题"));
    EXPECT_TRUE(d.Text().contains("[d.a]"));
    EXPECT_TRUE(d.Text().contains("<line "));
    EXPECT_EQ(c->Selected(), -1);

    // Closing asks for the changes: 取消 stays, 否 drops them.
    vcl::ScopedMessageAnswers answers({vcl::MsgResult::Cancel, vcl::MsgResult::No});
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(answers.Texts(), QStringList({"模板已修改，是否保存？", "模板已修改，是否保存？"}));
  });
  QFile saved(path_);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("标题"));  // nothing was written
}

TEST_F(DesignerTest, ATemplateThatDoesNotReadOffersNothingToMove) {
  Open([&](DesignerDialog& d) {
    // A slip of the keyboard before the first tag, then "检查并预览".
    QTest::mouseClick(d.Editor()->viewport(), Qt::LeftButton, {}, {5, 5});
    QTest::keyClick(d.Editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(d.Editor(), "x");
    QPushButton* check = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "检查并预览") check = b;
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(d.Status().startsWith("模板有误")) << d.Status().toStdString();
    DesignCanvas* c = d.Canvas();
    EXPECT_FALSE(c->ObjectArea(0).isValid());
    const QString broken = d.Text();
    QTest::mouseClick(c, Qt::LeftButton, {}, {20, 20});
    QTest::keyClick(c, Qt::Key_Delete);
    EXPECT_EQ(d.Text(), broken);
    EXPECT_EQ(c->Selected(), -1);
    // 是 on closing tries to save: a template that does not read is not, and stays open.
    vcl::ScopedMessageAnswers answers({vcl::MsgResult::Yes, vcl::MsgResult::No});
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Status().contains("模板有误"));
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  });
}

}  // namespace
}  // namespace report
