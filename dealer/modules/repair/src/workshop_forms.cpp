// The accessory check-list, the dispatch form and its pickers, the slip print forms and
// the settlement-slip remark lines.
#include "dealer/repair/workshop_forms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/repair/base_data.h"
#include "dealer/repair/order_form.h"
#include "dealer/session.h"
#include "grid_columns.h"
#include "vcl/dialect.h"

#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::repair {

namespace {

// The station's local time as text; with the year first and fixed widths it sorts in time order.
QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }

// The row limit is written differently by each database engine, so the dialect of the open
// connection adds it.
QString Limit1(const QString& sql) { return vcl::Dialect(Data().Conn.engine()).Limit(sql, 1); }

// The slip number the open order works with, drawn when it has none.
QString DispatchSlip() {
  // An open order keeps the number, so later dispatches from the same window share one slip. With
  // no order window there is nowhere to keep it and each call draws a new number. That is why the
  // callers test that the line exists before they come here.
  TForm_wx_wxd* order = OpenRepairOrderForm();
  QString slip = order ? order->pg_code() : QString();
  if (slip.isEmpty()) {
    slip = NewBillCode(Data().Conn, "RepairItemList_Take", Params().PrefixPG.isEmpty() ? "PG" : Params().PrefixPG);
    if (order) order->SetPgCode(slip);
  }
  return slip;
}

// Refreshes the labour list of the open order window and does nothing if none is open. Only a
// completed dispatch also brings the first page to the front.
void OrderLabourChanged(bool toFirstPage) {
  if (TForm_wx_wxd* order = OpenRepairOrderForm()) {
    if (toFirstPage) order->RzPageControl_wxxm->setCurrentIndex(0);
    order->wxxm_fresh();
  }
}

}  // namespace

// ---------------------------------------------------------------- accessory check-list

TForm_wx_wxd_scfj::TForm_wx_wxd_scfj(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_wx_wxd_scfj");
  setWindowTitle("随车附件");
  auto* root = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  QStringList labels = AccessoryLabels();
  labels[31] = "左右商标";  // as this form has always captioned it
  // Box E[i] belongs to column E_(i+1), a mapping that loading and saving rely on. Four label and
  // box pairs fit in a row: i = 5 goes to row 1, label in column 2 and box in column 3.
  for (int i = 0; i < 34; ++i) {
    E[i] = new QLineEdit(this);
    E[i]->setObjectName(QString("E_%1").arg(i + 1));
    // Typing is blocked because KeyPreview enters the marks, which limits a box to the three signs
    // or nothing.
    E[i]->setReadOnly(true);
    E[i]->setMaximumWidth(40);
    E[i]->setAlignment(Qt::AlignCenter);
    g->addWidget(new QLabel(labels[i], this), i / 4, (i % 4) * 2);
    g->addWidget(E[i], i / 4, (i % 4) * 2 + 1);
  }
  root->addLayout(g);
  root->addWidget(new QLabel("[←]－有√  [↓]－无×  [→]－损○  [Del]－清空  [↑]－上移  [Enter]－下移", this));
  auto* bar = new QHBoxLayout;
  BitBtn1 = AddBarButton(bar, "BitBtn1", "保存[F1]");
  BitBtn2 = AddBarButton(bar, "BitBtn2", "全清[F2]", Qt::Key_F2);
  BitBtn3 = AddBarButton(bar, "BitBtn3", "退出[Esc]");
  root->addLayout(bar);
  SetMainAction(BitBtn1);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm_wx_wxd_scfj::Save);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm_wx_wxd_scfj::ClearAll);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// BillCode must be set before this call. The first row by id is loaded and its id remembered for
// Save; without a row the boxes stay blank and rowId_ stays empty.
void TForm_wx_wxd_scfj::FormShow() {
  vcl::Query q(Data().Conn);
  q.SetSQL(Limit1("select * from RepairAccesory where car_code = :c order by id")).Bind("c", BillCode).Open();
  // Reset before the query result is looked at, so a second showing for an order without a row
  // does not keep the id of the earlier one.
  rowId_.reset();
  for (QLineEdit* e : E) e->clear();
  if (q.IsEmpty()) return;
  rowId_ = q.FieldByName("id").AsLargeInt();
  for (int i = 0; i < 34; ++i) E[i]->setText(q.FieldByName(QString("E_%1").arg(i + 1)).AsString());
  E[0]->setFocus();
}

void TForm_wx_wxd_scfj::ClearAll() {
  for (QLineEdit* e : E) e->clear();
}

// Writes the marks and then closes the dialog either way: accepted when saved, rejected when the
// order is closed for change. The order window reloads its check-list in both cases, but changes
// page just after a successful save.
void TForm_wx_wxd_scfj::Save() {
  TForm_wx_wxd* order = OpenRepairOrderForm();
  QString mark;
  // The order window supplies the mark for the row loaded in FormShow. It has to be fetched before
  // saving, since it is stored together with the marks.
  if (order) mark = order->car_edit_fresh("RepairAccesory", rowId_);
  QStringList marks;
  // The list follows the box order, so entry 0 is E_1 and entry 33 is E_34.
  for (QLineEdit* e : E) marks << e->text();
  // Without the order's window nothing says the order is open for change.
  const bool saved = SaveAccessoryMarks(Data().Conn, BillCode, marks, mark, Login().CurUserName,
                                        order && order->OpenForChange());
  if (!saved) vcl::ShowInfo(kOrderClosedForChange, this);
  if (order) {
    if (saved) order->RzPageControl_wxxm->setCurrentIndex(1);
    order->wxscfj_fresh();
  }
  if (saved) accept();
  else reject();
}

