// The member file window "会员档案" and its further-vehicle panel.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "report/grid_print.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

namespace {
// The same text is the section from which the grid layout is restored and the caller tag given to
// the column chooser. Both uses share this constant so that they mean the same grid.
constexpr auto kLayoutSection = "TForm_hygl_khda$GridEh_khda";

// The first item becomes current by itself, and callers put an empty text there, so a fresh box
// sets no condition. These boxes are not editable, which limits the search to the listed words.
QComboBox* YesNoBox(QWidget* owner, const char* name, const QStringList& items) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}
}  // namespace

// Safe to repeat on a filled box, since it starts by emptying it. A blank entry heads the list so
// that a choice can be taken back, and nothing is selected at the end.
void FillHandlerCombo(vcl::Connection& conn, QComboBox* box, const QString& kind) {
  box->clear();
  box->addItem(QString());
  vcl::Query q(conn);
  q.SetSQL("select mc from CA_Data_SalesMan where lx = :lx and Del = '0' order by bh").Bind("lx", kind);
  q.Open();
  QStringList seen;
  for (; !q.Eof(); q.Next()) {
    const QString mc = q.FieldByName("mc").AsString();
    // Two active rows may share a name, and the box shows names alone. The row that comes first by
    // bh wins: A, B, A gives the entries blank, A, B.
    if (seen.contains(mc)) continue;
    seen << mc;
    box->addItem(mc);
  }
  box->setCurrentIndex(-1);
}

// The queries are constructed before the body runs because the grids are bound to them. Wire()
// needs the widgets of all three build steps, and the first search comes last, when lists, layout
// and signals are in place.
MemberFileForm::MemberFileForm(QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), Query_mx(Data().Conn) {
  setObjectName("Form_hygl_khda");
  setWindowTitle("会员档案");
  auto* lay = new QVBoxLayout(this);
  BuildToolbar(lay);
  BuildCriteria(lay);
  BuildLists(lay);
  resize(1200, 700);
  Wire();

  // On show: rights, lists, layout, dates, the first search.
  SetXpBitBtnRight(Btn_search, nullptr, "qx2501");
  SetSpeedButtonRight(Btn_xz, nullptr, "qx2502");
  SetSpeedButtonRight(Btn_xg, nullptr, "qx2503");
  SetSpeedButtonRight(Btn_sc, nullptr, "qx2504");
  SetSpeedButtonRight(Btn_dy, nullptr, "qx2505");
  SetSpeedButtonRight(Btn_dc, nullptr, "qx2506");
  SetSpeedButtonRight(Btn_dr, nullptr, "qx2506");
  SetSpeedButtonRight(Btn_hk, nullptr, "qx2507");
  SetSpeedButtonRight(Btn_jy, nullptr, "qx2507");
  SetSpeedButtonRight(Btn_drsc, nullptr, "qx2507");
  SetSpeedButtonRight(Btn_xssz, nullptr, "qx274");
  FillDictComboByCode(khlb, "外销客户类别", "0");
  // The blank line is put in front after the dictionary has been loaded, giving the user a way
  // back to no category.
  khlb->insertItem(0, QString());
  khlb->setCurrentIndex(-1);
  FillHandlerCombo(Data().Conn, ywy);
  // The saved column layout is applied before the first search, so the rows appear in it from the
  // start.
  GridEh_khda->RestoreLayout(vcl::GridLayoutFile(), kLayoutSection);
  // The boxes show today but are unticked, and Search() passes on ticked dates alone. The first
  // list is therefore not limited by date.
  for (DatePick* d : {&rq1_1, &rq2_1, &yxrq1, &yxrq2}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(false);
  }
  Search();
  kh->setFocus();
}

