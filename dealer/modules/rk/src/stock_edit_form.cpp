// The stock edit window, its import delete and the batch price and warehouse change.
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_batch.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/session.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "vcl/menu_keys.h"

namespace dealer::rk {

namespace {

LogStamp Stamp() { return {Login().CurOperName, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")}; }

// A listing of the rows a batch left alone, after the batch's own message.
void ShowKept(const QString& what, const QStringList& kept, QWidget* parent) {
  if (!kept.isEmpty()) vcl::ShowInfo(what + "\n" + kept.join("\n"), parent);
}

}  // namespace

TForm_kc_kcxg::TForm_kc_kcxg(QWidget* parent) : vcl::Form(parent), Query_kc(Data().Conn) {
  setObjectName("Form_kc_kcxg");
  setWindowTitle("库存修改");
  auto* lay = new QVBoxLayout(this);
  panel = BuildStockPanel(this, lay, true);
  GridEh_kc = vcl::NewDataGrid(this, "GridEh_kc", &Query_kc, StockGridColumns(false));
  GridEh_kc->SetFooterVisible(true);
  lay->addWidget(GridEh_kc, 1);
  auto* bar = new QHBoxLayout;
  But_ckmx = AddBarButton(bar, "But_ckmx", "修改配件");
  Btn_zjm = AddBarButton(bar, "Btn_zjm", "转简码");
  Btn_tj = AddBarButton(bar, "Btn_tj", "调价调仓[F10]", Qt::Key_F10);
  Btn_del = AddBarButton(bar, "Btn_del", "删除[F9]", Qt::Key_F9);
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", Qt::Key_F12);
  Btn_stop = AddBarButton(bar, "Btn_stop", "停用[F11]", Qt::Key_F11);
  Btn_drsc = AddBarButton(bar, "Btn_drsc", "导入删除[Ins]", Qt::Key_Insert);
  Btn_sctp = AddBarButton(bar, "Btn_sctp", "上传图片[End]", Qt::Key_End);
  Btn_qzsc = AddBarButton(bar, "Btn_qzsc", "强制删除[Home]", Qt::Key_Home);
  bar->addStretch();
  lay->addLayout(bar);
  resize(1100, 650);

  // The six edit entries of "修改配件", as hidden buttons so that their keys follow rights.
  auto entry = [&](const char* name, const QString& text, Qt::Key key, const QString& mode) {
    QPushButton* b = AddMenuEntry(this, But_ckmx, name, text, key);
    connect(b, &QPushButton::clicked, this, [this, mode] { Edit(mode); });
    return b;
  };
  Btn_all = entry("Btn_all", "1.修改全部 [F2]", Qt::Key_F2, "all");
  Btn_sl = entry("Btn_sl", "2.修改数量 [F3]", Qt::Key_F3, "sl");
  Btn_cx = entry("Btn_cx", "3.修改车型 [F5]", Qt::Key_F5, "cx");
  Btn_cd = entry("Btn_cd", "4.修改产地 [F6]", Qt::Key_F6, "cd");
  Btn_hw = entry("Btn_hw", "5.修改货位 [F7]", Qt::Key_F7, "hw");
  Btn_je = entry("Btn_je", "6.修改价格 [F8]", Qt::Key_F8, "jg");
  auto* codeMenu = new QMenu(Btn_zjm);
  Btn_zjm->setMenu(codeMenu);
  vcl::PickMenuEntriesByTypedCharacter(codeMenu);
  const char* codes[] = {"1.配件名称_转拼音简码", "2.配件名称_转五笔简码", "3.车型_转拼音简码", "4.通用车型_转拼音简码"};
  for (int i = 0; i < 4; ++i)
    connect(codeMenu->addAction(codes[i]), &QAction::triggered, this, [this, i] { RebuildShortCodes(i + 1); });

  connect(panel.Btn_search, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_searchClick);
  for (QRadioButton* r : {panel.R_1, panel.R_2, panel.R_3, panel.R_4})
    connect(r, &QRadioButton::clicked, this, &TForm_kc_kcxg::Btn_searchClick);
  connect(panel.Btn_qx, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_qxClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_delClick);
  connect(Btn_qzsc, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_qzscClick);
  connect(Btn_stop, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_stopClick);
  connect(Btn_tj, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_tjClick);
  connect(Btn_drsc, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_drscClick);
  connect(Btn_sctp, &QPushButton::clicked, this, &TForm_kc_kcxg::Btn_sctpClick);
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_kc_kcxg$GridEh_kc", .owner = this});
  });
  connect(GridEh_kc, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_all); });
  connect(GridEh_kc->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TForm_kc_kcxg::FollowRow);
  connect(GridEh_kc->Model(), &QAbstractItemModel::modelReset, this, &TForm_kc_kcxg::FollowRow);
}