bool TForm_wx_wxd_scfj::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  // A receiver that is none of the boxes gives the end position, 34, and the key goes to the base
  // class.
  const int index = std::find(std::begin(E), std::end(E), receiver) - std::begin(E);
  if (index >= 34) return vcl::Form::KeyPreview(receiver, event);
  QLineEdit* box = E[index];
  // On a keypad with Num Lock off, 1, 2 and 3 send End, Down and PageDown, so the three marks lie
  // side by side there. Returning true consumes the key, which keeps the arrows from moving the
  // focus.
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_End: box->setText("√"); return true;
    case Qt::Key_Down: box->setText("×"); return true;
    case Qt::Key_Right:
    case Qt::Key_PageDown: box->setText("○"); return true;
    case Qt::Key_Delete: box->clear(); return true;
    case Qt::Key_Up:
      // On the first box the key is swallowed and the focus stays where it is.
      if (index > 0) E[index - 1]->setFocus();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on the last box, index 33, leads to the save button, so the whole list can be worked
      // through with one hand.
      if (index < 33) E[index + 1]->setFocus();
      else BitBtn1->setFocus();
      return true;
    default: break;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// ---------------------------------------------------------------- dispatch

TForm_wx_wxpg_add::TForm_wx_wxpg_add(QWidget* parent)
    : vcl::Form(parent), Query_wxxm(Data().Conn), Query_wxpg(Data().Conn) {
  setObjectName("Form_wx_wxpg_add");
  setWindowTitle("添加[维修派工]");
  auto* root = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto combo = [this](const char* name) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    // Editable, so that FormShow can blank the text and Search can take a department or team typed
    // in part.
    c->setEditable(true);
    return c;
  };
  filters->addWidget(new QLabel("人员编码[&X]", this));
  filters->addWidget(rybm = edit("rybm"));
  filters->addWidget(new QLabel("人员姓名[&C]", this));
  filters->addWidget(ryxm = edit("ryxm"));
  filters->addWidget(new QLabel("部门", this));
  filters->addWidget(bm = combo("bm"));
  filters->addWidget(new QLabel("班组", this));
  filters->addWidget(rybz = combo("rybz"));
  filters->addWidget(new QLabel("派工日期:", this));
  pgrq = new QDateEdit(this);
  pgrq->setObjectName("pgrq");
  pgrq->setDisplayFormat("yyyy-MM-dd");
  filters->addWidget(pgrq);
  root->addLayout(filters);
  auto* grids = new QHBoxLayout;
  QVector<vcl::GridColumn> lines = {Col("wxxmbm", "项目编号"),        Col("wxxmmc", "项目名称", 120),
                                    Col("zxr", "主修人"),             Col("wxbz", "维修班组"),
                                    Col("bzgs", "标准工时", 60),      Col("bzgs_dj", "工时单价", 70),
                                    Col("bzgs_zje", "工时总额", 80),  Col("splb", "索赔类别"),
                                    Col("edit_bs", "", 24)};
  // By position: 5 is the hourly price and 6 the labour total. A column inserted before them
  // shifts the numbers, as it does for staff[6], the commission rate, below.
  lines[5].displayFormat = lines[6].displayFormat = "0.00";
  DBGridEh_wxxm = vcl::NewDataGrid(this, "DBGridEh_wxxm", &Query_wxxm, lines);
  // The style reads the value by row number and leaves the query's cursor alone; moving the cursor
  // while painting would disturb the current line. Lines with car_kdd = 1 are drawn in red.
  DBGridEh_wxxm->SetRowStyle([this](int row) {
    vcl::RowStyle s;
    // The grid may ask for a row that a refresh has just removed, so the number is checked against
    // the current record count.
    if (row >= 0 && row < Query_wxxm.RecordCount() &&
        Query_wxxm.Value(row, Query_wxxm.FieldIndex("car_kdd")).toString() == "1")
      s.foreground = Qt::red;
    return s;
  });
  QVector<vcl::GridColumn> staff = {Col("rybm", "人员编码"), Col("ryxm", "人员姓名"), Col("lb", "类别"),
                                    Col("bm", "部门"),       Col("cj", "车间"),       Col("rybz", "班组"),
                                    Col("tcbl", "提成比例", 60), Col("bz", "备注")};
  staff[6].displayFormat = "0.00";
  DBGridEh_wxpg = vcl::NewDataGrid(this, "DBGridEh_wxpg", &Query_wxpg, staff);
  grids->addWidget(DBGridEh_wxxm, 1);
  grids->addWidget(DBGridEh_wxpg, 1);
  root->addLayout(grids, 1);
  root->addWidget(new QLabel("请先选择左框的项目,然后右框查询进行派工    派多人或派多班组,选择左框的项目直接进行派工", this));
  auto* bar = new QHBoxLayout;
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  Btn_pg = AddBarButton(bar, "Btn_pg", "派工[F2]", Qt::Key_F2);
  Btn_qbpg = AddBarButton(bar, "Btn_qbpg", "全部派工[F3]", Qt::Key_F3);
  Btn_qx = AddBarButton(bar, "Btn_qx", "取消[F4]", Qt::Key_F4);
  Btn_tp = AddBarButton(bar, "Btn_tp", "退派[F5]", Qt::Key_F5);
  Btn_qbtp = AddBarButton(bar, "Btn_qbtp", "全部退派[F6]", Qt::Key_F6);
  Btn_pdr = AddBarButton(bar, "Btn_pdr", "派多人[F7]", Qt::Key_F7);
  Btn_pdbz = AddBarButton(bar, "Btn_pdbz", "派多班组[F8]", Qt::Key_F8);
  root->addLayout(bar);
  resize(1100, 560);
  SetMainAction(Btn_cx);
  Keys().AddGrid(DBGridEh_wxxm);
  Keys().AddGrid(DBGridEh_wxpg);
  connect(Btn_cx, &QPushButton::clicked, this, &TForm_wx_wxpg_add::Search);
  connect(Btn_pg, &QPushButton::clicked, this, &TForm_wx_wxpg_add::Dispatch);
  connect(Btn_qbpg, &QPushButton::clicked, this, &TForm_wx_wxpg_add::DispatchAll);
  connect(Btn_tp, &QPushButton::clicked, this, &TForm_wx_wxpg_add::Undo);
  connect(Btn_qbtp, &QPushButton::clicked, this, &TForm_wx_wxpg_add::UndoAll);
  connect(Btn_pdr, &QPushButton::clicked, this, &TForm_wx_wxpg_add::SeveralWorkers);
  connect(Btn_pdbz, &QPushButton::clicked, this, &TForm_wx_wxpg_add::SeveralTeams);
  // Empties the filters without searching again; the staff list keeps the result of the last
  // search.
  connect(Btn_qx, &QPushButton::clicked, this, [this] {
    rybm->clear();
    ryxm->clear();
    bm->setEditText({});
    rybz->setEditText({});
    rybm->setFocus();
  });
  // A double click in the staff list dispatches the current labour line to that person, just as F2
  // does.
  connect(DBGridEh_wxpg, &QAbstractItemView::doubleClicked, this, &TForm_wx_wxpg_add::Dispatch);
  for (QLineEdit* e : {rybm, ryxm})
    connect(e, &QLineEdit::textChanged, this, [this](const QString& t) {
      // An emptied box starts no search, which is what lets the cancel button clear the fields
      // quietly. Department and team do not search on their own either; they take effect with the
      // next search.
      if (!t.isEmpty()) Search();
    });
}