// The toolbar: a flat button per command.
void MemberFileForm::BuildToolbar(QVBoxLayout* lay) {
  auto* bar = new QHBoxLayout;
  // Each row ties a pointer-to-member to the object name and caption of its button, and the loop
  // stores the new button through it. A further button needs a row here, and it appears in the
  // order of the table.
  const struct {
    QPushButton* MemberFileForm::*member;
    const char *name, *text;
  } tools[] = {
      {&MemberFileForm::Btn_xz, "Btn_xz", "新增"},
      {&MemberFileForm::Btn_xg, "Btn_xg", "修改"},
      {&MemberFileForm::Btn_sc, "Btn_sc", "删除"},
      {&MemberFileForm::Btn_dy, "Btn_dy", "打印"},
      {&MemberFileForm::Btn_dr, "Btn_dr", "导入"},
      {&MemberFileForm::Btn_dc, "Btn_dc", "导出"},
      {&MemberFileForm::Btn_sel, "Btn_sel", "详细"},
      {&MemberFileForm::Btn_cz, "Btn_cz", "充值"},
      {&MemberFileForm::Btn_czcx, "Btn_czcx", "充值查询"},
      {&MemberFileForm::Btn_xfcx, "Btn_xfcx", "消费查询"},
      {&MemberFileForm::Btn_csk, "Btn_csk", "期初档案本"},
      {&MemberFileForm::Btn_dab, "Btn_dab", "档案本"},
      {&MemberFileForm::Btn_hk, "Btn_hk", "换卡"},
      {&MemberFileForm::Btn_jy, "Btn_jy", "禁用"},
      {&MemberFileForm::Btn_drsc, "Btn_drsc", "导入删除"},
      {&MemberFileForm::Btn_xssz, "Btn_xssz", "显示设置"},
      {&MemberFileForm::Btn_tc, "Btn_tc", "退出"}};
  for (const auto& t : tools) {
    QPushButton* b = AddBarButton(bar, t.name, QString::fromUtf8(t.text));
    // Flat is the normal look. The registration of this window raises single buttons again by
    // their object name, so those names are part of what callers rely on.
    b->setFlat(true);
    this->*t.member = b;
  }
  bar->addStretch();
  lay->addLayout(bar);
}

// The search criteria, ten cells to a row, and the match mode.
void MemberFileForm::BuildCriteria(QVBoxLayout* lay) {
  auto* crit = new QGridLayout;
  int row = 0, col = 0;
  // A caption and its input take two cells, so a row holds five criteria. kh to lxdh fill row 0,
  // col reaches 10 and is set back, and rq1_1 begins row 1.
  auto place = [&](const QString& label, QWidget* w) {
    crit->addWidget(new QLabel(label, this), row, col++);
    crit->addWidget(w, row, col++);
    if (col >= 10) {
      col = 0;
      ++row;
    }
  };
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    place(label, e);
    return e;
  };
  kh = edit("kh", "卡号/编号:");
  khmc = edit("khmc", "车牌号码:");
  khlb = new QComboBox(this);
  khlb->setObjectName("khlb");
  place("会员类别:", khlb);
  lxr = edit("lxr", "联系人:");
  lxdh = edit("lxdh", "联系电话:");
  rq1_1 = MakeDatePick(this, "rq1_1");
  rq2_1 = MakeDatePick(this, "rq2_1");
  yxrq1 = MakeDatePick(this, "yxrq1");
  yxrq2 = MakeDatePick(this, "yxrq2");
  place("办卡日期:", DatePickBox(this, rq1_1));
  place("至", DatePickBox(this, rq2_1));
  place("使用有效日期:", DatePickBox(this, yxrq1));
  place("至", DatePickBox(this, yxrq2));
  khbs = YesNoBox(this, "khbs", {"", "是", "否"});
  place("会员:", khbs);
  // The helper is used for its blank first entry; the box offers a sex and not yes or no.
  xb = YesNoBox(this, "xb", {"", "男", "女"});
  place("性别:", xb);
  ywy = new QComboBox(this);
  ywy->setObjectName("ywy");
  place("经手人:", ywy);
  sffk = YesNoBox(this, "sffk", {"", "是", "否"});
  place("是否发卡:", sffk);
  sfjy = YesNoBox(this, "sfjy", {"", "是", "否"});
  place("是否禁用:", sfjy);
  sl1 = edit("sl1", "充值余额:>=");
  sl2 = edit("sl2", "<=");
  // Digits and one decimal point only.
  auto* amount = new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), this);
  sl1->setValidator(amount);
  sl2->setValidator(amount);
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  C_mx = new QCheckBox("不显示一卡多车面板", this);
  C_mx->setObjectName("C_mx");
  auto* modes = new QHBoxLayout;
  modes->addWidget(R_mh);
  modes->addWidget(R_jq);
  modes->addWidget(C_mx);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", modes);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", modes);
  modes->addStretch();
  lay->addLayout(crit);
  lay->addLayout(modes);
}

