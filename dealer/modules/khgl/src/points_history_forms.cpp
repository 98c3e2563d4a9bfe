// The points exchange "积分兑换" and the two histories of top-ups and exchanges.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/card_reader.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "report/grid_print.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

// ------------------------------------------------------------------ exchange

PointsExchangeForm::PointsExchangeForm(QWidget* parent) : vcl::Form(parent) {
  // The same text is used below as the card handler's tag, in ReadCard and as the caller tag of
  // the member search. A change has to be made in all of them.
  setObjectName("Form_khgl_khda_jf");
  setWindowTitle("积分兑换");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("[提示] 输入会员卡号后按回车键确认\n磁条卡直接在会员卡号位置刷卡,IC卡点击IC卡刷卡", this));
  auto* g = new QGridLayout;
  int row = 0;
  // Places a label and its widget on one grid row, then advances row, so the order of the calls is
  // the order on screen.
  auto put = [&](const QString& label, QWidget* w) {
    g->addWidget(new QLabel(label, this), row, 0);
    g->addWidget(w, row++, 1);
  };
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  // This call fills in kbh, B_1 and Btn_read, so it has to come before the connections that use
  // them.
  put("会员卡号:", NewCounterCardRow(this, &kbh, &B_1, &Btn_read));
  cphm = edit("cphm");
  // Plate and points are read-only because they must come from a loaded member. Save takes a
  // non-empty plate as the sign that one is loaded.
  cphm->setReadOnly(true);
  put("车牌号码:", cphm);
  kyjf = edit("kyjf");
  kyjf->setReadOnly(true);
  put("可兑积分:", kyjf);
  rq2 = new QDateEdit(QDate::currentDate(), this);
  rq2->setObjectName("rq2");
  rq2->setDisplayFormat("yyyy-MM-dd");
  put("兑换日期:", rq2);
  czcs2 = edit("czcs2");
  SetAmount(czcs2, Decimal());
  put("兑换积分:", czcs2);
  ywy2 = new QComboBox(this);
  ywy2->setObjectName("ywy2");
  put("经手人:", ywy2);
  bz2 = new QPlainTextEdit(this);
  bz2->setObjectName("bz2");
  bz2->setMaximumHeight(60);
  put("备注:", bz2);
  lay->addLayout(g);
  lb_info = new QLabel(this);
  lb_info->setObjectName("lb_info");
  L_sm = new QLabel(this);
  L_sm->setObjectName("L_sm");
  lay->addWidget(lb_info);
  lay->addWidget(L_sm);
  AddSaveBar(this, lay, "兑换[F1]", &Btn_dk, &Btn_save, &Btn_close);
  connect(Btn_save, &QPushButton::clicked, this, &PointsExchangeForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // editingFinished fires on Enter and also when the box loses focus. The "loaded" property holds
  // the card number last loaded, so leaving the box unchanged does not look it up again: with 1001
  // loaded, "1001 " is trimmed and skipped, while 1002 is looked up. Before a first load the
  // property reads as empty, so leaving an empty box gives no message.
  connect(kbh, &QLineEdit::editingFinished, this, [this] {
    if (kbh->property("loaded").toString() != kbh->text().trimmed()) LookUpCardNo();
  });
  connect(B_1, &QPushButton::clicked, this, &PointsExchangeForm::PickMember);
  connect(Btn_read, &QPushButton::clicked, this, &PointsExchangeForm::ReadCard);
  connect(Btn_dk, &QPushButton::clicked, this, &PointsExchangeForm::Btn_dkClick);
  AddShortcut(Qt::Key_Insert, B_1);
  // The callback captures this, so the registration is held in card_ and goes away together with
  // the form.
  card_ = std::make_unique<CardHandlerRegistration>("Form_khgl_khda_jf", [this] { Btn_dkClick(); });
  FillHandlerCombo(Data().Conn, ywy2);
  kbh->setFocus();
}

PointsExchangeForm::~PointsExchangeForm() = default;