void TForm_wx_wxpg_add::FormShow() {
  pgrq->setDate(QDate::currentDate());
  FillRepairDictCombo(bm, "部门名称", "0");
  FillRepairDictCombo(rybz, "班组名称", "0");
  // Filling a combo box selects its first entry, and Search would then filter by that department
  // or team. Both texts are blanked after the filling for this reason.
  bm->setEditText({});
  rybz->setEditText({});
  wxxm_fresh();
  rybm->setFocus();
}

// The first call sets the statement and binds BillCode; later calls open the same query again, so
// BillCode must be set before FormShow and not changed afterwards.
void TForm_wx_wxpg_add::wxxm_fresh() {
  if (Query_wxxm.Active()) {
    const int row = DBGridEh_wxxm->CurrentSourceRow();
    Query_wxxm.Open();
    // Keeps the position across the reload: with row 5 current and four lines left, the cursor
    // goes to row 3, and a missing row (-1) becomes row 0.
    if (!Query_wxxm.IsEmpty()) DBGridEh_wxxm->SetCurrentSourceRow(std::clamp(row, 0, Query_wxxm.RecordCount() - 1));
    return;
  }
  Query_wxxm
      .SetSQL("select id, car_code, wxxmbm, wxxmmc, bzgs, bzgs_dj, bzgs_zje, nbgs, nbgs_dj, nbgs_zje, zxr, wxbz, splb, "
              "edit_bs, car_kdd from RepairItemList where car_code = :c order by id asc")
      .Bind("c", BillCode)
      .Open();
}

// Filters the staff by whichever fields are filled, joined with and; with all four empty the whole
// staff is listed, newest entry first.
void TForm_wx_wxpg_add::Search() {
  QStringList terms;
  vcl::Params p;
  // Adds a condition together with its parameter, or neither. The key must equal the placeholder
  // in the condition. The text is matched from the start: 张 is bound as 张%, and wildcards typed by
  // the user are escaped so that they count as plain characters.
  auto starts = [&](const QString& cond, const char* key, const QString& text) {
    if (text.isEmpty()) return;
    terms << cond;
    p.Set(key, LikeEscape(text) + "%");
  };
  starts("rybm like :bm escape '\\'", "bm", rybm->text());
  // One parameter serves both comparisons, so a name can be found by its characters or by its
  // stored initials.
  starts("(ryxm like :xm escape '\\' or ryxm_jm like :xm escape '\\')", "xm", ryxm->text());
  starts("bm like :dept escape '\\'", "dept", bm->currentText());
  starts("rybz like :team escape '\\'", "team", rybz->currentText());
  Query_wxpg.SetSQL("select * from RepairMember" + (terms.isEmpty() ? QString() : " where " + terms.join(" and ")) +
                    " order by id desc");
  Query_wxpg.Bind(p);
  Query_wxpg.Open();
}

