// Repair base data: items, staff, the repair dictionary and the item import.
#include "dealer/repair/base_data.h"

#include <QSet>

#include "dealer/decimal.h"
#include "dealer/function_unit.h"
#include "dealer/sheet_import.h"
#include "mapped_staging.h"
#include "vcl/dialect.h"

namespace dealer::repair {

// Turns the text typed in the repair dialogs, the dictionary grids or an imported sheet into
// database rows, and builds the SQL for the item and staff lists. The two record saves check
// before they write: a filled refusal carries a message and the column at fault, an empty one
// means the row was written. One number rule, BoxNumber, serves the dialogs, the ratio check of
// the dictionary and the import. The import inserts its rows in one transaction under a batch
// number, and the batch delete takes them out again by that number.
std::optional<Decimal> BoxNumber(const QString& text) {
  const QString t = text.trimmed();
  // A blank box counts as 0, while text that does not parse gives no value; callers depend on
  // telling the two apart.
  return t.isEmpty() ? std::optional<Decimal>(Decimal(0)) : Decimal::Parse(t);
}

namespace {

// A number box of a dialog: its column, its label and the text typed.
struct NumberBox {
  const char* field;
  const char* label;
  // Refers to the record's own string, so a NumberBox must not outlive the record it was built
  // from.
  const QString& text;
};

// Binds each box as a number; the first that holds none is the refusal.
BaseDataRefusal BindNumbers(std::initializer_list<NumberBox> boxes, vcl::Params& p) {
  for (const NumberBox& b : boxes) {
    const auto n = BoxNumber(b.text);
    // Boxes before the bad one are already bound by now, so the caller has to drop `p` when it
    // gets a refusal.
    if (!n) return {QStringLiteral("【%1】必须是数字！").arg(QString::fromUtf8(b.label)), b.field};
    p.Set(b.field, *n);
  }
  return {};
}

}  // namespace

BaseDataRefusal SaveRepairItem(vcl::Connection& conn, const RepairItemRecord& r, std::optional<qlonglong> editId,
                               const QString& user) {
  if (r.wxxmmc.isEmpty()) return {"【维修项目名称】不能为空！", "wxxmmc"};
  vcl::Params p;
  // Each number is bound under its column name, which is also the parameter name in both
  // statements below.
  if (auto bad = BindNumbers({{"bzgs", "标准工时", r.bzgs},
                              {"nbgs", "内部工时", r.nbgs},
                              {"bzgs_dj", "工时单价", r.bzgs_dj},
                              {"nbgs_dj", "内部单价", r.nbgs_dj}},
                             p))
    return bad;
  p.Set("wxxmbm", r.wxxmbm).Set("wxxmmc", r.wxxmmc).Set("wxxmmc_jm", r.wxxmmc_jm).Set("cx", r.cx);
  // The dialog has no box for cx_jm, so it is derived here; wxxmmc_jm comes from the record
  // because the user may edit it.
  p.Set("cx_jm", GetPinyinInitials(r.cx)).Set("bz", r.bz);
  if (editId) {
    p.Set("id", *editId);
    conn.Exec("update RepairItem set wxxmbm = :wxxmbm, wxxmmc = :wxxmmc, wxxmmc_jm = :wxxmmc_jm, cx = :cx, "
              "cx_jm = :cx_jm, bzgs = :bzgs, nbgs = :nbgs, bzgs_dj = :bzgs_dj, nbgs_dj = :nbgs_dj, bz = :bz "
              "where id = :id",
              p);
  } else {
    // car_name is set on insert alone, so an edit leaves the name stored with the row.
    p.Set("car_name", user);
    conn.Exec("insert into RepairItem (wxxmbm, wxxmmc, wxxmmc_jm, cx, cx_jm, bzgs, nbgs, bzgs_dj, nbgs_dj, bz, "
              "car_name) values (:wxxmbm, :wxxmmc, :wxxmmc_jm, :cx, :cx_jm, :bzgs, :nbgs, :bzgs_dj, :nbgs_dj, :bz, "
              ":car_name)",
              p);
  }
  return {};
}

// Joins one condition per filled filter with "and"; with no filter the "where" falls away and the
// whole table is listed, highest id first. A code "A1" is bound as "%A1%" and so matches anywhere
// in wxxmbm.
SearchSql RepairItemSearch(const RepairItemFilter& f) {
  SearchSql out;
  QStringList terms;
  if (!f.code.isEmpty()) {
    terms << "wxxmbm like :code escape '\\'";
    out.params.Set("code", "%" + LikeEscape(f.code) + "%");
  }
  if (!f.name.isEmpty()) {
    terms << "(wxxmmc like :name escape '\\' or wxxmmc_jm like :name escape '\\')";
    out.params.Set("name", "%" + LikeEscape(f.name) + "%");
  }
  if (!f.model.isEmpty()) {
    // The model is compared whole, by name or by initials, unlike the two filters above.
    terms << "(cx = :model or cx_jm = :model)";
    out.params.Set("model", f.model);
  }
  out.sql = "select * from RepairItem" + (terms.isEmpty() ? QString() : " where " + terms.join(" and ")) +
            " order by id desc";
  return out;
}

// Same pattern as SaveRepairItem: name check, number check, then update or insert depending on
// `editId`. An empty tcbl box is stored as 0.
BaseDataRefusal SaveRepairStaff(vcl::Connection& conn, const RepairStaffRecord& r, std::optional<qlonglong> editId,
                                const QString& user) {
  if (r.ryxm.isEmpty()) return {"【人员姓名】不能为空！", "ryxm"};
  vcl::Params p;
  if (auto bad = BindNumbers({{"tcbl", "提成比例%", r.tcbl}}, p)) return bad;
  p.Set("rybm", r.rybm).Set("ryxm", r.ryxm).Set("ryxm_jm", r.ryxm_jm).Set("lb", r.lb).Set("bm", r.bm);
  p.Set("cj", r.cj).Set("rybz", r.rybz).Set("bz", r.bz);
  if (editId) {
    p.Set("id", *editId);
    conn.Exec("update RepairMember set rybm = :rybm, ryxm = :ryxm, ryxm_jm = :ryxm_jm, lb = :lb, bm = :bm, "
              "cj = :cj, rybz = :rybz, tcbl = :tcbl, bz = :bz where id = :id",
              p);
  } else {
    p.Set("car_name", user);
    conn.Exec("insert into RepairMember (rybm, ryxm, ryxm_jm, lb, bm, cj, rybz, tcbl, bz, car_name) values "
              "(:rybm, :ryxm, :ryxm_jm, :lb, :bm, :cj, :rybz, :tcbl, :bz, :car_name)",
              p);
  }
  return {};
}

SearchSql RepairStaffSearch(const QString& code, const QString& name) {
  SearchSql out;
  QStringList terms;
  if (!code.isEmpty()) {
    terms << "rybm like :code escape '\\'";
    out.params.Set("code", LikeEscape(code));
  }
  if (!name.isEmpty()) {
    terms << "(ryxm like :name escape '\\' or ryxm_jm like :jm escape '\\')";
    // A name has to match whole, but initials match from the start: "zs" is bound to :jm as "zs%"
    // and also finds "zsf".
    out.params.Set("name", LikeEscape(name)).Set("jm", LikeEscape(name) + "%");
  }
  out.sql = "select * from RepairMember" + (terms.isEmpty() ? QString() : " where " + terms.join(" and ")) +
            " order by id desc";
  return out;
}

// The position in this list is the page number the form uses for its queries, grids and unsaved
// rows, and page n sits on tab n + 2. Inserting or moving an entry shifts the tabs, so
// kFirstVehicleDictTab has to move with it.
const QVector<RepairDictPage>& RepairDictPages() {
  static const QVector<RepairDictPage> k = {
      {"wxfl", "维修方式", "维修方式", "mc", "维修方式"},       {"wxlb", "业务类型", "业务类型", "mc", "业务类型"},
      {"bm", "部门", "部门名称", "mc", "部门名称"},             {"cj", "车间", "车间名称", "mc", "车间名称"},
      {"bz", "班组", "班组名称", "mc", "班组名称"},             {"glfbl", "管理费比例", "管理费比例", "sl", "管理费比例%"},
      {"sjbl", "税金比例", "税金比例", "sl", "税金比例%"},      {"csys", "车身颜色", "车身颜色", "mc", "车身颜色"},
      {"clfl", "车型分类", "车型分类", "mc", "车型分类"},       {"syxz", "使用性质", "使用性质", "mc", "使用性质"},
      {"cp", "品牌", "厂牌", "mc", "品牌"},                     {"tbdw", "投保单位", "投保单位", "mc", "投保单位"},
      {"tbfs", "投保方式", "投保方式", "mc", "投保方式"}};
  return k;
}

// The row with the lowest id decides when a category holds several ratios; a category without rows
// gives "0".
QString RepairRatio(vcl::Connection& conn, const QString& category) {
  const QVariant v = conn.Scalar(
      conn.dialect().Limit("select sl from DataDictionaryRepair where lb = :lb order by id asc", 1), {{"lb", category}});
  return v.isValid() ? v.toString() : QStringLiteral("0");
}

void SaveRepairDictEdits(vcl::Connection& conn, const QVector<RepairDictEdit>& edits) {
  // lb must stay as it is because the form reads each page by it.
  SaveRowEdits(conn, "DataDictionaryRepair", {"mc", "sl", "bz"}, edits);  // never id or lb
}

// Replaces the whole table, since the delete has no condition. Delete and inserts are committed
// together, and the lines are numbered from "1" in list order, empty ones included.
void SaveSlipRemarks(vcl::Connection& conn, const QStringList& lines) {
  vcl::Transaction t(conn);
  conn.Exec("delete from RepairPrintMemo");
  for (int i = 0; i < lines.size(); ++i)
    conn.Exec("insert into RepairPrintMemo (xh, bz) values (:x, :b)", {{"x", QString::number(i + 1)}, {"b", lines[i]}});
  t.Commit();
}

// ImportRepairItems reads values by position in this list: 0 is the item name and 7 the model.
const QVector<std::pair<QString, QString>>& RepairItemImportColumns() {
  static const QVector<std::pair<QString, QString>> k = {
      {"维修项目名称", "wxxmmc"}, {"维修项目编码", "wxxmbm"}, {"标准工时", "bzgs"}, {"标准工时单价", "bzgs_dj"},
      {"内部工时", "nbgs"},       {"内部工时单价", "nbgs_dj"}, {"备注", "bz"},       {"车型", "cx"}};
  return k;
}

RepairItemImportResult ImportRepairItems(vcl::Connection& conn, const QMap<QString, QString>& mapping,
                                         const QString& batch, const QString& user, const QString& now,
                                         const std::function<void(int, const QString&)>& progress) {
  const auto& all = RepairItemImportColumns();
  const MappedStaging staged = ReadMappedStaging(conn, "RepairItem", all, mapping, "the item name is not mapped");
  const QStringList& columns = staged.columns;
  RepairItemImportResult r;
  r.rows = staged.rows.size();
  vcl::Transaction tx(conn);
  auto key = [](const QString& name, const QString& model) { return RowKey({name, model}); };
  // The select names its columns in the order `key` joins them; swapping either would stop
  // existing items from being recognised.
  QSet<QString> known = ColumnValues(conn, "select wxxmmc, cx from RepairItem");
  // Thirteen placeholders: the eight mapped columns, then the five added per row in the order
  // named here.
  const QString insert =
      "insert into RepairItem (" + columns.join(", ") +
      ", wxxmmc_jm, cx_jm, drph, car_name, car_time) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  const QSet<QString> numbers = {"bzgs", "bzgs_dj", "nbgs", "nbgs_dj"};
  for (int i = 0; i < staged.rows.size(); ++i) {
    QStringList values;
    for (int c = 0; c < all.size(); ++c) values << staged.Value(i, c);
    const QString& name = values[0];
    if (progress) progress(i, name);
    if (name.isEmpty()) {
      ++r.empty;
      continue;
    }
    // Name and model together identify an item, so one name may appear once for each model.
    if (known.contains(key(name, values[7]))) {
      ++r.existing;
      continue;
    }
    vcl::Params p;
    bool ok = true;
    // Parameters are positional, so they are added strictly in column order; the loop ends at the
    // first number that does not parse. An empty number cell goes in as 0.
    for (int c = 0; c < all.size() && ok; ++c) {
      if (!numbers.contains(columns[c])) {
        p.Add(values[c]);
        continue;
      }
      const auto n = BoxNumber(values[c]);
      ok = n.has_value();
      if (ok) p.Add(*n);
    }
    if (!ok) {
      ++r.failed;
      continue;
    }
    p.Add(GetPinyinInitials(name)).Add(GetPinyinInitials(values[7])).Add(batch).Add(user).Add(now);
    if (!InsertImportRow(conn, insert, p)) {
      ++r.failed;
      continue;
    }
    // Remembering the new key makes a repeat further down the sheet count as existing.
    known.insert(key(name, values[7]));
    ++r.added;
  }
  tx.Commit();
  return r;
}

int DeleteRepairItemBatch(vcl::Connection& conn, const QString& batch) {
  return conn.Exec("delete from RepairItem where drph = :ph", {{"ph", batch}});
}

}  // namespace dealer::repair