// Makes m the current member. The available points are read from the member file at this moment
// and not taken from the hit, so calling this again also refreshes them.
void PointsExchangeForm::LoadMember(const MemberHit& m) {
  MemberCode = m.upDm;
  // For members khmc holds the plate number, which is why it goes into the plate box.
  cphm->setText(m.khmc);
  kbh->setText(m.kh);
  // Has to equal the text just put into kbh; otherwise the next loss of focus would start another
  // lookup.
  kbh->setProperty("loaded", m.kh);
  const QVariant points = Data().Conn.Scalar("select kyjf from CustomerMember where up_dm = :u", {{"u", m.upDm}});
  kyjf->setText(Decimal::FromVariant(points).ToPlainString());
}

// Loads the member of the typed card number and moves on to the save button. An empty box counts
// as not found without a query, which happens when a loaded number is deleted and the box is left.
bool PointsExchangeForm::LookUpCardNo() {
  const QString no = kbh->text().trimmed();
  const auto m = no.isEmpty() ? std::nullopt : MemberByCardNo(Data().Conn, no);
  if (!m) {
    vcl::ShowInfo("【会员卡号】" + no + "不存在，请重新输入！", this);
    kbh->setFocus();
    return false;
  }
  LoadMember(*m);
  Btn_save->setFocus();
  return true;
}

// A change of MemberCode is the sign that something was picked, as the result of OpenForm is not
// used. Marking the new number as loaded keeps editingFinished from looking it up once more.
void PointsExchangeForm::PickMember() {
  const QString before = MemberCode;
  OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = "Form_khgl_khda_jf", .owner = this});
  // The picker wrote the member it picked; closed without a pick, the box keeps what it had.
  if (MemberCode != before) kbh->setProperty("loaded", kbh->text());
}

void PointsExchangeForm::ReadCard() { WaitForCard(this, "Form_khgl_khda_jf"); }

// Made afresh for each use. It carries pointers to this form's widgets and a callback that
// captures this, so it must not be kept beyond the form's life.
CounterMemberBox PointsExchangeForm::Box() {
  return {kbh, lb_info, L_sm, cphm, [this](const MemberHit& m) { LoadMember(m); }};
}

void PointsExchangeForm::Btn_dkClick() { Box().HandleCard(); }

// Checks the amount, then the member, then the balance, and asks the user last, so the question
// appears only for an exchange that passed the checks made here. It returns true only after the
// exchange is stored and the dialog accepted; each false return leaves the dialog open.
bool PointsExchangeForm::Save() {
  vcl::Connection& conn = Data().Conn;
  // Thousands separators are removed before parsing, so "1,200" gives 1200. An empty box is read
  // as 0 and left to CheckPointsExchange, while letters give no value and end in the message
  // below.
  const auto points = Decimal::Parse(czcs2->text().trimmed().remove(',').isEmpty() ? "0" : czcs2->text().trimmed().remove(','));
  if (!points) {
    vcl::ShowInfo("【兑换积分】必须是数字！", this);
    czcs2->setFocus();
    return false;
  }
  if (!Box().EnsureLoaded(this, !cphm->text().isEmpty())) return false;
  // Compares with the points shown on screen, which may have gone stale since the member was
  // loaded. SavePointsExchange can therefore still refuse further down.
  if (const TopUpRefusal r = CheckPointsExchange(*points, Decimal::ParseOr0(kyjf->text())); !r.message.isEmpty()) {
    vcl::ShowInfo(r.message, this);
    czcs2->setFocus();
    return false;
  }
  if (!vcl::AskYesNo("您确定要兑换吗？", this)) return false;
  // Comes after the question, so answering No leaves the button usable, and before the write, so
  // another click cannot start a second exchange while this one is being stored.
  Btn_save->setEnabled(false);
  // Filled by position, so the values must stay in the order of the struct's fields. The receipt
  // below is printed from this copy, so its date, card number and handler are the ones that were
  // sent for saving.
  PointsExchangeInput in{MemberCode, kbh->text().trimmed(), rq2->date().toString("yyyy-MM-dd"), *points,
                         ywy2->currentText(), bz2->toPlainText()};
  QString refusal, number;
  try {
    // It can fail in two ways: an exception, handled in the catch, or a text in refusal. The
    // number is used only when neither happened.
    number = SavePointsExchange(conn, in, &refusal);
  } catch (const std::exception& ex) {
    vcl::ShowInfo(QString("兑换失败，没有写入任何数据：%1").arg(QString::fromUtf8(ex.what())), this);
    return false;
  }
  if (!refusal.isEmpty()) {  // spent meanwhile on another workstation
    vcl::ShowInfo(refusal, this);
    // Loading the member again shows the balance that caused the refusal, so the user can enter a
    // smaller amount and try again.
    if (const auto m = MemberByCardNo(conn, in.cardNo)) {
      LoadMember(*m);
    } else {  // the card was replaced meanwhile: the member is looked up again
      MemberCode.clear();
      cphm->clear();
      kyjf->clear();
      // kbh still shows the old number. Clearing the property makes the next editingFinished look
      // it up again, although the text has not changed.
      kbh->setProperty("loaded", QVariant());
      kbh->setFocus();
    }
    Btn_save->setEnabled(true);
    return false;
  }
  // The exchange is already stored at this point. Answering No skips only the receipt, and the
  // dialog closes as accepted either way.
  if (vcl::AskYesNo("兑换成功,确定要打印吗？", this)) {
    ReceiptData d;
    d.number = number;
    d.date = in.date;
    d.cashier = Login().CurOperName;  // the clerk's name, not the user code
    d.cardNo = in.cardNo;
    d.plate = cphm->text();
    d.handler = in.handler;
    d.points = czcs2->text();
    PrintPointsReceipt(d, this);
  }
  accept();
  return true;
}