// The id of the labour line the cursor stands on, or 0 when there is none. The callers treat 0 as
// nothing to do, so no line may have the id 0.
qlonglong TForm_wx_wxpg_add::CurrentLine() const {
  if (!Query_wxxm.Active() || Query_wxxm.IsEmpty()) return 0;
  return Query_wxxm.Value(std::max(0, DBGridEh_wxxm->CurrentSourceRow()), Query_wxxm.FieldIndex("id")).toLongLong();
}

// Not a plain getter: DispatchSlip may draw a new slip number and write it to the order window.
// Call it just when the dispatch is about to happen.
DispatchStamp TForm_wx_wxpg_add::Stamp() {
  return {DispatchSlip(), pgrq->date().toString("yyyy-MM-dd"), Login().CurUserName, Now()};
}

// Common end of a successful dispatch: this list and the order window reload, and the focus
// returns to the labour lines for the next one.
void TForm_wx_wxpg_add::AfterDispatch() {
  wxxm_fresh();
  OrderLabourChanged(true);
  DBGridEh_wxxm->setFocus();
}

// Reached when the database no longer has the line or the order's lines although the grid still
// shows them. It tells the user what was not done, with step completing the sentence, and reloads
// both windows so the stale rows disappear.
void TForm_wx_wxpg_add::Gone(bool wholeOrder, const char* step) {
  vcl::ShowInfo(QString(wholeOrder ? "该维修单的维修项目" : "该维修项目") + "已在其他工作站删除，本次未" + step + "！",
                this);
  wxxm_fresh();
  OrderLabourChanged(false);
  DBGridEh_wxxm->setFocus();
}

// Gives the current labour line to the current person in the staff list. It does nothing until a
// search has listed someone.
void TForm_wx_wxpg_add::Dispatch() {
  const qlonglong line = CurrentLine();
  if (!line || !Query_wxpg.Active() || Query_wxpg.IsEmpty()) return;
  // Asked before a slip number is drawn for it; asked again under the line's lock.
  if (!LabourLineOnFile(Data().Conn, line)) return Gone(false, "派工");
  Query_wxpg.MoveTo(std::max(0, DBGridEh_wxpg->CurrentSourceRow()));
  // Name, team and commission rate are copied from the staff row into the dispatch as they stand
  // now.
  const Worker w{Query_wxpg.FieldByName("ryxm").AsString(), Query_wxpg.FieldByName("rybz").AsString(),
                 Decimal::FromField(Query_wxpg.FieldByName("tcbl"))};
  if (!DispatchLine(Data().Conn, line, w, Stamp())) return Gone(false, "派工");
  AfterDispatch();
}

void TForm_wx_wxpg_add::DispatchAll() {
  // CurrentLine serves here as a test that the list holds any line; the dispatch itself goes by
  // BillCode and covers the whole order.
  if (!CurrentLine() || !Query_wxpg.Active() || Query_wxpg.IsEmpty()) return;
  // Asked of the database, not of the grid, because the lines may have been deleted at another
  // station since the list was loaded. A refusal at this point uses up no slip number.
  if (!OrderHasLabourLines(Data().Conn, BillCode)) return Gone(true, "派工");
  Query_wxpg.MoveTo(std::max(0, DBGridEh_wxpg->CurrentSourceRow()));
  const Worker w{Query_wxpg.FieldByName("ryxm").AsString(), Query_wxpg.FieldByName("rybz").AsString(),
                 Decimal::FromField(Query_wxpg.FieldByName("tcbl"))};
  // The namespace has to be written out, since the member function of the same name hides the free
  // one.
  if (!repair::DispatchAll(Data().Conn, BillCode, w, Stamp())) return Gone(true, "派工");
  AfterDispatch();
}

// Needs neither a person nor a stamp, so no slip number is drawn. The order window reloads but
// stays on its current page.
void TForm_wx_wxpg_add::Undo() {
  if (!CurrentLine()) return;
  if (!UndoDispatch(Data().Conn, CurrentLine())) return Gone(false, "退派");
  wxxm_fresh();
  OrderLabourChanged(false);
}

void TForm_wx_wxpg_add::UndoAll() {
  if (!CurrentLine()) return;
  // Works on the whole order by BillCode, whichever line the cursor is on.
  if (!UndoDispatchAll(Data().Conn, BillCode)) return Gone(true, "退派");
  wxxm_fresh();
  OrderLabourChanged(false);
}

namespace {
// When set, this takes the place of ShowModal for both pickers. It has to leave chosen true for
// the selection to count, since the caller tests that and not a dialog result.
std::function<void(TForm_wx_wxpg_select&)> g_selectRunner;
}  // namespace

// Passing an empty function brings back the modal dialog.
void SetDispatchPickerRunner(std::function<void(TForm_wx_wxpg_select&)> runner) { g_selectRunner = std::move(runner); }

