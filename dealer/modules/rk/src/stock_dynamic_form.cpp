// The stock dynamic table window.
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_dynamic.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/session.h"
#ifdef DEALER_HAVE_REPORT
#include "report/grid_print.h"
#endif

namespace dealer::rk {

TForm_kc_kccx_dtb::TForm_kc_kccx_dtb(QWidget* parent) : vcl::Form(parent), Query_list(Data().Conn) {
  setObjectName("Form_kc_kccx_dtb");
  setWindowTitle("库存动态表");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  vcl::LabelledGrid f(g, this, 4);
  f.Add("月份:", CheckedDate(this, &C_rq, &rq, "rq", "C_rq"));
  f.Add("配件编码:", pjbm = NamedEdit(this, "pjbm"));
  f.Add("配件名称:", pjmc = NamedEdit(this, "pjmc"));
  f.Add("车型:", cx = NamedCombo(this, "cx"));
  f.Add("产地:", cd = NamedCombo(this, "cd"));
  isstop = NamedCombo(this, "isstop", {"", "是", "否"});
  isstop->setCurrentIndex(2);
  f.Add("停用:", isstop);
  g->addWidget(MatchPair(this, &R_jq, &R_mh, "R_jq", "R_mh"), f.NextRow(), 0, 1, 2);
  lay->addLayout(g);
  auto* top = new QHBoxLayout;
  Btn_sx = AddBarButton(top, "Btn_sx", "查询(Ins)", Qt::Key_Insert);
  top->addStretch();
  lay->addLayout(top);

  auto col = [](const char* fld, const char* t, int w = 80) {
    vcl::GridColumn c{fld, t, w};
    return c;
  };
  QVector<vcl::GridColumn> cols = {col("pjbm", "配件编码", 100), col("pjmc", "配件名称", 140), col("cx", "车型"),
                                   col("cd", "产地"), col("bbkc", "上月库存"), col("jh", "进货"), col("fddr", "调入"),
                                   col("fddc", "调出"), col("dch", "销售"), col("py", "盘盈/亏"), col("hj", "库存累计"),
                                   col("hjje_sy", "上月库存金额", 100), col("hjje_by", "本月库存金额", 100),
                                   col("hjje", "库存累计金额", 100)};
  cols[0].footerKind = vcl::FooterKind::Count;
  for (int i = 4; i < cols.size(); ++i) {
    cols[i].footerKind = vcl::FooterKind::Sum;
    if (i != 5) cols[i].displayFormat = "#";  // whole numbers, nothing for zero
  }
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list, cols);
  GridEh_list->SetFooterVisible(true);
  GridEh_list->SetMultiLineTitles(true);
  lay->addWidget(GridEh_list, 1);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("结余日期:", this));
  jyrq = NewDateBox(this, "jyrq");
  bar->addWidget(jyrq);
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印(F9)", Qt::Key_F9);
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出(F10)", Qt::Key_F10);
  Btn_jy = AddBarButton(bar, "Btn_jy", "结余(F5)", Qt::Key_F5);
  bar->addStretch();
  lay->addLayout(bar);
  resize(1150, 650);
  connect(Btn_sx, &QPushButton::clicked, this, &TForm_kc_kccx_dtb::Btn_sxClick);
  connect(Btn_jy, &QPushButton::clicked, this, &TForm_kc_kccx_dtb::Btn_jyClick);
  connect(Btn_dy, &QPushButton::clicked, this, &TForm_kc_kccx_dtb::Btn_dyClick);
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    if (HasRows()) ExportStockList(GridEh_list, this);
  });
}

void TForm_kc_kccx_dtb::FormShow() {
  FillDictKeepingText(cx, "车型");
  FillDictKeepingText(cd, "产地");
  SetXpBitBtnRight(Btn_jy, nullptr, "qx653");
  SetXpBitBtnRight(Btn_dy, nullptr, "qx651");
  SetXpBitBtnRight(Btn_dc, nullptr, "qx652");
  rq->setDate(QDate::currentDate());
  C_rq->setChecked(true);
  jyrq->setDate(QDate::currentDate());
  MonthCaptions(false);
}

void TForm_kc_kccx_dtb::MonthCaptions(bool searched) {
  const int m = rq->date().month(), p = m == 1 ? 12 : m - 1;
  const QString ms = QString::number(m), ps = QString::number(p);
  auto title = [&](int c, const QString& t) {
    GridEh_list->ColumnRef(c).title = t;
  };
  if (!searched) {
    title(4, ps + "月结余");
    title(10, ms + "月累计");
  } else {
    title(4, ps + "月库存");
    title(10, ms + "月库存");
    title(11, ps + "月库存金额");
    title(12, ms + "月库存金额");
    title(13, "累计库存金额");
  }
  GridEh_list->ApplyColumns();
}

void TForm_kc_kccx_dtb::Btn_sxClick() {
  MonthCaptions(true);
  DynamicFilter f;
  if (C_rq->isChecked()) f.month = rq->date().toString("yyyy-MM");
  f.pjbm = pjbm->text();
  f.pjmc = pjmc->text();
  f.cx = cx->currentText();
  f.cd = cd->currentText();
  f.isstop = isstop->currentText();
  f.exact = R_jq->isChecked();
  f.matchRule = Params().cs_rkppbz;
  OpenStatement(Query_list, BuildDynamicTable(f), " order by pjmc asc");
}

void TForm_kc_kccx_dtb::Btn_jyClick() {
  if (!HasRows()) return;
  const QString month = rq->date().toString("yyyy-MM");  // the month of rq, checked or not
  const QString done = MonthCarried(Data().Conn, month) ? "[" + month + "] 的数据已经结余, " : QString();
  if (vcl::MsgBox("\r" + done + "您确定要结余 [" + month + "] 的数据吗？", vcl::MsgButtons::YesNo,
                  vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes)
    return;
  const LoginValues& l = Login();
  CarryForward(Data().Conn, month, Params().cs_rkppbz,
               {jyrq->date().toString("yyyy-MM-dd"), l.CurDept, l.CurOperNo, l.CurOperName,
                QDate::currentDate().toString("yyyy-MM-dd"),
                QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")});
  vcl::ShowInfo("结余成功！     ", this);
}

void TForm_kc_kccx_dtb::Btn_dyClick() {
#ifdef DEALER_HAVE_REPORT
  report::PreviewGrid(*GridEh_list, rq->date().toString("yyyy-MM") + " 库存动态表", this);
#endif
}

}  // namespace dealer::rk