// ------------------------------------------------------------------ histories

MoneyHistoryForm::MoneyHistoryForm(HistoryKind kind, QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), kind_(kind) {
  // This flag chooses the captions, columns and rights for the whole form, while View chooses the
  // data source from the same kind.
  const bool topUps = kind == HistoryKind::TopUps;
  setObjectName(topUps ? "Form_khgl_khda_cz_lscx" : "Form_khgl_khda_jf_lscx");
  setWindowTitle(topUps ? "会员充值查询" : "积分兑换查询");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto tool = [&](const char* name, const QString& text, const QString& hint) {
    QPushButton* b = AddBarButton(bar, name, text);
    b->setToolTip(hint);
    b->setFlat(true);
    return b;
  };
  Btn_sc = tool("Btn_sc", topUps ? "退充" : "退兑", "取消充值：F3");
  Btn_cdy = tool("Btn_cdy", "重打印", "重打印：F8");
  Btn_dy = tool("Btn_dy", "打印", "打印：F9");
  Btn_dc = tool("Btn_dc", "导出", "导出：F10");
  Btn_tc = tool("Btn_tc", "退出", "退出：Esc");
  bar->addStretch();
  lay->addLayout(bar);
  auto* crit = new QHBoxLayout;
  K_xm = new QLineEdit(this);
  K_xm->setObjectName("K_xm");
  K_kbh = new QLineEdit(this);
  K_kbh->setObjectName("K_kbh");
  crit->addWidget(new QLabel("车牌号码:", this));
  crit->addWidget(K_xm);
  crit->addWidget(new QLabel("会员卡号:", this));
  crit->addWidget(K_kbh);
  rq1_1 = MakeDatePick(this, "rq1_1");
  rq2_1 = MakeDatePick(this, "rq2_1");
  crit->addWidget(new QLabel(topUps ? "充值日期:" : "兑换日期:", this));
  crit->addWidget(DatePickBox(this, rq1_1));
  crit->addWidget(new QLabel("至", this));
  crit->addWidget(DatePickBox(this, rq2_1));
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  crit->addWidget(R_mh);
  crit->addWidget(R_jq);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", crit);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", crit);
  crit->addStretch();
  lay->addLayout(crit);
  // Columns made here show two decimals and a total in the footer. The points column uses it too,
  // so 50 points appear as 50.00.
  auto money = [](const char* f, const char* t) {
    vcl::GridColumn c = Col(f, t);
    c.displayFormat = "0.00";
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  // The document number column carries the row count in its footer, beside the sums of the amount
  // columns.
  vcl::GridColumn code = Col("car_code", "单号", 130);
  code.footerKind = vcl::FooterKind::Count;
  QVector<vcl::GridColumn> cols{Col("rq", topUps ? "充值日期" : "兑换日期"), code, Col("khmc", "车牌号码"),
                                Col("kh", "会员卡号")};
  // Only top-ups are split into cash, card and on-account amounts. Reprint reads B_rmb, B_xyk and
  // B_qdgz for that kind alone, so a change to one place concerns the other.
  if (topUps) {
    cols << money("czcs", "充值金额") << money("zscs", "赠送金额") << money("zcs", "总金额") << Col("gzr", "经手人")
         << money("B_rmb", "现金") << money("B_xyk", "信用卡") << money("B_qdgz", "挂帐") << Col("bz", "备注")
         << vcl::Ticked(Col("need_send", "发短信"));
  } else {
    cols << money("czcs", "兑换积分") << Col("gzr", "经手人") << Col("bz", "备注");
  }
  cols << Col("oper_name", "操作员") << Col("oper_time", "操作时间", 140);
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);
  lay->addWidget(GridEh_khda);
  resize(1100, 600);
  connect(Btn_search, &QPushButton::clicked, this, &MoneyHistoryForm::Search);
  // Empties the criteria without running a query: the list keeps its rows until the next Search.
  connect(Btn_qk, &QPushButton::clicked, this, [this] {
    K_xm->clear();
    K_kbh->clear();
    for (DatePick* d : {&rq1_1, &rq2_1}) {
      d->date->setDate(QDate::currentDate());
      d->tick->setChecked(false);
    }
  });
  connect(Btn_sc, &QPushButton::clicked, this, &MoneyHistoryForm::Cancel);
  connect(Btn_cdy, &QPushButton::clicked, this, &MoneyHistoryForm::Reprint);
  connect(Btn_dy, &QPushButton::clicked, this, &MoneyHistoryForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &MoneyHistoryForm::Export);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  AddShortcut(Qt::Key_Insert, Btn_search);
  // Each history has its own right codes, so cancelling, printing, exporting and searching are
  // checked separately for top-ups and for exchanges.
  SetSpeedButtonRight(Btn_sc, nullptr, topUps ? "qx2354" : "qx2434");
  SetSpeedButtonRight(Btn_dy, nullptr, topUps ? "qx2355" : "qx2435");
  SetSpeedButtonRight(Btn_dc, nullptr, topUps ? "qx2356" : "qx2436");
  SetXpBitBtnRight(Btn_search, nullptr, topUps ? "qx2351" : "qx2431");
}

