// The list print layouts dialog and the list printout it previews.
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/params.h"
#include "dealer/print_layout.h"
#include "dealer/rk/stock_forms.h"
#include "report/list_print.h"
#include "report/report.h"

namespace dealer::rk {

TForm_kc_dysz::TForm_kc_dysz(bool landscape, QWidget* parent) : vcl::Form(parent), landscape_(landscape) {
  setObjectName(landscape ? "Form_kc_dysz_all" : "Form_kc_dysz");
  setWindowTitle("打印设置");
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  Title = new QLineEdit(this);
  Title->setObjectName("Title");
  top->addWidget(new QLabel("标题名称:", this));
  top->addWidget(Title);
  lay->addLayout(top);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel("打印字段", this), 0, 0);
  g->addWidget(new QLabel("左边距", this), 0, 1);
  g->addWidget(new QLabel("小数位数(如:0.00)", this), 0, 2);
  const int slotCount = report::ListSlotCount(landscape ? report::ListPaper::Landscape : report::ListPaper::Portrait);
  for (int i = 0; i < slotCount; ++i) {
    auto* box = new QCheckBox(i >= 12 ? QString(6, ' ') : QString(), this);
    box->setObjectName(QString("c_%1").arg(i + 1));
    auto* left = new QLineEdit(PresetLeft(i), this);
    left->setObjectName(QString("z_%1").arg(i + 1));
    auto* mask = new QLineEdit(this);
    mask->setObjectName(QString("x_%1").arg(i + 1));
    FilterKeys(left, KeyRule::Digits);
    FilterKeys(mask, KeyRule::Ratio);
    for (QWidget* w : std::initializer_list<QWidget*>{box, left, mask}) w->hide();
    g->addWidget(box, i + 1, 0);
    g->addWidget(left, i + 1, 1);
    g->addWidget(mask, i + 1, 2);
    c << box;
    z << left;
    x << mask;
  }
  lay->addLayout(g);
  auto* bar = new QHBoxLayout;
  Btn_print = AddBarButton(bar, "Btn_print", "打印预览[F1]", Qt::Key_F1);
  Btn_save = AddBarButton(bar, "Btn_save", "保存设置[F2]", Qt::Key_F2);
  lay->addLayout(bar);
  connect(Btn_print, &QPushButton::clicked, this, &TForm_kc_dysz::Btn_printClick);
  connect(Btn_save, &QPushButton::clicked, this, &TForm_kc_dysz::Btn_saveClick);
}

void TForm_kc_dysz::ShowPrintFieldOption(int slot, const QString& field, const QString& caption) {
  if (slot < 1 || slot > c.size()) return;
  QCheckBox* box = c[slot - 1];
  box->setText(caption);
  box->setToolTip(field);
  for (QWidget* w : std::initializer_list<QWidget*>{box, z[slot - 1], x[slot - 1]}) w->show();
}

namespace {

// Every slot of the form, offered or not, as the stored-layout model sees it.
PrintLayout CurrentLayout(const TForm_kc_dysz& f) {
  PrintLayout l;
  l.title = f.Title->text();
  for (int i = 0; i < f.c.size(); ++i)
    l.columns << PrintColumn{f.c[i]->toolTip(), f.c[i]->text(), f.z[i]->text(), f.x[i]->text(), f.c[i]->isChecked()};
  return l;
}

}  // namespace

namespace {

// Whether `field` is shown in one of the opener's data grids; nullopt when no grid of the
// opener lists the field at all.
std::optional<bool> ShownInOpenerGrid(const QWidget* opener, const QString& field) {
  if (!opener || field.isEmpty()) return std::nullopt;
  std::optional<bool> shown;
  for (const vcl::DataGrid* g : opener->findChildren<vcl::DataGrid*>()) {
    const int col = g->FindColumn(field);
    if (col < 0) continue;
    const bool visible = g->Column(col).visible && !g->horizontalHeader()->isSectionHidden(col);
    shown = shown.value_or(false) || visible;
  }
  return shown;
}

}  // namespace

void TForm_kc_dysz::FormShow() {
  PrintLayout offered = CurrentLayout(*this);
  const PrintLayout stored = LoadPrintLayout(Data().Conn, LayoutKey, Title->text(), offered.columns);
  Title->setText(stored.title);
  const bool anyStored = std::any_of(stored.columns.begin(), stored.columns.end(), [](const PrintColumn& p) { return p.ticked; });
  for (int i = 0; i < c.size(); ++i) {
    if (!anyStored && !c[i]->isHidden()) {
      // Nothing stored yet: the first print shows what the list shows, the columns the
      // opener's grid has visible (every offered column when its grid does not list them).
      const std::optional<bool> shown = ShownInOpenerGrid(parentWidget(), c[i]->toolTip());
      c[i]->setChecked(shown.value_or(true));
      z[i]->setText(stored.columns[i].left);
      continue;
    }
    if (!stored.columns[i].ticked) continue;
    c[i]->setChecked(true);
    z[i]->setText(stored.columns[i].left);
    x[i]->setText(stored.columns[i].mask);
  }
}

