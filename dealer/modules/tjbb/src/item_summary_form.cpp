// "美容项目营业汇总表": the window.
#include "dealer/tjbb/item_summary_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/tjbb/item_summary.h"
#include "string_grid.h"

namespace dealer::tjbb {

namespace {
// Empty until SetItemSummaryRunner is called; the registered opener then hands the form to it in
// place of ShowModal.
std::function<void(TForm_yybb_xjlsz_mx&)> g_runner;
}

TForm_yybb_xjlsz_mx::TForm_yybb_xjlsz_mx(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_yybb_xjlsz_mx");
  setWindowTitle("美容项目营业汇总表");
  auto* root = new QVBoxLayout(this);
  // The callback runs inside AddPeriodHead once both dates exist, so rq2 already has its widgets
  // here and the captured references are still valid.
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "日期:", "至", [&](vcl::LabelledGrid& g) {
    // The end date and its label "至" stay hidden: the summary covers one day or all time.
    rq2.tick->hide(), rq2.date->hide();
    for (QLabel* l : findChildren<QLabel*>())
      if (l->text() == "至") l->hide();
    branch = new TXSpaceMutiSelectComboBox(this);
    branch->setObjectName("branch");
    branch->SplitterFlag = ",";
    branch->setMinimumWidth(200);
    g.Add("项目:", branch);
  });
  Btn_search = AddBarButton(bar, "Btn_search", "查询[Ins]", QKeySequence(Qt::Key_Insert));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F9]", QKeySequence(Qt::Key_F9));
  // No shortcut is passed because QDialog itself rejects on Esc, the same slot the click is
  // connected to below.
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出[Esc]");
  bar->addStretch();
  Grid_xs_tj = NewStringGrid(this, "Grid_xs_tj");
  root->addWidget(Grid_xs_tj, 1);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_yybb_xjlsz_mx::Btn_searchClick);
  connect(Btn_dc, &QPushButton::clicked, this, &TForm_yybb_xjlsz_mx::Btn_dcClick);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  resize(900, 600);
}

void TForm_yybb_xjlsz_mx::FormShow() {
  SetStartDay(rq1, rq2, QDate::currentDate());
  // Emptied first so that showing the form again does not list the items twice.
  branch->clear();
  for (const QStringList& r : Data().Conn.TextRows("select xmmc from ServiceItems where Del = '0' order by xmmc, id"))
    branch->addItem(r.value(0));
  // Starts with nothing checked. CheckedItems then returns an empty list, for which
  // BuildItemSummary leaves out the name condition and covers all items not marked deleted.
  branch->SetCheckedIndexes({});
}

QStringList TForm_yybb_xjlsz_mx::CheckedItems() const {
  QStringList out;
  for (int i : branch->CheckedIndexes()) out << branch->itemText(i);
  return out;
}

void TForm_yybb_xjlsz_mx::Btn_searchClick() {
  // The period texts are read at the moment of the search, so changing a date or an item has no
  // effect on the grid until the next one.
  FillStringGrid(Grid_xs_tj, BuildItemSummary(Data().Conn, CheckedItems(), rq1.Text(), rq2.Text()),
                 ItemSummaryWidths());
  // The number, item and type columns in bold.
  for (int r = 0; r < Grid_xs_tj->rowCount(); ++r)
    for (int c = 0; c < 3; ++c)
      if (QTableWidgetItem* it = Grid_xs_tj->item(r, c)) {
        // The test above skips cells that have no item, for which QTableWidget returns null.
        // Changing a copy of the cell's font keeps its family and size.
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
      }
  Grid_xs_tj->setFocus();
}

void TForm_yybb_xjlsz_mx::Btn_dcClick() { ExportStringGrid(Grid_xs_tj, this); }

void SetItemSummaryRunner(std::function<void(TForm_yybb_xjlsz_mx&)> runner) { g_runner = std::move(runner); }

void RegisterItemSummary() {
  RegisterForm("TForm_yybb_xjlsz_mx", [](const OpenRequest& r) {
    // The form lives on the stack of this handler and is destroyed when it returns, so a runner
    // must finish with the reference before returning.
    TForm_yybb_xjlsz_mx f(r.owner);
    f.FormShow();
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::tjbb