// Both views go through the same MoneyHistorySql, the shared grid columns, Cancel and Reprint.
// Fields such as id, car_code, rq, khmc, kh, czcs, gzr and oper_no must therefore exist in both
// under the same names.
QString MoneyHistoryForm::View() const {
  return kind_ == HistoryKind::TopUps ? "V_CustomerMember_Money_ServiceItems" : "V_CustomerMember_Credit";
}

// Run after CallerTag is set, since the tag decides the starting range.
void MoneyHistoryForm::Prepare() {
  // From the member file every date of the card; otherwise today's.
  const bool fromFile = kind_ == HistoryKind::TopUps && CallerTag == "Form_khgl_khda";
  rq1_1.date->setDate(QDate::currentDate());
  rq2_1.date->setDate(QDate::currentDate());
  // With only the first date ticked the range starts today and has no upper end. Opened from the
  // member file, neither is ticked, so Search passes two empty bounds.
  rq1_1.tick->setChecked(!fromFile);
  rq2_1.tick->setChecked(false);
  Search();
  K_xm->setFocus();
}

// Returning true ends the handling of the key here; the rest goes on to the base class. F4 resets
// the boxes and dates but runs no query.
bool MoneyHistoryForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F4:
      K_xm->clear();
      K_kbh->clear();
      rq1_1.date->setDate(QDate::currentDate());
      rq2_1.date->setDate(QDate::currentDate());
      K_xm->setFocus();
      return true;
    case Qt::Key_PageUp:
      K_xm->setFocus();
      return true;
    case Qt::Key_PageDown:
      GridEh_khda->setFocus();
      return true;
    case Qt::Key_Delete:
      // Ctrl+Delete is swallowed only in the grid. In a text box, or without Ctrl, the key leaves
      // the switch and is handled as usual.
      if (receiver == GridEh_khda && (e->modifiers() & Qt::ControlModifier)) return true;
      break;
    default:
      break;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