// The member list and, beside it, the vehicles of the member's card.
void MemberFileForm::BuildLists(QVBoxLayout* lay) {
  QVector<vcl::GridColumn> cols;
  for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
           {"khbs", "会员"}, {"sel_fk", "发卡"}, {"car_rq", "办卡日期"}, {"khlb", "会员类别"}, {"kh", "会员卡号"},
           {"khdm", "会员编号"}, {"khmc", "车牌号码"}, {"xb", "性别"}, {"sr", "生日"}, {"lxr", "联系人"},
           {"lxdh", "联系电话"}, {"yck", "充值卡余额"}, {"qcjf", "期初积分"}, {"jf", "消费积分"}, {"syjf", "使用积分"},
           {"kyjf", "可用积分"}, {"lxdz", "联系地址"}, {"sel_nouse", "禁用"}, {"khlb_xs", "会员价等级"},
           {"ywy", "经手人"}, {"yxrq", "使用有效日期"}, {"bz", "备注"}, {"drph", "导入批号"},
           {"oper_name", "操作员"}, {"oper_time", "操作时间"}}) {
    // All columns start alike, and the field name then decides on tick boxes, number format and
    // footer. A field renamed in the list above must be renamed in these tests too, or it falls
    // back to plain text.
    vcl::GridColumn c = Col(f, t);
    const QString field = f;
    if (field == "khbs" || field == "sel_fk" || field == "sel_nouse") c = vcl::Ticked(c);
    // The count sits under the card date simply as a place for it; it tells how many rows are
    // listed.
    if (field == "car_rq") c.footerKind = vcl::FooterKind::Count;
    // Balances and points are shown with two decimals and added up in the footer.
    if (QStringList{"yck", "qcjf", "jf", "syjf", "kyjf"}.contains(field)) {
      c.displayFormat = "0.00";
      c.footerKind = vcl::FooterKind::Sum;
    }
    cols << c;
  }
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);

  P_mx = new QWidget(this);
  P_mx->setObjectName("P_mx");
  auto* mxLay = new QVBoxLayout(P_mx);
  auto* mxBar = new QHBoxLayout;
  mxBar->addWidget(new QLabel("一卡多车", P_mx));
  Btn_1 = vcl::NewButton(P_mx, "Btn_1", "新增", mxBar);
  Btn_2 = vcl::NewButton(P_mx, "Btn_2", "修改", mxBar);
  Btn_3 = vcl::NewButton(P_mx, "Btn_3", "删除", mxBar);
  mxLay->addLayout(mxBar);
  vcl::GridColumn cphm = Col("cphm", "车牌号码");
  cphm.footerKind = vcl::FooterKind::Count;
  // The grid is created with the form as parent, but adding it to the panel's layout moves it
  // under P_mx. That makes it disappear together with the panel.
  GridEh_mx = vcl::NewDataGrid(this, "GridEh_mx", &Query_mx,
                               {cphm, Col("lxr", "联系人"), Col("lxdh", "联系电话"), Col("bz", "备注"),
                                Col("oper_name", "操作员"), Col("oper_time", "操作时间")});
  GridEh_mx->SetFooterVisible(true);
  mxLay->addWidget(GridEh_mx);
  auto* lists = new QHBoxLayout;
  // The member list gets three parts of the width and the vehicle panel one.
  lists->addWidget(GridEh_khda, 3);
  lists->addWidget(P_mx, 1);
  lay->addLayout(lists);
}