TForm_kc_kcxg::~TForm_kc_kcxg() {
  // The grid outlives the query it shows (the query is a member, the grid a child): its
  // model's last signals must not reach this half-destroyed form.
  GridEh_kc->Model()->disconnect(this);
  GridEh_kc->selectionModel()->disconnect(this);
}

void TForm_kc_kcxg::FormShow() {
  const std::pair<QPushButton*, const char*> rights[] = {
      {Btn_all, "qx196"}, {Btn_sl, "qx197"},  {Btn_cx, "qx199"},   {Btn_cd, "qx200"},   {Btn_hw, "qx201"},
      {Btn_je, "qx198"},  {Btn_tj, "qx202"},  {Btn_del, "qx203"},  {Btn_qzsc, "qx203"}, {Btn_xssz, "qx274"},
      {Btn_drsc, "qx323"}, {Btn_sctp, "qx324"}, {Btn_zjm, "qx325"}};
  for (auto [b, r] : rights) SetBitBtnRight(b, nullptr, r);
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  panel.FillLists();
  GridEh_kc->RestoreLayout(vcl::GridLayoutFile(), "TForm_kc_kcxg$GridEh_kc");
  ApplyCostRight(GridEh_kc);
  panel.pjbm->setFocus();
}

bool TForm_kc_kcxg::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  const bool inGrid = forms::InGrid(receiver, GridEh_kc);
  if (inGrid && k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
    vcl::ClickIfEnabled(Btn_all);
    return true;
  }
  // Home is the force delete here, End the picture upload: they act anywhere in the form.
  if (k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Home || k->key() == Qt::Key_End)) {
    vcl::ClickIfEnabled(k->key() == Qt::Key_Home ? Btn_qzsc : Btn_sctp);
    return true;
  }
  return StockListKeys(panel, GridEh_kc, receiver, k) || vcl::Form::KeyPreview(receiver, k);
}

qlonglong TForm_kc_kcxg::CurrentId() {
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  return Query_kc.FieldByName("id").AsLargeInt();
}

void TForm_kc_kcxg::Btn_searchClick() {
  try {
    SearchQuery = BuildStockSearch(panel.Filter());
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);
    return;
  }
  Query_kc.Close();
  Query_kc.SetSQL(SearchQuery.sql + SearchOrder());
  Query_kc.ClearParams();
  Query_kc.Bind(SearchQuery.params).Open();
}

void TForm_kc_kcxg::Btn_qxClick() { panel.Clear(); }

void TForm_kc_kcxg::car_fresh() {
  ReopenKeepingRow(Query_kc, GridEh_kc);
  FollowRow();
}

void TForm_kc_kcxg::FollowRow() {
  const bool stopped = HasRows() && GridEh_kc->CurrentSourceRow() >= 0 &&
                       Query_kc.Value(GridEh_kc->CurrentSourceRow(), Query_kc.FieldIndex("isstop")).toString() == "√";
  Btn_stop->setText(stopped ? "启用[F11]" : "停用[F11]");
}

void TForm_kc_kcxg::Edit(const QString& mode) {
  if (!HasRows()) return;
  TForm_rk_rkd_edit f(this);
  f.EditMode = mode;
  f.Refresh = [this] { car_fresh(); };
  f.car_edit(CurrentId());
  f.FormShow();
  f.ShowModal();
  panel.FillLists();
}