void MoneyHistoryForm::Search() {
  MoneyHistoryCriteria c;
  c.plate = K_xm->text();
  c.cardNo = K_kbh->text();
  c.exact = R_jq->isChecked();
  // An unticked date is passed as an empty string, so the date still standing in the box does not
  // limit the list.
  c.from = rq1_1.Checked() ? rq1_1.Text() : QString();
  c.to = rq2_1.Checked() ? rq2_1.Text() : QString();
  // Starts from an empty set, so that no parameter of the previous search is left over.
  // MoneyHistorySql fills it while building the text, so Bind has to come after that call.
  params_ = vcl::Params();
  Query_khda.SetSQL(MoneyHistorySql(View(), c, &params_));
  Query_khda.Bind(params_);
  Query_khda.Open();
}

// First tries to run the present query again and stay on the same row. If that does not succeed,
// it lists the view with empty criteria, whatever the boxes contain.
void MoneyHistoryForm::car_fresh() {
  if (ReopenKeepingRow(Query_khda, GridEh_khda)) return;
  params_ = vcl::Params();
  Query_khda.SetSQL(MoneyHistorySql(View(), {}, &params_));
  Query_khda.Bind(params_);
  Query_khda.Open();
}

// Undoes the selected top-up or exchange after a warning. An exception shows its text and leaves
// the list as it is; in the other two outcomes, cancelled here or already gone, the list is read
// again, so the row no longer stays on screen.
void MoneyHistoryForm::Cancel() {
  if (!HasRows()) return;
  // The query's cursor does not have to stand on the grid's row, so it is moved there before any
  // field is read. A current row of -1 becomes 0, the first row.
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  const bool topUps = kind_ == HistoryKind::TopUps;
  const QString ask = topUps ? "退充后，本次充值金额将从会员充值总额中扣减，您确定要取消本次充值吗？"
                             : "退兑后，本次兑换积分将退回到会员可用积分中，您确定要退兑吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  const qlonglong id = Query_khda.FieldByName("id").AsString().toLongLong();
  bool cancelled = false;
  try {
    cancelled = topUps ? CancelTopUp(Data().Conn, id) : CancelPointsExchange(Data().Conn, id);
  } catch (const std::exception& ex) {
    vcl::ShowInfo(QString::fromUtf8(ex.what()), this);
    return;
  }
  // Gone since the list was read: cancelled on another workstation, whose cancellation is
  // the one that counts.
  if (!cancelled)
    vcl::ShowInfo(topUps ? QStringLiteral("此充值记录已在其他工作站退充，本次未做任何修改！")
                         : QStringLiteral("此兑换记录已在其他工作站退兑，本次未做任何修改！"),
                  this);
  car_fresh();
}

// Builds the receipt from the row in the list and writes nothing, so it can be repeated and keeps
// the original document number.
void MoneyHistoryForm::Reprint() {
  if (!HasRows()) return;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  const QString number = Query_khda.FieldByName("car_code").AsString();
  if (!vcl::AskYesNo("您确定要重新打印 [" + number + "] 此单据吗？", this)) return;
  ReceiptData d;
  d.number = number;
  d.date = Query_khda.FieldByName("rq").AsString();
  d.cashier = Query_khda.FieldByName("oper_no").AsString();
  d.cardNo = Query_khda.FieldByName("kh").AsString();
  d.plate = Query_khda.FieldByName("khmc").AsString();
  if (kind_ == HistoryKind::TopUps) {
    d.paid = Decimal::FromField(Query_khda.FieldByName("czcs"));
    d.cash = Decimal::FromField(Query_khda.FieldByName("B_rmb"));
    d.bankCard = Decimal::FromField(Query_khda.FieldByName("B_xyk"));
    d.onAccount = Decimal::FromField(Query_khda.FieldByName("B_qdgz"));
    PrintTopUpReceipt(Data().Conn, d, this);
  } else {
    // Exchanges keep their points in czcs, the field that holds the paid amount for top-ups, so
    // the kind must be tested before it is read.
    d.points = Decimal::FromField(Query_khda.FieldByName("czcs")).ToPlainString();
    d.handler = Query_khda.FieldByName("gzr").AsString();
    PrintPointsReceipt(d, this);
  }
}

void MoneyHistoryForm::Print() {
  if (!HasRows()) return;
  // The window title serves as the heading, so the printed list tells top-ups from exchanges.
  report::PreviewGrid(*GridEh_khda, windowTitle(), this);
}

void MoneyHistoryForm::Export() { ExportList(GridEh_khda, this); }

}  // namespace dealer::khgl