// Connects everything the build steps created, so it must run after them. The lambdas read the
// query when they are clicked, not now.
void MemberFileForm::Wire() {
  connect(Btn_search, &QPushButton::clicked, this, &MemberFileForm::Search);
  // The button also unticks the four dates. The F4 key in KeyPreview() goes through the same
  // method but leaves the ticks as they are.
  connect(Btn_qk, &QPushButton::clicked, this, [this] { ClearInputs(false); });
  connect(Btn_xz, &QPushButton::clicked, this, &MemberFileForm::Add);
  connect(Btn_xg, &QPushButton::clicked, this, &MemberFileForm::Edit);
  connect(Btn_sc, &QPushButton::clicked, this, &MemberFileForm::Delete);
  connect(Btn_dy, &QPushButton::clicked, this, &MemberFileForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &MemberFileForm::Export);
  connect(Btn_jy, &QPushButton::clicked, this, &MemberFileForm::ToggleDisabled);
  connect(Btn_hk, &QPushButton::clicked, this, &MemberFileForm::ReplaceCard);
  connect(Btn_3, &QPushButton::clicked, this, &MemberFileForm::DeleteVehicle);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_sel, &QPushButton::clicked, this,
          [this] { OpenMemberForm("TForm_hygl_khda_detail", {{"MemberId", Query_khda.FieldByName("GuestId").AsString()}}); });
  // Returns a click handler for one window. The form name is copied into it because the handler
  // outlives this call; the card values are read at each click from the record UpdateRowState()
  // has moved to, before OpenMemberForm() itself runs.
  auto withCard = [this](const QString& form) {
    return [this, form] {
      OpenMemberForm(form, {{"MemberCode", Query_khda.FieldByName("up_dm").AsString()},
                            {"L_cardcode", Query_khda.FieldByName("kh").AsString()},
                            {"L_khmc", Query_khda.FieldByName("khmc").AsString()}});
    };
  };
  connect(Btn_cz, &QPushButton::clicked, this, withCard("TForm_khgl_khda_cz"));
  connect(Btn_csk, &QPushButton::clicked, this, withCard("TForm_khgl_khda_fw_qclr_add"));
  connect(Btn_dab, &QPushButton::clicked, this, withCard("TForm_khgl_khda_book"));
  // R_jq = "1" makes the history window tick its exact mode, so the card number given with it is
  // matched as a whole there.
  connect(Btn_czcx, &QPushButton::clicked, this, [this] {
    OpenMemberForm("TForm_khgl_khda_cz_lscx", {{"K_kbh", Query_khda.FieldByName("kh").AsString()}, {"R_jq", "1"}},
                   "Form_khgl_khda");
  });
  connect(Btn_xfcx, &QPushButton::clicked, this,
          [this] { OpenMemberForm("TForm_hygl_khda_xfmx", {{"K_kbh", Query_khda.FieldByName("kh").AsString()}}); });
  connect(Btn_dr, &QPushButton::clicked, this, [this] { OpenForm({.formClass = "TForm_hygl_khda_excel", .owner = this}); });
  connect(Btn_drsc, &QPushButton::clicked, this, [this] { OpenForm({.formClass = "TForm_hygl_khda_phsc", .owner = this}); });
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = kLayoutSection, .owner = this}); });
  connect(Btn_1, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_wx_clda_add_mx", .extra = {{"MemberId", Query_khda.FieldByName("GuestId").AsString()}},
              .owner = this});
    // Both lists are read again after OpenForm() returns, so that changes made in the vehicle
    // window show up.
    car_fresh();
    mx_fresh();
  });
  connect(Btn_2, &QPushButton::clicked, this, [this] {
    // A vehicle is needed as well as its member. AtCurrentRow() also moves the member query, from
    // which the GuestId below is read.
    if (!Query_mx.Active() || Query_mx.IsEmpty() || !AtCurrentRow()) return;
    // The grid and the query keep separate positions, so the query has to be moved before its
    // fields are read. Without a current row in the grid the first record is taken.
    Query_mx.MoveTo(std::max(0, GridEh_mx->CurrentSourceRow()));
    OpenRequest r{.formClass = "TForm_wx_clda_add_mx", .owner = this};
    r.extra["MemberId"] = Query_khda.FieldByName("GuestId").AsString();
    r.extra["EditId"] = Query_mx.FieldByName("id").AsString();
    // The keys sent to the vehicle window are the column names themselves. The values are copied
    // before the refresh below, which replaces the query's rows.
    for (const char* f : {"cphm", "lxr", "lxdh", "bz"}) r.extra[f] = Query_mx.FieldByName(f).AsString();
    OpenForm(r);
    car_fresh();
    mx_fresh();
  });
  // The box is worded as "do not show", so ticking it hides the panel and the toggled value can go
  // straight to setHidden().
  connect(C_mx, &QCheckBox::toggled, P_mx, &QWidget::setHidden);
  connect(kh, &QLineEdit::returnPressed, this, [this] { vcl::ClickIfEnabled(Btn_search); });
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_xg); });
  // Three signals lead to the same update. Resetting a model moves the current row without
  // currentRowChanged, and a re-sort changes which record stands in a row, so listening to the
  // selection alone would leave buttons and vehicles on the former member.
  connect(GridEh_khda->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { UpdateRowState(); });
  connect(GridEh_khda->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateRowState(); });
  connect(GridEh_khda->Model(), &QAbstractItemModel::layoutChanged, this, [this] { UpdateRowState(); });
  AddShortcut(Qt::Key_Insert, Btn_search);
  AddShortcut(Qt::Key_F6, Btn_jy);
  AddShortcut(Qt::Key_F7, Btn_hk);
  AddShortcut(Qt::Key_F8, Btn_dr);
  AddShortcut(Qt::Key_F11, Btn_drsc);
  AddShortcut(Qt::Key_F12, Btn_xssz);

  // Windows not built yet keep their buttons disabled.
  for (auto [b, form] : std::initializer_list<std::pair<QPushButton*, const char*>>{
           {Btn_sel, "TForm_hygl_khda_detail"}, {Btn_cz, "TForm_khgl_khda_cz"},
           {Btn_czcx, "TForm_khgl_khda_cz_lscx"}, {Btn_xfcx, "TForm_hygl_khda_xfmx"},
           {Btn_csk, "TForm_khgl_khda_fw_qclr_add"}, {Btn_dab, "TForm_khgl_khda_book"},
           {Btn_dr, "TForm_hygl_khda_excel"}, {Btn_drsc, "TForm_hygl_khda_phsc"}, {Btn_xssz, "TFrm_ColSelect"},
           {Btn_1, "TForm_wx_clda_add_mx"}, {Btn_2, "TForm_wx_clda_add_mx"}})
    DisableUntilBuilt(b, form);
}