void TForm_kc_dysz::Btn_saveClick() {
  SavePrintLayout(Data().Conn, LayoutKey, CurrentLayout(*this));
  vcl::ShowInfo("打印字段及左边距保存成功！", this);
}

void PrepareListPrint(TForm_kc_dysz& f, vcl::Query& rows, report::Report& rep) {
  rows.Close();
  rows.SetSQL(f.SourceQuery.sql).Bind(f.SourceQuery.params).Open();
  const ParamValues& p = Params();
  auto orDefault = [](int v, int d) { return v > 0 ? v : d; };
  report::ListPrintSizes sizes;
  sizes.topMarginMm = orDefault(p.cs_print_top, 3);
  sizes.companyTop = orDefault(p.cs_print_bt_top, 5);
  sizes.companyPt = orDefault(p.cs_print_bt, 15);
  sizes.fontPt = orDefault(p.cs_print_zwdx, 10);
  sizes.totalPt = orDefault(p.cs_print_hjdx, 10);
  report::ListPrintTexts texts;
  texts.company = p.cs_gsmc;
  texts.title = f.Title->text();
  texts.date = "打印日期:" + QDate::currentDate().toString("yyyy.MM.dd");
  texts.period = f.PeriodCaption;
  texts.count = "[" + QString::number(f.ListRecordCount) + "]条记录";
  texts.total = f.TotalCaption;
  QVector<report::ListPrintSlot> cells;
  for (int i = 0; i < f.c.size(); ++i)
    cells << report::ListPrintSlot{f.c[i]->isChecked(), f.c[i]->text(), f.c[i]->toolTip(), f.x[i]->text(),
                                   f.z[i]->text().toInt()};
  report::BuildListPrint(rep, f.Landscape() ? report::ListPaper::Landscape : report::ListPaper::Portrait, cells,
                         texts, sizes, f.ListRecordCount, "Query_print");
  rep.SetDataSet("Query_print", rows);
  rep.SetDocumentName(texts.title);
}

void TForm_kc_dysz::Btn_printClick() {
  vcl::Query rows(Data().Conn);
  report::Report rep;
  PrepareListPrint(*this, rows, rep);
  // The preview borrows the rows; when it closes they are let go at once.
  rep.OnPreviewClosed = [&rows] { rows.Close(); };
  rep.ShowReport(this);
  accept();
}

void OpenListPrint(const ListPrintRequest& r, QWidget* owner) {
  TForm_kc_dysz f(r.landscape, owner);
  f.SourceQuery = r.source;
  f.TotalCaption = r.totalCaption;
  f.ListRecordCount = r.recordCount;
  f.LayoutKey = r.layoutKey;
  f.PeriodCaption = r.periodCaption;
  f.Title->setText(r.title);
  for (int i = 0; i < r.fields.size(); ++i) f.ShowPrintFieldOption(i + 1, r.fields[i].first, r.fields[i].second);
  f.FormShow();
  f.ShowModal();
}

namespace {

// Openers in other modules hand the request as texts (forms::ListPrintExtra): "PrintSql"
// with its values as "PrintParam.<name>", "PrintFields" as "field=caption,...".
ListPrintRequest RequestFromTexts(const OpenRequest& o, bool landscape) {
  ListPrintRequest r;
  r.landscape = landscape;
  r.source.sql = o.extra.value("PrintSql");
  for (auto it = o.extra.begin(); it != o.extra.end(); ++it)
    if (it.key().startsWith("PrintParam.")) r.source.params.Set(it.key().mid(11), it.value());
  r.recordCount = o.extra.value("PrintRowCount").toInt();
  r.layoutKey = o.extra.value("PrintLayoutKey");
  r.title = o.extra.value("Title");
  r.totalCaption = o.extra.value("PrintTotalText");
  r.periodCaption = o.extra.value("PrintPeriodText");
  for (const QString& pair : o.extra.value("PrintFields").split(',', Qt::SkipEmptyParts)) {
    const int eq = pair.indexOf('=');
    if (eq > 0) r.fields << std::make_pair(pair.left(eq), pair.mid(eq + 1));
  }
  return r;
}

}  // namespace

void RegisterPrintLayoutForms() {
  RegisterForm("TForm_kc_dysz", [](const OpenRequest& o) { OpenListPrint(RequestFromTexts(o, false), o.owner); });
  RegisterForm("TForm_kc_dysz_all", [](const OpenRequest& o) { OpenListPrint(RequestFromTexts(o, true), o.owner); });
}

}  // namespace dealer::rk