void TForm_wx_wxpg_add::SeveralWorkers() {
  // Remembered before the picker opens; the steps after it work on this id even if the cursor has
  // moved.
  const qlonglong line = CurrentLine();
  if (!line) return;
  TForm_wx_wxpg_select f(TForm_wx_wxpg_select::Kind::Workers, this);
  f.LineId = line;
  f.BillCode = BillCode;
  // The amount is read from the current line's nbgs_zje before the picker opens and is handed on
  // unchanged to DispatchWorkers.
  f.CommissionBase = Decimal::FromVariant(
      Query_wxxm.Value(std::max(0, DBGridEh_wxxm->CurrentSourceRow()), Query_wxxm.FieldIndex("nbgs_zje")));
  f.FormShow();
  if (g_selectRunner) g_selectRunner(f);
  else f.ShowModal();
  if (!f.chosen) return;
  // The order of the two tests matters: if the line is gone, the right-hand side is not evaluated,
  // so Stamp draws no slip number. DispatchWorkers can still refuse, and both cases end in the
  // same message.
  if (!LabourLineOnFile(Data().Conn, line) ||
      !DispatchWorkers(Data().Conn, line, BillCode, f.Checked(), f.CommissionBase, Stamp()))
    return Gone(false, "派工");
  AfterDispatch();
}

// The same course as SeveralWorkers, but teams have no commission base, so the ticked names and
// the stamp are all that is passed on.
void TForm_wx_wxpg_add::SeveralTeams() {
  const qlonglong line = CurrentLine();
  if (!line) return;
  TForm_wx_wxpg_select f(TForm_wx_wxpg_select::Kind::Teams, this);
  f.LineId = line;
  f.FormShow();
  if (g_selectRunner) g_selectRunner(f);
  else f.ShowModal();
  if (!f.chosen) return;
  // Short-circuited as for workers: no slip number is drawn for a line that no longer exists.
  if (!LabourLineOnFile(Data().Conn, line) || !DispatchTeams(Data().Conn, line, f.Checked(), Stamp()))
    return Gone(false, "派工");
  AfterDispatch();
}

bool TForm_wx_wxpg_add::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  // Enter in the staff list dispatches, so a person can be found and assigned without the mouse.
  if (event->key() == Qt::Key_Return && receiver == DBGridEh_wxpg) {
    Dispatch();
    return true;
  }
  // Down leads from the code or name box into the staff list that the typing has just filled.
  if (event->key() == Qt::Key_Down && (receiver == rybm || receiver == ryxm)) {
    DBGridEh_wxpg->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// ---------------------------------------------------------------- pickers

TForm_wx_wxpg_select::TForm_wx_wxpg_select(Kind kind, QWidget* parent) : vcl::Form(parent), kind_(kind) {
  // One class serves both pickers; kind decides the object names, the captions and, in Search, the
  // table. The object names differ so that the two can be told apart by name.
  const bool workers = kind == Kind::Workers;
  setObjectName(workers ? "Form_wx_wxpg_select_zxr" : "Form_wx_wxpg_select_bz");
  setWindowTitle(workers ? "选择主修人" : "选择维修班组");
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(workers ? "主修人：" : "维修班组：", this));
  search = new QLineEdit(this);
  search->setObjectName(workers ? "ryxm" : "wxbz");
  top->addWidget(search);
  R_jq = new QRadioButton("精", this);
  R_jq->setToolTip("精确查询");
  R_mh = new QRadioButton("模", this);
  R_mh->setToolTip("模糊查询");
  R_mh->setChecked(true);
  top->addWidget(R_jq);
  top->addWidget(R_mh);
  root->addLayout(top);
  mobname = new QListWidget(this);
  mobname->setObjectName("mobname");
  root->addWidget(mobname, 1);
  // The hint depends on a count over the table each kind reads, so an empty list is explained by
  // where such entries are kept.
  if (workers)
    AddWhereKeptHint(this, root, Data().Conn, "select count(*) from RepairMember",
                     "还没有维修人员：请在【基础资料 › 7.维修信息 › 人员资料】中添加。");
  else
    AddWhereKeptHint(this, root, Data().Conn, "select count(*) from DataDictionaryRepair where lb = '班组名称'",
                     "还没有维修班组：请在【基础资料 › 7.维修信息 › 班组】中添加。");
  L_num = new QLabel(this);
  L_num->setObjectName("L_num");
  root->addWidget(L_num);
  auto* bar = new QHBoxLayout;
  Btn_search = AddBarButton(bar, "Btn_search", "查询(Ins)");
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空(F4)");
  Btn_all = AddBarButton(bar, "Btn_all", "全选");
  Btn_select = AddBarButton(bar, "Btn_select", "选择");
  root->addLayout(bar);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_wx_wxpg_select::Search);
  // Empties the box but leaves the list as it is until the next search.
  connect(Btn_qk, &QPushButton::clicked, search, &QLineEdit::clear);
  connect(Btn_all, &QPushButton::clicked, this, &TForm_wx_wxpg_select::ToggleAll);
  connect(Btn_select, &QPushButton::clicked, this, [this] {
    // The callers look at this flag after the dialog has closed. Leaving by another way does not
    // set it, so the ticks are then ignored.
    chosen = true;
    accept();
  });
}

// The search box is still empty at this point, so the first showing lists all entries.
void TForm_wx_wxpg_select::FormShow() { Search(); }