MemberFileForm::~MemberFileForm() {
  // The grids let go of their queries as they go; the row state must not follow them.
  GridEh_khda->Model()->disconnect(this);
  GridEh_khda->selectionModel()->disconnect(this);
}

// Returning true ends the handling of the key here; whatever is not listed goes on to the base
// form, which is also where keys with another receiver end up.
bool MemberFileForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F4:
      // Sets the dates to today but keeps their ticks, unlike the clear button, so a ticked range
      // then means today.
      ClearInputs(true);
      khmc->setFocus();
      return true;
    case Qt::Key_PageUp:
      khmc->setFocus();
      return true;
    case Qt::Key_PageDown:
      GridEh_khda->setFocus();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter in either grid edits the current member, the vehicle grid included. The key counts
      // as handled even when the right is missing, so it has no other effect there.
      if (receiver == GridEh_khda || receiver == GridEh_mx) {
        if (HoldsRight(Login().CurUserRights, "qx2503")) vcl::ClickIfEnabled(Btn_xg);
        return true;
      }
      break;
    case Qt::Key_Delete:
      // Ctrl+Delete is swallowed in both grids and deletes nothing. Delete without Ctrl takes the
      // normal way through the base form.
      if ((receiver == GridEh_khda || receiver == GridEh_mx) && (e->modifiers() & Qt::ControlModifier)) return true;
      break;
    default:
      break;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// Collects the criteria, has the statement built for them and opens it. An empty text or an
// unticked date is passed as an empty string. Each box is read anew, so nothing remains from the
// search before.
void MemberFileForm::Search() {
  MemberCriteria c;
  c.exact = R_jq->isChecked();
  c.kh = kh->text();
  c.khmc = khmc->text();
  c.lxr = lxr->text();
  c.lxdh = lxdh->text();
  c.khlb = khlb->currentText();
  c.xb = xb->currentText();
  c.ywy = ywy->currentText();
  c.member = khbs->currentText();
  c.cardIssued = sffk->currentText();
  c.disabled = sfjy->currentText();
  c.from = rq1_1.Checked() ? rq1_1.Text() : QString();
  c.to = rq2_1.Checked() ? rq2_1.Text() : QString();
  c.validFrom = yxrq1.Checked() ? yxrq1.Text() : QString();
  c.validTo = yxrq2.Checked() ? yxrq2.Text() : QString();
  // Emptied first, because the statement builder fills it; values from the former search must not
  // be bound to the new statement.
  params_ = vcl::Params();
  sql_ = MemberSearchSql(c, &params_);
  Query_khda.SetSQL(sql_);
  Query_khda.Bind(params_);
  Query_khda.Open();
}

