#include "report/list_print.h"

#include <gtest/gtest.h>

#include <memory>

#include "vcl/testing/app.h"

namespace {

using report::ListPaper;
using report::PreparedItem;
using report::PreparedPage;

std::shared_ptr<report::TableDataSet> Rows(int n) {
  auto ds = std::make_shared<report::TableDataSet>(QStringList{"pjbm", "ck", "je"});
  for (int i = 1; i <= n; ++i) ds->AddRow({QString("P-%1").arg(i), "总仓库", 2.5 * i});
  return ds;
}

QVector<report::ListPrintSlot> Slots(int count, std::initializer_list<int> on) {
  QVector<report::ListPrintSlot> s(count);
  for (int i = 0; i < count; ++i) s[i] = {false, "仓库", "ck", "", 700 + i};  // the design defaults
  for (int i : on) s[i] = {true, QString("列%1").arg(i + 1), i == 0 ? "pjbm" : "je", i == 0 ? "" : "0.00", 5 + 100 * i};
  return s;
}

int DottedRules(const PreparedPage& p) {
  int n = 0;
  for (const PreparedItem& it : p.items) n += it.kind == PreparedItem::Kind::Line && it.penStyle == Qt::DotLine;
  return n;
}

const PreparedItem* Find(const PreparedPage& p, const QString& text) {
  for (const PreparedItem& it : p.items)
    if (it.text == text) return &it;
  return nullptr;
}

TEST(ListPrint, SlotsTextsAndTheDottedRuleOfTheLastRow) {
  struct Case {
    ListPaper paper;
    int rows;
  };
  for (const Case c : {Case{ListPaper::Portrait, 3}, Case{ListPaper::Landscape, 3}, Case{ListPaper::Portrait, 120}}) {
    SCOPED_TRACE(c.rows);
    report::Report rep;
    report::ListPrintTexts t{"测试汽修厂", "库存清单", "打印日期:2011.01.05", "", "[3]条记录", "合计:[1]"};
    report::BuildListPrint(rep, c.paper, Slots(report::ListSlotCount(c.paper), {0, 2}), t, {}, c.rows, "Query_print");
    rep.SetDataSet("Query_print", Rows(c.rows));
    ASSERT_TRUE(rep.PrepareReport());
    const PreparedPage& first = rep.Pages().first();
    const QStringList texts = first.Texts();
    // Slots that are off print neither their design caption nor their field.
    EXPECT_FALSE(texts.contains("仓库"));
    EXPECT_FALSE(texts.contains("总仓库"));
    EXPECT_TRUE(texts.contains("P-1"));
    EXPECT_TRUE(texts.contains("5.00"));  // masked
    EXPECT_TRUE(rep.Pages().last().Texts().contains("[3]条记录"));  // brackets print as they stand
    if (c.rows == 3) {
      ASSERT_EQ(rep.PageCount(), 1);
      EXPECT_EQ(DottedRules(first), 2);  // the last row has the summary's solid rule instead
      const PreparedItem* total = Find(first, "合计:[1]");
      ASSERT_NE(total, nullptr);
      // Landscape: the total follows the count at the left; portrait: it ends at the right.
      EXPECT_EQ(total->halign, c.paper == ListPaper::Landscape ? report::HAlign::Left : report::HAlign::Right);
    } else {
      ASSERT_GT(rep.PageCount(), 1);
      EXPECT_TRUE(rep.Pages()[1].Texts().contains("列1"));  // titles repeat on every page
      for (const PreparedPage& p : rep.Pages()) {
        int rows = 0;
        for (const QString& s : p.Texts()) rows += s.startsWith("P-");
        EXPECT_EQ(DottedRules(p), rows);  // a long list keeps every rule
      }
    }
  }
}

}  // namespace