// Rebuilds the list from the database with all boxes unticked, so ticks made before a search are
// lost.
void TForm_wx_wxpg_select::Search() {
  const bool workers = kind_ == Kind::Workers;
  const QString text = search->text();
  QString sql = workers ? "select ryxm from RepairMember" : "select mc from DataDictionaryRepair where lb = '班组名称'";
  vcl::Params p;
  if (!text.isEmpty()) {
    // The team query already has a where clause for its dictionary type, the staff query has none;
    // hence the different joining word.
    const QString glue = workers ? " where " : " and ";
    if (R_jq->isChecked()) {
      sql += glue + (workers ? "ryxm = :t" : "mc = :t");
      p.Set("t", text);
    } else {
      // The fuzzy mode matches from the start of the text: 李 is bound as 李%. For staff it also
      // tries the stored initials, while the exact mode compares the name alone.
      sql += glue + (workers ? "(ryxm like :t escape '\\' or ryxm_jm like :t escape '\\')" : "mc like :t escape '\\'");
      p.Set("t", LikeEscape(text) + "%");
    }
  }
  vcl::Query q(Data().Conn);
  q.SetSQL(sql + " order by id").Bind(p).Open();
  mobname->clear();
  for (q.First(); !q.Eof(); q.Next()) {
    auto* item = new QListWidgetItem(q.Fields(0).AsString(), mobname);
    // Without this flag the entry would show its state but could not be ticked by the user.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // When an unfiltered search finds nothing the label is left alone, as the hint above covers that
  // case; a filtered search without a match shows [0]个.
  if (mobname->count() > 0 || !text.isEmpty()) L_num->setText(QString("[%1]个").arg(mobname->count()));
}

void TForm_wx_wxpg_select::ToggleAll() {
  // The button's caption is the state: it names what the next click does, and there is no separate
  // flag. Changing the text here means changing it at creation too.
  const bool check = Btn_all->text() == "全选";
  for (int i = 0; i < mobname->count(); ++i) mobname->item(i)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
  Btn_all->setText(check ? "全清" : "全选");
}

// Returns the names, not ids, in the order of the list.
QStringList TForm_wx_wxpg_select::Checked() const {
  QStringList names;
  for (int i = 0; i < mobname->count(); ++i)
    if (mobname->item(i)->checkState() == Qt::Checked) names << mobname->item(i)->text();
  return names;
}

// ---------------------------------------------------------------- slips

TForm_wx_wxd_slip::TForm_wx_wxd_slip(Kind kind, QWidget* parent)
    : vcl::Form(parent), Query_list(Data().Conn), kind_(kind) {
  // The third kind, the return slip, is what remains when both flags are false.
  const bool dispatch = kind == Kind::Dispatch, issue = kind == Kind::Issue;
  setObjectName(dispatch ? "Form_wx_wxd_pgfcdy" : issue ? "Form_wx_wxd_llfcdy" : "Form_wx_wxd_tlfcdy");
  setWindowTitle(dispatch ? "派工单打印" : issue ? "领料单打印" : "退料单打印");
  auto* root = new QVBoxLayout(this);
  if (!dispatch)
    root->addWidget(new QLabel(issue ? "(注：录入领料后，请点击暂存才能打印领料单)" : "(注：录入退料后，请点击暂存才能打印退料单)",
                               this));
  QVector<vcl::GridColumn> cols;
  if (dispatch) {
    cols = {Col("pg_code", "派工批次号"), Col("car_kddN", "虚", 24), Col("car_date", "派工日期"),
            Col("car_code", "维修单号"),  Col("wxxmbm", "项目编码"),  Col("wxxmmc", "项目名称", 120),
            Col("zxr", "主修人"),         Col("bzgs", "标准工时", 60), Col("bzgs_dj", "工时单价", 70),
            Col("bzgs_zje", "标准工时总额", 90), Col("wxbz", "维修班组"), Col("splb", "索赔类别"),
            Col("edit_bs", "修改", 30)};
    // These positions refer to the dispatch columns: 7 is the standard hours, 8 the price and 9
    // the total. The price gets a format but no sum, as adding up prices says nothing.
    cols[0].footerKind = vcl::FooterKind::Count;
    cols[7].footerKind = cols[9].footerKind = vcl::FooterKind::Sum;
    cols[8].displayFormat = cols[9].displayFormat = "0.00";
  } else {
    cols = {Col("ll_code", issue ? "领料批次号" : "退料批次号"), Col("car_kdd", "虚开", 30), Col("pjbm", "配件编码"),
            Col("pjmc", "配件名称", 120), Col("cx", "车型"), Col("cd", "产地"), Col("dw", "单位", 40),
            Col("xssl", "数量", 60), Col("xsdj", "销售单价", 70), Col("xsje", "销售金额", 80),
            Col("kddj", "开单单价", 70), Col("kdje", "开单金额", 80), Col("lly", issue ? "领料人" : "退料人"),
            Col("car_date", issue ? "领料日期" : "退料日期"), Col("ck", "仓库"), Col("hw", "货位"),
            Col("ycbm", "原厂编码"), Col("hhm", "互换码"), Col("pjfl", "配件分类"), Col("tycx", "通用车型")};
    cols[2].footerKind = vcl::FooterKind::Count;
    // Positions in the parts columns: quantity, sales amount and billed amount are summed; 8 to 11
    // are the two prices and their amounts.
    for (int i : {7, 9, 11}) cols[i].footerKind = vcl::FooterKind::Sum;
    for (int i : {8, 9, 10, 11}) cols[i].displayFormat = "0.00";
  }
  GridEh_pjmx = vcl::NewDataGrid(this, "GridEh_pjmx", &Query_list, cols);
  GridEh_pjmx->SetFooterVisible(true);
  root->addWidget(GridEh_pjmx, 1);
  auto* bar = new QHBoxLayout;
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", Qt::Key_F10);
  Btn_dy = AddBarButton(bar, "Btn_dy", "分次打印[F8]", Qt::Key_F8);
  Btn_dyqb = AddBarButton(bar, "Btn_dyqb", "打印全部[F9]", Qt::Key_F9);
  Btn_xmdy = AddBarButton(bar, "Btn_xmdy", "按项目打印[F7]", Qt::Key_F7);
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", Qt::Key_F12);
  // Printing a single line exists for dispatch slips alone; Print refuses it for the other kinds
  // as well, since the shortcut ends up there.
  Btn_xmdy->setVisible(dispatch);
  root->addLayout(bar);
  resize(1000, 520);
  connect(Btn_dc, &QPushButton::clicked, this, [this] { forms::ExportList(GridEh_pjmx, this); });
  connect(Btn_dy, &QPushButton::clicked, this, [this] { Print(Batch::One); });
  connect(Btn_dyqb, &QPushButton::clicked, this, [this] { Print(Batch::All); });
  connect(Btn_xmdy, &QPushButton::clicked, this, [this] { Print(Batch::Line); });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    // objectName returns a copy, so the replacement does not rename the form. Form_wx_wxd_pgfcdy
    // becomes TForm_wx_wxd_pgfcdy$GridEh_pjmx, which gives each kind of slip a tag of its own.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = objectName().replace("Form_", "TForm_") + "$GridEh_pjmx",
              .owner = this});
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
}