// Reloads the list after a change while trying to stay on the same row. Other windows call it by
// name through RunHandler(), so renaming it means changing those strings too.
void MemberFileForm::car_fresh() {
  // When the list cannot be reopened around its row, the unfiltered base list takes its place. The
  // stored parameters are emptied along with it, because that statement is opened without binding
  // any.
  if (!ReopenKeepingRow(Query_khda, GridEh_khda)) {
    sql_ = MemberBaseSql();
    params_ = vcl::Params();
    Query_khda.SetSQL(sql_);
    Query_khda.Open();
  }
  // Done explicitly so that buttons and vehicle panel fit the current row whichever way the list
  // was reopened.
  UpdateRowState();
}

// Loads the vehicles that belong to the current member through glid = GuestId. Without a member
// the query is closed, or the vehicles of the last one would stay in the panel.
void MemberFileForm::mx_fresh() {
  if (!HasRows() || !AtCurrentRow()) {
    Query_mx.Close();
    return;
  }
  Query_mx.SetSQL("select * from RepairCustomer_Mx where glid = :id order by id")
      .Bind("id", Query_khda.FieldByName("GuestId").AsString().toLongLong());
  Query_mx.Open();
}

// The update is called directly because choosing the row that is already current sends no change
// signal.
void MemberFileForm::SelectRow(int sourceRow) {
  GridEh_khda->SetCurrentSourceRow(sourceRow);
  UpdateRowState();
}

// Brings the query to the record shown as current in the grid. Callers run it before reading
// fields of Query_khda and stop when it returns false, which means that the list is empty.
bool MemberFileForm::AtCurrentRow() {
  if (!HasRows()) return false;
  // Limits the row to the existing records: with 10 records, -1 becomes 0 and 12 becomes 9. The
  // test above is needed first, since an empty list would give std::clamp an upper bound of -1,
  // below its lower one, which is undefined.
  Query_khda.MoveTo(std::clamp(GridEh_khda->CurrentSourceRow(), 0, Query_khda.RecordCount() - 1));
  return true;
}

// The one place that adapts the window to the current row. Top-ups and record books are for
// members, so their buttons go off for a non-member and for an empty list.
void MemberFileForm::UpdateRowState() {
  const bool rows = AtCurrentRow();
  const bool member = rows && vcl::IsTicked(Query_khda.FieldByName("khbs").AsString());
  for (QPushButton* b : {Btn_cz, Btn_czcx, Btn_csk, Btn_dab}) b->setEnabled(member);
  // This caption is also state: ToggleDisabled() reads it to decide the direction. An empty list
  // shows the wording for disabling.
  Btn_jy->setText(rows && Query_khda.FieldByName("sel_nouse").AsString() == "1" ? "启用" : "禁用");
  // A hidden panel is not loaded, which saves a query for each row the user passes.
  if (!C_mx->isChecked()) mx_fresh();
}

// Empties the criteria without searching, so the list stays until the next search. keepDates
// preserves just the ticks; the dates go back to today either way. The match mode is left alone.
void MemberFileForm::ClearInputs(bool keepDates) {
  for (QLineEdit* e : {kh, khmc, lxr, lxdh, sl1, sl2}) e->clear();
  // With no item selected currentText() is empty, which Search() treats the same as the blank
  // entry.
  for (QComboBox* c : {khlb, khbs, xb, ywy, sffk, sfjy}) c->setCurrentIndex(-1);
  C_mx->setChecked(false);
  for (DatePick* d : {&rq1_1, &rq2_1, &yxrq1, &yxrq2}) {
    d->date->setDate(QDate::currentDate());
    if (!keepDates) d->tick->setChecked(false);
  }
}