void TForm_kc_kcxg::Delete(bool force) {
  if (!HasRows()) return;
  const qlonglong id = CurrentId();
  const QString ask = force ? "您确定要强制删除库存中的此配件吗？" : "您确定要删除库存中的此配件吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  const DeleteOutcome out = DeleteStockRow(Data().Conn, id, MatchKeyColumns(Params().cs_rkppbz), force, Stamp());
  if (out == DeleteOutcome::HasBusiness) {
    vcl::MsgBox(HasBusinessMessage(), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  car_fresh();
}

void TForm_kc_kcxg::Btn_delClick() { Delete(false); }
void TForm_kc_kcxg::Btn_qzscClick() { Delete(true); }

void TForm_kc_kcxg::Btn_stopClick() {
  if (!HasRows()) return;
  const qlonglong id = CurrentId();
  const bool enabling = Btn_stop->text() == "启用[F11]";
  const QString ask = QString(enabling ? "您确定要启用 [" : "您确定要停用 [") + Query_kc.FieldByName("pjmc").AsString() +
                      "] 此配件吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  SetStopped(Data().Conn, id, !enabling);
  car_fresh();
}

void TForm_kc_kcxg::Btn_tjClick() {
  if (!HasRows()) return;
  TForm_kc_kcxg_zptj f(SearchQuery, this);
  f.Refresh = [this] { car_fresh(); };
  f.ShowModal();
}

void TForm_kc_kcxg::Btn_drscClick() {
  // Each row of the batch is checked and logged as a single delete; parts with business
  // stay and are named afterwards.
  QStringList kept;
  jczl::TForm_batch_delete f(
      [&kept](const QString& batch) {
        const BatchDeleteResult r = DeleteImportBatch(Data().Conn, batch, MatchKeyColumns(Params().cs_rkppbz), Stamp());
        kept = r.kept;
        return r.deleted;
      },
      [this, &kept] {
        car_fresh();
        ShowKept("以下配件已发生业务，未删除：", kept, this);
      },
      this);
  f.setObjectName("Form_kc_kcxg_phsc");
  jczl::RunBatchDeleteForm(f);
}

void TForm_kc_kcxg::Btn_sctpClick() {
  if (!HasRows()) return;
  TForm_kc_kcxg_sctp f(this);
  const qlonglong id = CurrentId();
  QStringList caption;
  for (const char* c : {"pjbm", "pjmc", "cx", "cd"}) caption << Query_kc.FieldByName(c).AsString();
  f.setWindowTitle(caption.join(' '));
  f.StockId = QString::number(id);
  f.Refresh = [this] { car_fresh(); };
  f.FormShow();
  f.ShowModal();
}

void TForm_kc_kcxg::RebuildShortCodes(int which) {
  const char* questions[] = {"您确定要将配件名称_转拼音简码吗？", "您确定要将配件名称_转五笔简码吗？",
                             "您确定要将车型_转拼音简码吗？", "您确定要将通用车型_转拼音简码吗？"};
  const ShortCode codes[] = {ShortCode::NamePinyin, ShortCode::NameWubi, ShortCode::ModelPinyin,
                             ShortCode::CommonModelPinyin};
  if (which < 1 || which > 4) return;
  if (vcl::MsgBox(questions[which - 1], vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  // The list shows every row afterwards, whatever the panel held.
  SearchQuery = BuildStockSearch({});
  Query_kc.Close();
  Query_kc.SetSQL(SearchQuery.sql + SearchOrder());
  Query_kc.ClearParams();
  Query_kc.Open();
  rk::RebuildShortCodes(Data().Conn, codes[which - 1]);
  car_fresh();
  vcl::ShowInfo("转换成功！", this);
}

// ---------------------------------------------------------------- TForm_kc_kcxg_zptj

TForm_kc_kcxg_zptj::TForm_kc_kcxg_zptj(const BoundStatement& listed, QWidget* parent)
    : vcl::Form(parent), listed_(listed) {
  setObjectName("Form_kc_kcxg_zptj");
  setWindowTitle("整批调价、调仓");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  const char* names[] = {"jhdj", "lsdj", "ycdj", "pfdj", "dbdj", "wbdj"};
  const char* labels[] = {"进货单价", "销售单价", "原厂单价", "批发单价", "调拨单价", "外币单价"};
  auto page = [&](const QString& caption, bool own, QVector<QLineEdit*>& boxes, const char* btnName,
                  const char* closeName) {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    for (int i = 0; i < 6; ++i) {
      auto* e = new QLineEdit(w);
      e->setObjectName(QString(names[i]) + (own ? "1" : ""));
      FilterKeys(e, KeyRule::Ratio);
      g->addWidget(new QLabel(QString(labels[i]) + " ＝ " + (own ? labels[i] : "进货单价") + " ×", w), i, 0);
      g->addWidget(e, i, 1);
      boxes << e;
    }
    auto* bar = new QHBoxLayout;
    QPushButton* b = vcl::NewButton(this, btnName, "调价[F1]", bar);
    QPushButton* close = vcl::NewButton(this, closeName, "关闭[Esc]", bar);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    g->addLayout(bar, 6, 0, 1, 2);
    PageControl1->addTab(w, caption);
    return b;
  };
  Btn_tj = page("进价倍率", false, costRatios, "Btn_tj", "Btn_close");
  Btn_tj_2 = page("自身倍率", true, ownRatios, "Btn_tj_2", "Btn_close_2");
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  ck = new QComboBox(w);
  ck->setObjectName("ck");
  ck->setEditable(true);
  g->addWidget(new QLabel("调入仓库:", w), 0, 0);
  g->addWidget(ck, 0, 1);
  auto* bar = new QHBoxLayout;
  Btn_tc = vcl::NewButton(this, "Btn_tc", "调仓[F1]", bar);
  QPushButton* close = vcl::NewButton(this, "Btn_close_tc", "关闭[Esc]", bar);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  g->addLayout(bar, 1, 0, 1, 2);
  PageControl1->addTab(w, "整批调仓");
  FillDictComboByName(ck, "仓库", "0");
  ck->setCurrentIndex(-1);

  // F1 runs the action of the page shown.
  auto* f1 = vcl::NewButton(this, "F1", "F1");
  f1->hide();
  AddShortcut(Qt::Key_F1, f1);
  connect(f1, &QPushButton::clicked, this, [this] {
    QPushButton* act[] = {Btn_tj, Btn_tj_2, Btn_tc};
    vcl::ClickIfEnabled(act[std::clamp(PageControl1->currentIndex(), 0, 2)]);
  });
  connect(Btn_tj, &QPushButton::clicked, this, &TForm_kc_kcxg_zptj::Btn_tjClick);
  connect(Btn_tj_2, &QPushButton::clicked, this, &TForm_kc_kcxg_zptj::Btn_tj_2Click);
  connect(Btn_tc, &QPushButton::clicked, this, &TForm_kc_kcxg_zptj::Btn_tcClick);
  PageControl1->setCurrentIndex(0);
  costRatios[0]->setFocus();
}

void TForm_kc_kcxg_zptj::Reprice(RatioBasis basis, const QVector<QLineEdit*>& boxes) {
  QStringList texts;
  for (QLineEdit* e : boxes) texts << e->text();
  QString error;
  const auto ratios = ParseRatios(texts, &error);
  if (!ratios) {
    vcl::ShowInfo(error, this);
    // The box the message names takes the focus: the first that did not parse.
    for (QLineEdit* e : boxes)
      if (!Decimal::Parse(e->text())) {
        e->setFocus();
        break;
      }
    return;
  }
  if (vcl::MsgBox("您确定要整批调整库存价格吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  setWindowTitle("正在调整库存价格，请稍等...");
  RepriceStock(Data().Conn, listed_, basis, *ratios);
  if (Refresh) Refresh();
  setWindowTitle("整批调价、调仓");
  vcl::ShowInfo("库存价格调整成功，请注意库存价格变化！", this);
}

void TForm_kc_kcxg_zptj::Btn_tjClick() { Reprice(RatioBasis::CostRatios, costRatios); }
void TForm_kc_kcxg_zptj::Btn_tj_2Click() { Reprice(RatioBasis::OwnRatios, ownRatios); }

void TForm_kc_kcxg_zptj::Btn_tcClick() {
  if (ck->currentText().isEmpty()) {
    vcl::ShowInfo("[调入仓库]不能为空！", this);
    ck->setFocus();
    return;
  }
  if (vcl::MsgBox("您确定要整批调整库仓吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  setWindowTitle("正在调整库存仓库，请稍等...");
  const WarehouseMoveResult r = MoveToWarehouse(Data().Conn, listed_, ck->currentText());
  if (Refresh) Refresh();
  setWindowTitle("整批调价、调仓");
  vcl::ShowInfo("库存仓库调整成功，请注意库存仓库变化！", this);
  ShowKept("以下配件在调入仓库已有库存，未调仓：", r.kept, this);
}

}  // namespace dealer::rk
