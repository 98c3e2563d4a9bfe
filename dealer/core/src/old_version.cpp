// Copies of the previous version's tables into the current account set.
#include "dealer/old_version.h"
#include "dealer/sheet_import.h"

#include <QMap>
#include <QSet>

#include "win/profile.h"

namespace dealer {

// Builds the settings from one ini section: ConnectionSettings reads the login part, and the
// Database key is read here. A missing or blank key leaves the struct's initial database name in
// place.
OldVersionSettings OldVersionSettings::Read(const QString& iniPath, const QString& dataFolder) {
  OldVersionSettings s;
  s.connection = ConnectionSettings::ReadSection(iniPath, dataFolder, kOldVersionSection);
  if (s.connection.UserName.isEmpty()) s.connection.UserName = "sa";
  std::vector<wchar_t> buf(256);
  // These strings must outlive the call below, which takes bare pointers into them. Windows looks
  // for an ini name without a full path in its own directory, so iniPath should be a full path.
  const std::wstring f = iniPath.toStdWString(), sec = kOldVersionSection.toStdWString();
  // The empty default makes a missing key return length 0. The buffer holds 255 characters plus
  // the terminator; a longer value is cut.
  const DWORD n = GetPrivateProfileStringW(sec.c_str(), L"Database", L"", buf.data(), DWORD(buf.size()), f.c_str());
  const QString db = QString::fromWCharArray(buf.data(), int(n)).trimmed();
  if (!db.isEmpty()) s.database = db;
  return s;
}

vcl::ConnectionParams OldVersionSettings::Params() const { return connection.Params(database); }

namespace {

// target column <- source column, or a constant written as "=text".
using Mapping = QVector<std::pair<const char*, const char*>>;

// How one table is copied. The order of map becomes the column order of the insert, and filter is
// bare SQL without the word "where", which ImportOldVersion adds. With skipFailures a row that
// cannot be inserted is counted instead of going through the plain Exec.
struct CopyPlan {
  Mapping map;
  QString filter{};     // source condition
  bool skipFailures = false;
};

// For columns named alike on both sides: Same({"dz"}) gives the pair {"dz", "dz"}. Only the
// pointers are kept, so pass string literals, not text from a temporary.
Mapping Same(std::initializer_list<const char*> columns) {
  Mapping m;
  for (const char* c : columns) m.push_back({c, c});
  return m;
}

// Built once, on first use. In each pair the target is on the left and the source on the right. A
// source column may feed several targets, as zje does in RepairOrders, but a target may appear
// only once in a plan because it also names the insert parameter. A constant such as "=2" writes
// the text 2 into every row.
const QMap<OldImport, CopyPlan>& CopyPlans() {
  static const QMap<OldImport, CopyPlan> plans = {
      {OldImport::Stock,
       {Same({"pjbm", "pjmc", "pjmc_jm", "pjfl", "cx", "cx_jm", "cd", "dw", "ck", "hw"}) + Mapping{{"rksl", "sl"}} +
        Same({"jhdj", "ycdj"}) + Mapping{{"lsdj", "xsdj"}} + Same({"pfdj", "dbdj", "wbdj", "kcsx", "kcxx"}) +
        Mapping{{"car_name", "oper_name"}, {"car_time", "oper_time"}}}},
      {OldImport::Customers, {Same({"khmc", "khmc_jm", "khdm", "lxr", "lxdh", "gscz", "yzbm", "gsdz", "khyh"})}},
      {OldImport::Suppliers, {Same({"khmc", "khmc_jm", "khdm", "lxr", "lxdh", "gscz", "yzbm", "gsdz", "khyh"})}},
      {OldImport::RepairOrders,
       {Mapping{{"car_code", "kvzcode"}, {"car_bs", "=2"}} +
        Same({"wgrq", "cphm", "cphm_jm", "cx", "cxfl", "fdjh", "vinh", "dph"}) +
        Mapping{{"xslc", "lc"}, {"khmc", "dwmc"}, {"khmc_jm", "dwmc_jm"}} + Same({"lxdh", "jcrq"}) +
        Mapping{{"sxr", "czxm"}} + Same({"jcr"}) + Mapping{{"wxfl", "wxfs"}} + Same({"ywlx"}) +
        Mapping{{"ywgrq", "yjwgrq"}, {"ywy", "zdy"}, {"jsfs", "fkfs"}, {"fpzl", "fplx"}} + Same({"hfrq", "bz"}) +
        Mapping{{"W_sl", "sl"},          {"W_gsf", "gsf"},         {"W_gsf_kd", "gsf_kd"},   {"W_clf", "clf"},
                {"W_clf_kd", "clf_kd"},  {"W_khjs_hj", "zje"},     {"W_khjs_hj_kd", "zje"},  {"W_gsyh", "gsf"},
                {"W_gsyh_kd", "gsf"},    {"W_glf", "glf"},         {"W_glf_kd", "glf_kd"},   {"W_yhje", "yh"},
                {"W_sfje", "bcsk_kh"},   {"W_sfje_sp", "bcsk_kh"}, {"W_sqje", "sqje_kh"},    {"car_name", "oper_name"},
                {"car_time", "oper_time"}}}},
      {OldImport::Vehicles,
       {Same({"cphm", "cphm_jm", "cx", "cxfl", "cp", "fdjh", "vinh", "dph"}) +
        Mapping{{"khmc", "dwmc"}, {"khmc_jm", "dwmc_jm"}, {"khdm", "dwdm"}} + Same({"dz", "lxdh"}) +
        Mapping{{"lxr", "czxm"}} + Same({"yb"}) + Mapping{{"khzh", "yhzh"}} + Same({"khyh", "sh", "xyed", "bdh", "tbdw"}) +
        Mapping{{"tbrq", "bxrq"}, {"nsrq", "njrq"}} + Same({"ccbh", "ccrq", "bz"}) +
        Mapping{{"car_name", "oper_name"}, {"car_time", "oper_time"}}}},
      {OldImport::IncomeExpense,
       {Same({"lb", "xmmc", "xmmc_jm", "srje", "zcje", "rq", "jsr", "zffs", "bz"}) +
        Mapping{{"car_name", "oper_name"}, {"car_time", "oper_time"}}}},
      {OldImport::RepairItems,
       {Mapping{{"car_code", "kvzcode"}, {"car_bs", "=2"}, {"bz", "cphm"}, {"wgrq", "wgsj"}, {"wxxmbm", "xmbh"},
                {"wxxmmc", "xmmc"}, {"wxxmmc_jm", "xmmc_jm"}, {"bzgs", "=1"}, {"bzgs_dj", "je"}, {"bzgs_kddj", "je"},
                {"bzgs_khjs", "je"}, {"bzgs_khjs_kd", "je"}, {"nbgs", "=1"}, {"nbgs_dj", "je"}, {"splb", "=客户结算"},
                {"splb_bs", "=●"}, {"car_name", "oper_name"}, {"car_time", "oper_time"}},
        QString(), true}},
      {OldImport::RepairMaterials,
       {Mapping{{"car_code", "kvzcode"}, {"car_bs", "=2"}, {"bz", "cphm"}} +
            Same({"pjbm", "pjmc", "pjmc_jm", "cx", "cd", "dw"}) +
            Mapping{{"xssl", "sl"}, {"sxsl", "sl"}} + Same({"jhdj", "xsdj"}) + Mapping{{"kddj", "xsdj"}} +
            Same({"ck", "hw"}) +
            Mapping{{"splb", "=客户结算"}, {"splb_bs", "=●"}, {"car_name", "oper_name"}, {"car_time", "oper_time"}},
        QString(), true}},
      {OldImport::Receiving,
       {Mapping{{"car_code", "kvzcode"}, {"car_bs", "=2"}, {"rkrq", "kvzdate"}, {"gys", "gysmc"},
                {"gys_jm", "gysmc_jm"}, {"jsfs", "fkfs"}, {"fpzl", "fplx"}, {"ywy", "zdy"}, {"C_pjje", "pjje"},
                {"C_bhse", "pjje"}, {"C_yfje", "yfje"}, {"C_sfje", "yfje"}, {"C_ysje", "yifuje"}, {"C_qk", "sqje"},
                {"bz", "djbz"}, {"car_name", "oper_name"}, {"car_time", "oper_time"}, {"sel_update", "=1"}}}},
      // The account set's receiving lines keep no car_time; the line's time is dropped.
      {OldImport::ReceivingLines,
       {Mapping{{"car_code", "kvzcode"}, {"car_bs", "=2"}, {"rkrq", "kvzdate"}} +
        Same({"pjbm", "pjmc", "pjmc_jm", "pjfl", "cx", "cx_jm", "cd", "dw", "ck", "hw", "ycbm"}) +
        Mapping{{"rksl", "sl"}, {"rksl_tm", "sl"}} + Same({"jhdj", "ycdj"}) + Mapping{{"lsdj", "xsdj"}} +
        Same({"pfdj", "dbdj", "wbdj"}) + Mapping{{"car_name", "oper_name"}}}},
      {OldImport::RepairReceipts,
       {Mapping{{"jkrq", "jkrq"}, {"khmc", "dwmc"}, {"khmc_jm", "dwmc_jm"}} + Same({"cphm", "cphm_jm"}) +
        Mapping{{"jsfs", "fkfs"}, {"C_bcjk_hj", "bcsk_kh"}, {"skr", "oper_name"}, {"car_code", "kvzcode"}} +
        Same({"bdh"}) + Mapping{{"car_name", "oper_name"}, {"car_time", "oper_time"}}}},
      {OldImport::ReceivingPayments,
       {Mapping{{"jkrq", "kvzdate"}, {"gys", "gysmc"}, {"gys_jm", "gysmc_jm"}, {"jsfs", "fkfs"},
                {"C_bcjk_hj", "yifuje"}, {"skr", "oper_name"}, {"car_code", "kvzcode"}, {"car_name", "oper_name"},
                {"car_time", "oper_time"}},
        QStringLiteral("coalesce(cast(yifuje as text), '') <> '0'")}},
  };
  return plans;
}

// Money columns of the targets take a number; the previous version's text of an empty
// amount becomes 0 there rather than failing the copy.
bool NumericTarget(vcl::Connection& conn, const QString& table, const QString& column) {
  // One catalogue query per connection name and table, since the copy loop may ask for every empty
  // value. Entries are not dropped, so column types are taken as fixed while the program runs.
  static QMap<QString, QSet<QString>> cache;
  const QString key = conn.ConnectionName() + "/" + table;
  if (!cache.contains(key)) {
    vcl::Query q(conn);
    // PostgreSQL folds unquoted names to lower case, so Repair_M_History has to be looked up as
    // repair_m_history. The other branch matches the start of the declared type, so NUMERIC(12,2)
    // counts as a number as well.
    if (conn.engine() == vcl::Engine::PostgreSQL)
      q.SetSQL("select column_name from information_schema.columns where table_schema = current_schema() and "
               "table_name = :t and data_type in ('numeric', 'integer', 'bigint', 'real', 'double precision')")
          .Bind("t", table.toLower());
    else
      q.SetSQL("select name from pragma_table_info(:t) where type like 'REAL%' or type like 'INT%' or "
               "type like 'NUMERIC%'")
          .Bind("t", table);
    q.Open();
    QSet<QString> cols;
    // Names are lowered here and again at the lookup, so W_sl in a plan matches w_sl in the
    // catalogue.
    for (q.First(); !q.Eof(); q.Next()) cols.insert(q.Fields(0).AsString().toLower());
    cache.insert(key, cols);
  }
  return cache[key].contains(column.toLower());
}

}  // namespace

// Ties each import to its source table and then its target table. Repair and Storage are each read
// by two imports, once for the documents and once for their payment details. A new entry also
// needs a plan of the same kind in CopyPlans, or ImportOldVersion throws.
const QVector<OldImportInfo>& OldImports() {
  static const QVector<OldImportInfo> list = {
      {OldImport::Stock, "Btn_1", "库存资料", "Stock", "Stock"},
      {OldImport::Customers, "BitBtn1", "客户档案", "Customer", "Customer"},
      {OldImport::Suppliers, "BitBtn2", "供应商档案", "Supplier", "Supplier"},
      {OldImport::RepairOrders, "BitBtn3", "维修单", "Repair", "Repair"},
      {OldImport::Vehicles, "BitBtn4", "车辆档案", "R_Customer", "RepairCustomer"},
      {OldImport::IncomeExpense, "BitBtn5", "收入支出", "IncomeExpend", "IncomeExpend"},
      {OldImport::RepairItems, "BitBtn6", "维修单维修项目", "RepairItemList", "RepairItemList"},
      {OldImport::RepairMaterials, "BitBtn7", "维修单维修材料", "RepairSalesList", "RepairSalesList"},
      {OldImport::Receiving, "BitBtn8", "进货单", "Storage", "Storage"},
      {OldImport::ReceivingLines, "BitBtn9", "进货单明细", "StorageList", "StorageList"},
      {OldImport::RepairReceipts, "BitBtn10", "维修单收款明细", "Repair", "Repair_M_History"},
      {OldImport::ReceivingPayments, "BitBtn11", "进货单付款明细", "Storage", "Storage_M_History"},
  };
  return list;
}

// Replaces the target table rather than adding to it: all its rows go, including those entered in
// the account set, and the source rows take their place. Running an import twice therefore does
// not double the data.
OldImportResult ImportOldVersion(vcl::Connection& source, vcl::Connection& target, OldImport kind) {
  const OldImportInfo* info = nullptr;
  for (const auto& i : OldImports())
    if (i.kind == kind) info = &i;
  // Checked before anything is deleted. The map lookup below would return an empty plan for an
  // unknown kind instead of failing.
  if (!info || !CopyPlans().contains(kind)) throw vcl::DbError("unknown import");
  // The const map's operator[] returns a copy; binding it to a const reference keeps that copy
  // alive until the function ends.
  const CopyPlan& plan = CopyPlans()[kind];
  // The whole source first: a source that cannot be read leaves the target alone.
  vcl::Query src(source);
  // Ordering by id inserts the rows in their old sequence, so each source table must have that
  // column. The filter, when present, goes between the table name and the ordering.
  src.SetSQL(QStringLiteral("select * from %1%2 order by id")
                 .arg(info->source, plan.filter.isEmpty() ? QString() : " where " + plan.filter))
      .Open();
  // Column and parameter both take the target name: the pair {"rksl", "sl"} gives column rksl and
  // marker :rksl, and the loop below binds under that same name.
  QStringList cols, marks;
  for (const auto& [t, s] : plan.map) {
    cols << t;
    marks << ":" + QString(t);
  }
  const QString insert = QStringLiteral("insert into %1 (%2) values (%3)").arg(info->target, cols.join(", "), marks.join(", "));
  OldImportResult r;
  // The delete and all the inserts share this transaction, and Commit is reached only after the
  // last row, so an error that leaves the loop does not commit an emptied table.
  vcl::Transaction tx(target);
  target.Exec("delete from " + info->target);
  // The other income and expense categories are rebuilt from the records copied.
  const bool categories = kind == OldImport::IncomeExpense;
  // Limited to these two categories because DataDictionary also holds the car models.
  if (categories) target.Exec("delete from DataDictionary where lb in ('其他收入类别', '其他支出类别')");
  for (src.First(); !src.Eof(); src.Next()) {
    // A record with lb 收入 files its xmmc under 其他收入类别, one with 支出 under 其他支出类别; with any other lb
    // it is copied without a category. The count keeps an item that occurs in several records from
    // being listed more than once.
    if (categories) {
      const QString lb = src.FieldByName("lb").AsString(), item = src.FieldByName("xmmc").AsString();
      const QString category = lb == "收入" ? "其他收入类别" : lb == "支出" ? "其他支出类别" : QString();
      if (!category.isEmpty() &&
          !target.Scalar("select count(*) from DataDictionary where lb = :lb and mc = :mc", {{"lb", category}, {"mc", item}})
               .toInt())
        target.Exec("insert into DataDictionary (lb, mc) values (:lb, :mc)", {{"lb", category}, {"mc", item}});
    }
    vcl::Params p;
    for (const auto& [t, s] : plan.map) {
      // Skips the equals sign of a constant, so "=2" becomes 2. fromUtf8 is needed because some
      // constants are Chinese text. Source values all travel as text.
      QString v = s[0] == '=' ? QString::fromUtf8(s + 1) : src.FieldByName(s).AsString();
      // Keeps only the date part for repair items: 2024-03-05 14:20:00 becomes 2024-03-05.
      // RepairOrders also fills a wgrq column, but copies it whole.
      if (QString(t) == "wgrq" && kind == OldImport::RepairItems) v = v.left(10);
      // The empty test comes first, so the column type is looked up only when it matters. An empty
      // value for a text column stays empty text.
      if (v.isEmpty() && NumericTarget(target, info->target, t))
        p.Set(t, 0);
      else
        p.Set(t, v);
    }
    // Set for RepairItems and RepairMaterials only. InsertImportRow reports a failed row by its
    // result, so copied and skipped add up to the rows read; in the other branch copied rises only
    // once Exec has returned.
    if (plan.skipFailures) {
      InsertImportRow(target, insert, p) ? ++r.copied : ++r.skipped;
    } else {
      target.Exec(insert, p);
      ++r.copied;
    }
  }
  tx.Commit();
  return r;
}

}  // namespace dealer