// The common way to windows that need a member: with an empty list nothing opens. The values in
// extra are prepared by the caller and moved on into the request.
void MemberFileForm::OpenMemberForm(const QString& formClass, QMap<QString, QString> extra, const QString& callerTag) {
  if (!AtCurrentRow()) return;
  OpenRequest r{.formClass = formClass, .callerTag = callerTag, .extra = std::move(extra), .owner = this};
  OpenForm(r);
}

// No refresh is needed afterwards. The entry window stays open for several new members and has
// this list reloaded after each save.
void MemberFileForm::Add() {
  MemberEntryForm entry(this);
  entry.Prepare();
  entry.ShowModal();
}

void MemberFileForm::Edit() {
  if (!AtCurrentRow()) return;
  MemberEntryForm entry(this);
  entry.setWindowTitle("会员档案[修改]");
  // The order matters: FillFrom() sets EditId, and Prepare() would otherwise treat the window as a
  // new entry and put default values into it.
  entry.FillFrom(Query_khda);
  entry.Prepare();
  entry.ShowModal();
}

// The rules are asked before the question, so the user is not made to confirm a deletion that
// would be refused anyway. The id is taken once and used for both steps.
void MemberFileForm::Delete() {
  if (!AtCurrentRow()) return;
  const qlonglong id = Query_khda.FieldByName("GuestId").AsString().toLongLong();
  if (const QString refusal = MemberDeleteRefusal(Data().Conn, id); !refusal.isEmpty()) {
    vcl::ShowInfo(refusal, this);
    return;
  }
  if (vcl::MsgBox("您确定要删除此条档案吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  // Business or a top-up on another workstation since the question keeps the member.
  if (const QString refusal = DeleteMember(Data().Conn, id); !refusal.isEmpty()) vcl::ShowInfo(refusal, this);
  // Runs after a refusal as well, since that can mean the data has changed and the list on screen
  // is out of date.
  car_fresh();
}

void MemberFileForm::ToggleDisabled() {
  if (!AtCurrentRow()) return;
  // The direction comes from the caption UpdateRowState() gave the button for this row, so the
  // question and the action match what the user saw. The caption texts there and here must stay
  // equal.
  const bool disable = Btn_jy->text() == "禁用";
  const QString ask = disable ? "您确定要禁用此会员档案吗？" : "您确定要启用此会员档案吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  SetMemberDisabled(Data().Conn, Query_khda.FieldByName("GuestId").AsString().toLongLong(), disable);
  car_fresh();
}

void MemberFileForm::Print() {
  if (!HasRows()) return;
  report::PreviewGrid(*GridEh_khda, windowTitle(), this);
}

void MemberFileForm::Export() { ExportList(GridEh_khda, this); }

// The dialog gets its member, old number and remark before it is shown. After a successful
// replacement it has this list reloaded by itself.
void MemberFileForm::ReplaceCard() {
  if (!AtCurrentRow()) return;
  CardReplaceForm f(this);
  f.EditId = Query_khda.FieldByName("GuestId").AsString().toLongLong();
  f.ykh->setText(Query_khda.FieldByName("kh").AsString());
  f.Remark = Query_khda.FieldByName("bz").AsString();
  f.ShowModal();
}

// Removes one row from the vehicle table and leaves the member as it is, so reloading the panel is
// enough. The query is moved to the grid's row first, as its id field is what gets deleted.
void MemberFileForm::DeleteVehicle() {
  if (!Query_mx.Active() || Query_mx.IsEmpty()) return;
  Query_mx.MoveTo(std::max(0, GridEh_mx->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  Data().Conn.Exec("delete from RepairCustomer_Mx where id = :id", {{"id", Query_mx.FieldByName("id").AsString().toLongLong()}});
  mx_fresh();
}

}  // namespace dealer::khgl

// ------------------------------------------------------------------ registration

namespace dealer::khgl {

// Links each window name to a function that builds the window, fills it from the request and shows
// it. The windows live on the stack and ShowModal() blocks, so everything taken from the request
// must be set before that call.
void RegisterMemberForms() {
  // Extra entries are button names here: {"Btn_cz", "raised"} raises that button. Names that match
  // no button, and other values, are passed over.
  RegisterForm("TForm_hygl_khda", [](const OpenRequest& r) {
    MemberFileForm f(r.owner);
    // The menu entries for top-ups and opening records show their buttons raised.
    for (auto it = r.extra.constBegin(); it != r.extra.constEnd(); ++it)
      if (it.value() == "raised")
        if (auto* b = f.findChild<QPushButton*>(it.key())) b->setFlat(false);
    f.ShowModal();
  });
  RegisterForm("TForm_hygl_khda_phsc", [](const OpenRequest& r) {
    BatchDeleteForm f("CustomerMember", "Form_hygl_khda_phsc", "Form_hygl_khda", r.owner);
    f.ShowModal();
  });
  // EditId is left alone, so Prepare() sets up a new entry. The caller tag must be handed over, as
  // Save() uses it to choose which window to refresh or whether to show a message.
  RegisterForm("TForm_hygl_khda_add", [](const OpenRequest& r) {
    MemberEntryForm f(r.owner);
    f.CallerTag = r.callerTag;
    f.Prepare();
    f.ShowModal();
  });
  // Builds one opener for two windows; w is copied into the lambda because that outlives this
  // call. The member's card details are taken over for the MemberFile kind alone, and the Counter
  // kind ignores whatever the request holds.
  auto topUp = [](TopUpWindow w) {
    return [w](const OpenRequest& r) {
      TopUpForm f(w, r.owner);
      if (w == TopUpWindow::MemberFile) {
        f.MemberCode = r.extra.value("MemberCode");
        f.L_cardcode->setText(r.extra.value("L_cardcode"));
        f.L_khmc->setText(r.extra.value("L_khmc"));
      }
      f.ShowModal();
    };
  };
  RegisterForm("TForm_khgl_khda_cz", topUp(TopUpWindow::MemberFile));
  RegisterForm("TForm_khgl_khda_cz_lr", topUp(TopUpWindow::Counter));
  RegisterForm("TForm_hygl_khda_detail", [](const OpenRequest& r) {
    MemberDetailForm f(r.owner);
    // A missing or non-numeric MemberId becomes 0. Prepare() runs after all three values are set,
    // so it can rely on them.
    f.MemberId = r.extra.value("MemberId").toLongLong();
    f.CallerTag = r.callerTag;
    f.MemberCode = r.extra.value("MemberCode");
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_hygl_khda_xfmx", [](const OpenRequest& r) {
    ConsumptionForm f(r.owner);
    f.K_kbh->setText(r.extra.value("K_kbh"));
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_khgl_khda_book", [](const OpenRequest& r) {
    MemberBookForm f(r.owner);
    f.MemberCode = r.extra.value("MemberCode");
    f.L_cardcode->setText(r.extra.value("L_cardcode"));
    f.L_khmc->setText(r.extra.value("L_khmc"));
    // A page of 0 or less opens the first tab, while 2 opens the third. The tab is chosen before
    // Prepare() is called.
    f.PageControl1->setCurrentIndex(r.page > 0 ? r.page : 0);
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_khgl_khda_jf", [](const OpenRequest& r) {
    PointsExchangeForm f(r.owner);
    f.ShowModal();
  });
  // Serves top-ups and points exchanges with the same window, told apart by the copied kind. A
  // request without K_kbh starts with an empty card box.
  auto history = [](HistoryKind kind) {
    return [kind](const OpenRequest& r) {
      MoneyHistoryForm f(kind, r.owner);
      f.CallerTag = r.callerTag;
      f.K_kbh->setText(r.extra.value("K_kbh"));
      // The exact mode is switched on by "1" and not switched off by anything else, so without
      // that value the window keeps its own default.
      if (r.extra.value("R_jq") == "1") f.R_jq->setChecked(true);
      f.Prepare();
      f.ShowModal();
    };
  };
  RegisterForm("TForm_khgl_khda_cz_lscx", history(HistoryKind::TopUps));
  RegisterForm("TForm_khgl_khda_jf_lscx", history(HistoryKind::PointsExchanges));
  RegisterForm("TForm_khgl_khda_search", [](const OpenRequest& r) {
    MemberPicker f(r.owner);
    f.CallerTag = r.callerTag;
    f.ShowModal();
  });
}

}  // namespace dealer::khgl