void TForm_wx_wxd_slip::FormShow() {
  if (kind_ == Kind::Dispatch) {
    // The computed column turns car_kdd into a tick for display, while the raw value stays
    // available through RepairItemList.*.
    Query_list.SetSQL("select case when car_kdd = '1' then '√' else '' end as car_kddN, RepairItemList.* from "
                      "RepairItemList where car_code = :c order by id asc");
  } else {
    // Issues and returns share one table and are told apart by the letters inside ll_code. The
    // prefix is one of two constants, so joining it into the statement brings in no user text.
    const QString prefix = kind_ == Kind::Issue ? "LL" : "TL";
    Query_list.SetSQL("select * from RepairSalesList where car_code = :c and car_bs <> '0' and ll_code like '%" +
                      prefix + "%' order by id desc");
  }
  Query_list.Bind("c", BillCode).Open();
}

// Returns -1 when there is nothing to print from or the batch does not suit the kind, otherwise
// the number of lines selected. That number can be 0, for instance when the chosen batch holds
// nothing but lines marked car_kdd = 1.
int TForm_wx_wxd_slip::Print(Batch batch) {
  if (!Query_list.Active() || Query_list.IsEmpty()) return -1;
  if (batch == Batch::Line && kind_ != Kind::Dispatch) return -1;
  // The current row decides which batch or line is printed; without a current row it is the first
  // one.
  Query_list.MoveTo(std::max(0, GridEh_pjmx->CurrentSourceRow()));
  const QString code = Query_list.FieldByName("car_code").AsString();
  vcl::Query head(Data().Conn), lines(Data().Conn);
  head.SetSQL(Limit1("select * from Repair where car_code = :c order by id")).Bind("c", code).Open();
  QString sql;
  vcl::Params p{{"c", code}};
  if (kind_ == Kind::Dispatch) {
    sql = "select case when car_kdd = '1' then '√' else '' end as car_kddN, RepairItemList.* from RepairItemList "
          "where car_code = :c";
    // One takes the lines sharing the current row's slip number and All takes the whole order,
    // both without lines marked car_kdd = 1. Line goes by id and has no such condition, so a
    // marked line can be printed on its own.
    if (batch == Batch::One) {
      sql += " and pg_code = :k and car_kdd = '0'";
      p.Set("k", Query_list.FieldByName("pg_code").AsString());
    } else if (batch == Batch::All) {
      sql += " and car_kdd = '0'";
    } else {
      sql += " and id = :k";
      p.Set("k", Query_list.FieldByName("id").AsLargeInt());
    }
  } else {
    const QString prefix = kind_ == Kind::Issue ? "LL" : "TL";
    // Lines without a batch number are left out. For All this is the complete condition; One
    // narrows it to the current row's ll_code.
    sql = "select * from RepairSalesList where car_code = :c and ll_code <> '' and car_bs <> '0' and ll_code like '%" +
          prefix + "%'";
    if (batch == Batch::One) {
      sql += " and ll_code = :k";
      p.Set("k", Query_list.FieldByName("ll_code").AsString());
    }
  }
  // Oldest first on paper, although the issue and return lists on screen run newest first.
  lines.SetSQL(sql + " order by id asc").Bind(p).Open();
#ifdef DEALER_HAVE_REPORT
  // Without report support this part is compiled out, but the lines are still queried and counted,
  // so the return value is the same.
  report::Report rep;
  // The two data set names are how the template addresses the order head and its lines; they must
  // agree with the .fr3 files.
  rep.SetDataSet("FR_DataSet_main", head);
  rep.SetDataSet("FR_DataSet_xs", lines);
  // Company variables are resolved first. Of the rest, a name of exactly seven characters starting
  // with kvz_bz is looked up, in any letter case: kvz_bz3 reads column bz3 of the newest
  // CompanyInfo row. Other names leave value untouched.
  rep.OnGetValue = [](const QString& name, QVariant& value) {
    if (CompanyVariable(name, value)) return;
    const QString n = name.toLower();
    if (n.startsWith("kvz_bz") && n.size() == 7) {
      const QString col = "bz" + n.right(1);
      value = Data().Conn.Scalar(Limit1("select " + col + " from CompanyInfo order by id desc")).toString();
    }
  };
  // The layout follows the kind, and the report opens as a preview first.
  const char* tpl = kind_ == Kind::Dispatch ? "wx_pgd.fr3" : kind_ == Kind::Issue ? "wx_lld.fr3" : "wx_tld.fr3";
  ShowRepairReport(rep, tpl, PrintMode::Preview, this);
#endif
  return lines.RecordCount();
}

