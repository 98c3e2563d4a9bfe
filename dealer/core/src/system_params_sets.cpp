// The account-set page of the system parameter form.
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dealer/account_sets.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/session.h"
#include "dealer/system_params_form.h"

namespace dealer {

namespace {
// Grid columns: the three shown, then the hidden ones.
enum Col { kCode, kName, kCreated, kDatabase, kMark, kId, kCols };

void Info(QWidget* parent, const QString& text, vcl::MsgIcon icon = vcl::MsgIcon::Information) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, icon, parent, Params().MsgTitle);
}
// The text a cell was filled with, to tell an edit from what was read.
constexpr int kShownRole = Qt::UserRole;
}  // namespace

QTableWidgetItem* ShownCell(const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  item->setData(kShownRole, text);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}
bool CellEdited(const QTableWidgetItem* item) { return item->text() != item->data(kShownRole).toString(); }
void MarkCellStored(QTableWidgetItem* item) { item->setData(kShownRole, item->text()); }

void TForm_sjwh_xtcs::BuildAccountSetPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet4");
  auto* v = new QVBoxLayout(page);
  GridEh_xtzt = new QTableWidget(0, kCols, page);
  GridEh_xtzt->setObjectName("GridEh_xtzt");
  GridEh_xtzt->setHorizontalHeaderLabels({"帐套编码", "帐套名称", "创建时间", "使用数据库", "sjkbs", "ID"});
  for (int c : {kDatabase, kMark, kId}) GridEh_xtzt->setColumnHidden(c, true);
  GridEh_xtzt->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridEh_xtzt->setSelectionMode(QAbstractItemView::SingleSelection);
  GridEh_xtzt->horizontalHeader()->setStretchLastSection(true);
  GridEh_xtzt->setColumnWidth(kName, 260);
  GridEh_xtzt->setColumnWidth(kCreated, 180);
  v->addWidget(GridEh_xtzt, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  Btn_zt_add = vcl::NewButton(page, "Btn_zt_add", "新增", bar);
  Btn_zt_save = vcl::NewButton(page, "Btn_zt_save", "保存", bar);
  Btn_zt_del = vcl::NewButton(page, "Btn_zt_del", "删除", bar);
  QPushButton* close = vcl::NewButton(page, "Btn_zt_close", "关闭", bar);
  v->addLayout(bar);
  connect(Btn_zt_add, &QPushButton::clicked, this, [this] { Btn_zt_addClick(); });
  connect(Btn_zt_save, &QPushButton::clicked, this, [this] { Btn_zt_saveClick(); });
  connect(Btn_zt_del, &QPushButton::clicked, this, [this] { Btn_zt_delClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  PageControl1->addTab(page, "系统帐套");
}

void TForm_sjwh_xtcs::ShowAccountSets() {
  GridEh_xtzt->setRowCount(0);
  for (QPushButton* b : {Btn_zt_add, Btn_zt_save, Btn_zt_del}) b->setEnabled(Conn_zt != nullptr);
  if (!Conn_zt) return;
  for (const accountsets::AccountSet& s : accountsets::List(*Conn_zt)) {
    const int r = GridEh_xtzt->rowCount();
    GridEh_xtzt->insertRow(r);
    GridEh_xtzt->setItem(r, kCode, ShownCell(s.ztbm, true));
    GridEh_xtzt->setItem(r, kName, ShownCell(s.ztmc, true));
    GridEh_xtzt->setItem(r, kCreated, ShownCell(s.cjsj, false));
    GridEh_xtzt->setItem(r, kDatabase, ShownCell(s.sjkmc, false));
    GridEh_xtzt->setItem(r, kMark, ShownCell(s.sjkbs, false));
    GridEh_xtzt->setItem(r, kId, ShownCell(s.id, false));
  }
}

void TForm_sjwh_xtcs::Btn_zt_addClick() {
  if (!Conn_zt || !Btn_zt_add->isEnabled()) return;
  if (Login().CurDbName != kDefaultDb) {
    Info(this, "当前帐套[" + Login().CurAccountSet + "]不能新增帐套！");
    return;
  }
  NewSetNo = accountsets::NextSetNumber(*Conn_zt);
  const int r = GridEh_xtzt->rowCount();
  GridEh_xtzt->insertRow(r);
  GridEh_xtzt->setItem(r, kCode, ShownCell({}, true));
  GridEh_xtzt->setItem(r, kName, ShownCell({}, true));
  GridEh_xtzt->setItem(r, kCreated, ShownCell(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"), false));
  GridEh_xtzt->setItem(r, kDatabase, ShownCell(kDefaultDb + QString::number(NewSetNo), false));
  GridEh_xtzt->setItem(r, kMark, ShownCell("NO", false));
  GridEh_xtzt->setItem(r, kId, ShownCell({}, false));
  GridEh_xtzt->setCurrentCell(r, kCode);
  Btn_zt_add->setEnabled(false);
}

bool TForm_sjwh_xtcs::Btn_zt_saveClick() {
  if (!Conn_zt) return false;
  if (Login().CurDbName != kDefaultDb) {
    Info(this, "当前帐套[" + Login().CurAccountSet + "]不能保存帐套！");
    return false;
  }
  // Every set needs its code and name: a set without them cannot be told apart at login.
  for (int r = 0; r < GridEh_xtzt->rowCount(); ++r) {
    for (int c : {kCode, kName}) {
      if (!GridEh_xtzt->item(r, c)->text().trimmed().isEmpty()) continue;
      Info(this, c == kCode ? "【帐套编号】不能为空！" : "【帐套名称】不能为空！");
      GridEh_xtzt->setCurrentCell(r, c);
      GridEh_xtzt->setFocus();
      return false;
    }
  }
  // Nor can two sets of one code or name: each row written (the new set, a renamed one) is
  // checked against every other row of the page.
  const auto shown = [this](int r) {
    accountsets::AccountSet set;
    set.ztbm = GridEh_xtzt->item(r, kCode)->text();
    set.ztmc = GridEh_xtzt->item(r, kName)->text();
    return set;
  };
  for (int r = 0; r < GridEh_xtzt->rowCount(); ++r) {
    const bool written = GridEh_xtzt->item(r, kId)->text().isEmpty() || CellEdited(GridEh_xtzt->item(r, kCode)) ||
                         CellEdited(GridEh_xtzt->item(r, kName));
    if (!written) continue;
    std::vector<accountsets::AccountSet> others;
    for (int o = 0; o < GridEh_xtzt->rowCount(); ++o)
      if (o != r) others.push_back(shown(o));
    const std::optional<accountsets::Clash> clash = accountsets::ClashWith(shown(r), others);
    if (!clash) continue;
    ShowClash(r, *clash);
    return false;
  }
  try {
    // Renames of the listed sets, checked again under the list's lock against the list as
    // stored (another workstation may have renamed or deleted a set since this page was
    // read), then the new set with its database. A row left as it was read is not written.
    std::vector<accountsets::Rename> renames;
    std::vector<int> renamedRows;
    for (int r = 0; r < GridEh_xtzt->rowCount(); ++r) {
      QTableWidgetItem* code = GridEh_xtzt->item(r, kCode);
      QTableWidgetItem* name = GridEh_xtzt->item(r, kName);
      const QString id = GridEh_xtzt->item(r, kId)->text();
      if (id.isEmpty() || (!CellEdited(code) && !CellEdited(name))) continue;
      renames.push_back({id, code->data(kShownRole).toString(), name->data(kShownRole).toString(), code->text(),
                         name->text()});
      renamedRows.push_back(r);
    }
    const accountsets::RenameResult renamed = accountsets::RenameSets(*Conn_zt, renames);
    if (renamed.kind != accountsets::RenameResult::Kind::Renamed) {
      int r = 0;
      while (GridEh_xtzt->item(renamedRows[r], kId)->text() != renamed.id) ++r;
      const int row = renamedRows[r];
      if (renamed.kind == accountsets::RenameResult::Kind::Clashes) {
        ShowClash(row, renamed.clash);
        return false;
      }
      // What this page shows of that set is out of date: it is read again, so that the
      // other workstation's change is neither undone nor the deleted set written back.
      Info(this,
           "帐套[" + renames[r].readName + "]" +
               (renamed.kind == accountsets::RenameResult::Kind::Missing ? "已被其他工作站删除"
                                                                           : "已被其他工作站修改") +
               "，本次修改未保存！请在重新读取的列表中修改。",
           vcl::MsgIcon::Warning);
      ShowAccountSets();
      return false;
    }
    // Stored: a failure in making the new set below must not make them look unsaved.
    for (int row : renamedRows)
      for (int c : {kCode, kName}) MarkCellStored(GridEh_xtzt->item(row, c));
    if (!Btn_zt_add->isEnabled()) {
      for (int r = 0; r < GridEh_xtzt->rowCount(); ++r) {
        if (!GridEh_xtzt->item(r, kId)->text().isEmpty()) continue;
        schema::SeedOptions seed;
        seed.adminName = Login().CurUserName;
        const std::optional<UserRow> admin = EnabledUser(conn_, Login().CurUserName);
        seed.adminPasswordStored = admin ? admin->MM : QString();
        seed.companyName = Params().cs_gsmc;
        seed.wubi = seedWubi;
        const accountsets::CreateResult made = accountsets::CreateSet(
            *Conn_zt, GridEh_xtzt->item(r, kCode)->text(), GridEh_xtzt->item(r, kName)->text(), seed);
        // Another workstation added a set of that code or name since this page was read.
        if (made.clash) {
          ShowClash(r, *made.clash);
          return false;
        }
      }
    }
  } catch (const vcl::DbError& e) {
    Info(this, e.Message(), vcl::MsgIcon::Error);
    return false;
  }
  ShowAccountSets();
  Info(this, "系统帐套设置成功！");
  return true;
}

void TForm_sjwh_xtcs::ShowClash(int row, const accountsets::Clash& clash) {
  Info(this, clash.message);
  GridEh_xtzt->setCurrentCell(row, clash.code ? kCode : kName);
  GridEh_xtzt->setFocus();
}

void TForm_sjwh_xtcs::Btn_zt_delClick() {
  if (!Conn_zt) return;
  const int r = GridEh_xtzt->currentRow();
  if (r < 0 || r >= GridEh_xtzt->rowCount()) return;
  const QString id = GridEh_xtzt->item(r, kId)->text();
  if (id.isEmpty()) {  // the set being added, not made yet
    GridEh_xtzt->removeRow(r);
    Btn_zt_add->setEnabled(true);
    return;
  }
  if (GridEh_xtzt->item(r, kMark)->text() != "NO") {
    Info(this, "当前帐套[" + Login().CurAccountSet + "]不能删除帐套！");
    return;
  }
  const QString name = GridEh_xtzt->item(r, kName)->text();
  if (GridEh_xtzt->item(r, kDatabase)->text() == Login().CurDbName) {
    Info(this, "帐套[" + name + "]正在使用中，不能删除！请登录其他帐套后再删除。");
    return;
  }
  if (vcl::MsgBox("您确定要删除此帐套吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this, Params().MsgTitle) !=
      vcl::MsgResult::Yes)
    return;
  QString why;
  try {
    switch (accountsets::DeleteSet(*Conn_zt, id, Login().CurDbName)) {
      case accountsets::DeleteResult::Deleted: break;
      case accountsets::DeleteResult::Missing: why = "帐套已不存在"; break;
      case accountsets::DeleteResult::BaseSet: why = "基础帐套不能删除"; break;
      case accountsets::DeleteResult::InUse: why = "帐套正在使用中"; break;
      case accountsets::DeleteResult::InUseElsewhere:
        // Nothing was deleted: the stations that work in the set would go on writing into a
        // database that is gone.
        Info(this, "帐套[" + name + "]正在其他工作站或程序中使用，不能删除！请先退出使用该帐套的程序后再删除。",
             vcl::MsgIcon::Warning);
        ShowAccountSets();
        return;
    }
  } catch (const vcl::DbError& e) {
    why = e.Message();
  }
  if (!why.isEmpty()) Info(this, "帐套[" + name + "]删除失败：" + why, vcl::MsgIcon::Error);
  ShowAccountSets();
}

}  // namespace dealer