// ---------------------------------------------------------------- remarks

TForm_sjwh_jbxx_wx_bzxx::TForm_sjwh_jbxx_wx_bzxx(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_sjwh_jbxx_wx_bzxx");
  setWindowTitle("备注信息[添加]");
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel("维修结算单(开大单)备注信息：", this));
  auto* g = new QGridLayout;
  vcl::LabelledGrid rows(g, this);
  // Box bz[i] holds remark line i + 1, both on screen and in the xh column.
  for (int i = 0; i < 10; ++i) {
    bz[i] = new QLineEdit(this);
    bz[i]->setObjectName(QString("bz%1").arg(i + 1));
    rows.Add(QString::number(i + 1), bz[i]);
  }
  root->addLayout(g);
  auto* bar = new QHBoxLayout;
  Btn_bc = AddBarButton(bar, "Btn_bc", "保存[F1]");
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出[Esc]");
  root->addLayout(bar);
  SetMainAction(Btn_bc);
  connect(Btn_bc, &QPushButton::clicked, this, &TForm_sjwh_jbxx_wx_bzxx::Save);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_sjwh_jbxx_wx_bzxx::FormShow() {
  vcl::Query q(Data().Conn);
  q.SetSQL("select xh, bz from RepairPrintMemo order by id").Open();
  // Line numbers are stored as text. Anything that is not a number from 1 to 10 is skipped, which
  // also keeps the index inside the array: xh 3 fills bz[2]. If a number occurs twice, the row
  // with the higher id wins.
  for (q.First(); !q.Eof(); q.Next()) {
    bool ok = false;
    const int n = q.FieldByName("xh").AsString().toInt(&ok);
    if (ok && n >= 1 && n <= 10) bz[n - 1]->setText(q.FieldByName("bz").AsString());
  }
}

void TForm_sjwh_jbxx_wx_bzxx::Save() {
  vcl::Connection& c = Data().Conn;
  QStringList lines;
  // Empty lines are passed on too, because the position in the list is the line number.
  for (int i = 0; i < 10; ++i) lines << bz[i]->text();
  SaveSlipRemarks(c, lines);
  // Runs after the save, so that the parameters held in memory are read again with the new remarks
  // in place. The dialog stays open afterwards.
  RefreshParams(c, {QCoreApplication::applicationDirPath(), {}});
  vcl::ShowInfo("数据已保存！", this);
}

// ---------------------------------------------------------------- registration

void RegisterWorkshopForms() {
  // Each opener builds its form on the stack, so the form and its queries end with the dialog.
  // BillCode is set before FormShow because FormShow already queries by it.
  RegisterForm("TForm_wx_wxd_scfj", [](const OpenRequest& r) {
    TForm_wx_wxd_scfj f(r.owner);
    f.BillCode = r.billCode;
    f.FormShow();
    RunOrderDialog(f);
  });
  RegisterForm("TForm_wx_wxpg_add", [](const OpenRequest& r) {
    TForm_wx_wxpg_add f(r.owner);
    f.BillCode = r.billCode;
    f.FormShow();
    RunOrderDialog(f);
  });
  const std::pair<const char*, TForm_wx_wxd_slip::Kind> slips[] = {
      {"TForm_wx_wxd_pgfcdy", TForm_wx_wxd_slip::Kind::Dispatch},
      {"TForm_wx_wxd_llfcdy", TForm_wx_wxd_slip::Kind::Issue},
      {"TForm_wx_wxd_tlfcdy", TForm_wx_wxd_slip::Kind::Return}};
  for (const auto& [name, kind] : slips)
    RegisterForm(name, [kind](const OpenRequest& r) {
      TForm_wx_wxd_slip f(kind, r.owner);
      f.BillCode = r.billCode;
      // The slip forms also receive the caller's tag, which the other forms registered here do not
      // take.
      f.CallerTag = r.callerTag;
      f.FormShow();
      RunOrderDialog(f);
    });
  RegisterForm("TForm_sjwh_jbxx_wx_bzxx", [](const OpenRequest& r) {
    TForm_sjwh_jbxx_wx_bzxx f(r.owner);
    f.FormShow();
    // The remarks belong to no order, so there is no BillCode to pass and the dialog is shown
    // directly instead of through RunOrderDialog.
    f.ShowModal();
  });
}

}  // namespace dealer::repair
