/*
 * Fills one shared set of program parameters from fixed values, several database tables, the
 * current date and a printer file. RefreshParams does the loading in a set order: fixed values
 * first, then the repair settings, the price settings or their defaults, the company data, and
 * finally the values worked out from these. Column tables pair each database column with a member,
 * so one generic copy routine serves rows of different shapes. Everything is written straight into
 * the shared object, which callers reach through Params and MutableParams.
 */
#include "dealer/params.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dealer/backup.h"
#include "vcl/data.h"

namespace dealer {

namespace {

// The single instance that every function here reads or writes. Params and MutableParams hand out
// references to it, not copies, so a reference kept by a caller shows the values of later
// refreshes.
ParamValues g_params;

using P = ParamValues;
// Pairs a column name with a pointer to the member that receives it. The member's type decides the
// table an entry belongs to: QString here, Decimal in NumCol, int in IntCol, and with it the
// conversion applied.
struct TextCol { const char* col; QString P::*m; };
struct NumCol { const char* col; Decimal P::*m; };
struct IntCol { const char* col; int P::*m; };

// ParameterPrice columns copied into their values when the row exists.
const TextCol kPriceText[] = {
    {"rkppbz", &P::cs_rkppbz}, {"rkbz", &P::cs_rkbz}, {"rk_mrzd", &P::cs_rk_mrzd},
    {"rk_cxfs", &P::cs_rk_cxfs}, {"rk_dy", &P::cs_rk_dy}, {"rk_lock", &P::cs_rk_lock},
    {"rk_lock_pjmc", &P::cs_rk_lock_pjmc}, {"rkdr_wbjm", &P::cs_rkdr_wbjm},
    {"rk_bmcx", &P::cs_rk_bmcx}, {"rk_mccx", &P::cs_rk_mccx}, {"rk_kcsx", &P::cs_rk_kcsx},
    {"rk_kcxx", &P::cs_rk_kcxx}, {"xsd_xsdj", &P::cs_xsd_xsdj}, {"jdmr", &P::cs_jdmr},
    {"jdmr_bmmc", &P::cs_jdmr_bmmc}, {"ck_search", &P::cs_ck_search}, {"xs_ckcx", &P::cs_xs_ckcx},
    {"xs_ckpx", &P::cs_xs_ckpx}, {"xs_gjcx1", &P::cs_xs_gjcx1}, {"xs_gjcx2", &P::cs_xs_gjcx2},
    {"xs_gjcx3", &P::cs_xs_gjcx3}, {"xsd_tycx", &P::cs_xsd_tycx}, {"xsd_gbwz", &P::cs_xsd_gbwz},
    {"xs_cksl", &P::cs_xs_cksl}, {"xs_cksj", &P::cs_xs_cksj}, {"cbjbs", &P::cs_cbjbs},
    {"cbjmm", &P::cs_cbjmm}, {"cbjjs", &P::cs_cbjjs}, {"xs_dy", &P::cs_xs_dy},
    {"xs_symm", &P::cs_xs_symm}, {"xs_kdmm", &P::cs_xs_kdmm}, {"qt_dh", &P::cs_qt_dh},
    {"qt_bmcx", &P::cs_qt_bmcx}, {"qt_mccx", &P::cs_qt_mccx}, {"qt_xsjj", &P::cs_qt_xsjj},
    {"xs_gzjgqy", &P::cs_xs_gzjgqy}, {"qt_ckmc", &P::cs_qt_ckmc}, {"qt_cxck", &P::cs_qt_cxck},
    {"qt_cxxs", &P::cs_qt_cxxs}, {"qt_xskey", &P::cs_qt_xskey}, {"qt_main", &P::cs_qt_main},
    {"xsd_winmax", &P::cs_xsd_winmax}, {"rkd_winmax", &P::cs_rkd_winmax},
    {"mrtx_show", &P::cs_mrtx_show}, {"info_type", &P::cs_info_type}, {"info_link", &P::cs_info_link},
    {"qt_dyys", &P::cs_qt_dyys}, {"wxd_printname", &P::cs_wxd_printname}, {"mr_dyys", &P::cs_mr_dyys},
    {"mr_czdyys", &P::cs_mr_czdyys}, {"print_zc_yesno", &P::cs_print_zc_yesno},
    {"print_hb", &P::cs_print_hb}, {"C_bthh", &P::cs_C_bthh}, {"C_xh", &P::cs_C_xh},
    {"C_pjbm", &P::cs_C_pjbm}, {"C_pjmc", &P::cs_C_pjmc}, {"C_cx", &P::cs_C_cx}, {"C_cd", &P::cs_C_cd},
    {"C_dw", &P::cs_C_dw}, {"C_sl", &P::cs_C_sl}, {"C_dj", &P::cs_C_dj}, {"C_je", &P::cs_C_je},
    {"C_hw", &P::cs_C_hw}, {"cqjzrq", &P::cs_cqjzrq}, {"kcjcrq", &P::cs_kcjcrq},
};
// The four xs_xsdj columns are listed twice on purpose of the table's shape: each fills two
// members, the plain one and the one ending in _2, so both hold the same value after a copy.
const NumCol kPriceNum[] = {
    {"lsdj_bl", &P::cs_lsdj_bl}, {"ycdj_bl", &P::cs_ycdj_bl}, {"pfdj_bl", &P::cs_pfdj_bl},
    {"dbdj_bl", &P::cs_dbdj_bl}, {"wbdj_bl", &P::cs_wbdj_bl}, {"cbjs", &P::cs_cbjs},
    {"xs_xsdja", &P::cs_xs_xsdja}, {"xs_xsdjb", &P::cs_xs_xsdjb}, {"xs_xsdjc", &P::cs_xs_xsdjc},
    {"xs_xsdjd", &P::cs_xs_xsdjd}, {"xs_xsdja", &P::cs_xs_xsdja_2}, {"xs_xsdjb", &P::cs_xs_xsdjb_2},
    {"xs_xsdjc", &P::cs_xs_xsdjc_2}, {"xs_xsdjd", &P::cs_xs_xsdjd_2},
};
// Values for whole numbers only; a stored fraction in one of these columns makes Integer throw.
const IntCol kPriceInt[] = {
    {"print_bt", &P::cs_print_bt}, {"print_bt_top", &P::cs_print_bt_top},
    {"print_zwdx", &P::cs_print_zwdx}, {"print_hjdx", &P::cs_print_hjdx},
    {"print_top", &P::cs_print_top}, {"print_left", &P::cs_print_left},
    {"print_zzcd", &P::cs_print_zzcd}, {"print_cz", &P::cs_print_cz}, {"print_tz", &P::cs_print_tz},
    {"xsd_xh", &P::cs_xsd_xh}, {"xsd_pjbm", &P::cs_xsd_pjbm}, {"xsd_pjmc", &P::cs_xsd_pjmc},
    {"xsd_cx", &P::cs_xsd_cx}, {"xsd_cd", &P::cs_xsd_cd}, {"xsd_dw", &P::cs_xsd_dw},
    {"xsd_sl", &P::cs_xsd_sl}, {"xsd_dj", &P::cs_xsd_dj}, {"xsd_je", &P::cs_xsd_je},
    {"xsd_hw", &P::cs_xsd_hw},
};

// Read from the newest RepairParameterPrint row. Without such a row these members keep what they
// held, except cs_dz_sswr, which SetFixedValues has already put back to "0".
const TextCol kRepairText[] = {
    {"jcd_scfj", &P::cs_jcd_scfj}, {"jcd_wxxm", &P::cs_jcd_wxxm}, {"jcd_wxll", &P::cs_jcd_wxll},
    {"pgd_scfj", &P::cs_pgd_scfj}, {"pgd_wxxm", &P::cs_pgd_wxxm}, {"jsd_table", &P::cs_jsd_table},
    {"jsd_bzxx", &P::cs_jsd_bzxx}, {"jsd_bzxx_hjj", &P::cs_jsd_bzxx_hjj}, {"wx_rqsel", &P::cs_wx_rqsel},
    {"wx_cwjs", &P::cs_wx_cwjs}, {"wxd_cphm", &P::cs_wxd_cphm}, {"wxd_hykh", &P::cs_wxd_hykh},
    {"wxd_shck", &P::cs_wxd_shck}, {"wx_glfbl_dy", &P::cs_wx_glfbl_dy},
    {"wx_txts_byhf", &P::cs_wx_txts_byhf}, {"wx_txts_bxdq", &P::cs_wx_txts_bxdq},
    {"wx_txts_clns", &P::cs_wx_txts_clns}, {"wx_txts_jszns", &P::cs_wx_txts_jszns},
    {"wxxm_jd", &P::cs_wxxm_jd}, {"wxll_jd", &P::cs_wxll_jd}, {"iccard_port", &P::cs_iccard_port},
    {"dz_sswr", &P::cs_dz_sswr}, {"mr_txts_yxrq", &P::cs_mr_txts_yxrq},
    {"mr_txts_dqby", &P::cs_mr_txts_dqby}, {"dx_hycz", &P::cs_dx_hycz}, {"dx_hyxf", &P::cs_dx_hyxf},
    {"dx_dqby", &P::cs_dx_dqby},
};
const IntCol kRepairInt[] = {{"pos_top", &P::cs_pos_top}, {"pos_left", &P::cs_pos_left}};
const NumCol kRepairNum[] = {{"jf_je", &P::cs_jf_je}, {"jf_jf", &P::cs_jf_jf}};

// All texts, so copying the company row involves no number conversion that could throw.
const TextCol kCompanyText[] = {
    {"gsmc", &P::cs_gsmc}, {"gsdz", &P::cs_gsdz}, {"gsdh", &P::cs_gsdh}, {"gscz", &P::cs_gscz},
    {"khyh", &P::cs_khyh}, {"gszh", &P::cs_gszh}, {"gszh2", &P::cs_gszh2}, {"dzyx", &P::cs_dzyx},
    {"zjxx", &P::cs_zjxx}, {"zycp", &P::cs_zycp}, {"bz1", &P::cs_bz1}, {"bz2", &P::cs_bz2},
    {"bz3", &P::cs_bz3}, {"bz4", &P::cs_bz4}, {"bz5", &P::cs_bz5}, {"bz6", &P::cs_bz6},
};

QString Text(const vcl::Query& q, const char* col) { return q.FieldByName(col).AsString(); }

// A stored number; the empty text counts as 0, any other text that is no number stops
// the refresh.
Decimal Number(const vcl::Query& q, const char* col) {
  // Trimming comes before the empty test, so a text of blanks also counts as 0.
  QString s = Text(q, col).trimmed();
  if (s.isEmpty()) return 0;
  const std::optional<Decimal> v = Decimal::Parse(s);
  if (!v) throw vcl::DbError(QStringLiteral("'%1' is not a valid floating point value (%2)").arg(s, col));
  return *v;
}

// Follows the same rules as Number but accepts whole numbers only: " 15 " gives 15, a blank text
// gives 0, and "15.0" throws.
int Integer(const vcl::Query& q, const char* col) {
  QString s = Text(q, col).trimmed();
  if (s.isEmpty()) return 0;
  bool ok = false;
  int v = s.toInt(&ok);
  if (!ok) throw vcl::DbError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(s, col));
  return v;
}

// The array sizes are deduced, so a new table entry needs no count changed. The query must be open
// and on a row. Texts are copied first, then decimals, then integers, directly into g_params; if a
// conversion throws, the members copied before it keep their new values.
template <size_t NT, size_t NN, size_t NI>
void CopyRow(const vcl::Query& q, const TextCol (&t)[NT], const NumCol (&n)[NN], const IntCol (&i)[NI]) {
  for (const auto& c : t) g_params.*(c.m) = Text(q, c.col);
  for (const auto& c : n) g_params.*(c.m) = Number(q, c.col);
  for (const auto& c : i) g_params.*(c.m) = Integer(q, c.col);
}

// Must run before the database rows are copied, because it also sets cs_dz_sswr, which the repair
// row may then replace. Run later, it would overwrite the stored value.
void SetFixedValues() {
  P& p = g_params;
  p.MsgTitle = "Sorvane软件";
  p.PrefixXS = "XS"; p.PrefixBJ = "BJ"; p.PrefixYS = "YS"; p.PrefixDB = "DB"; p.PrefixXT = "XT";
  p.PrefixDC = "DC"; p.PrefixCX = "CX"; p.PrefixRK = "RK"; p.PrefixDH = "DH"; p.PrefixRD = "RD";
  p.PrefixRT = "RT"; p.PrefixZZ = "ZZ"; p.PrefixPD = "PD"; p.PrefixXJ = "XJ"; p.PrefixRJ = "RJ";
  p.PrefixWX = "WX"; p.PrefixWGJ = "WGJ"; p.PrefixWJ = "WJ"; p.PrefixLL = "LL"; p.PrefixPG = "PG";
  p.PrefixTL = "TL"; p.PrefixXYS = "XYS"; p.PrefixRYF = "RYF"; p.PrefixWYS = "WYS"; p.PrefixSR = "SR";
  p.PrefixZC = "ZC"; p.PrefixLS = "LS"; p.PrefixCZ = "CZ"; p.PrefixJF = "JF"; p.PrefixXJD = "XJD";
  p.PrefixFW = "FW";
  // Fixed at the time of the refresh; it does not move on after midnight until the next one.
  p.TodayText = QDate::currentDate().toString("yyyy-MM-dd");
  p.BeautyListFrom = "2000-01-01";
  // A condition that holds for every row. It starts with " and", so it can only follow another
  // condition.
  p.BeautyListFilter = " and 1=1  ";
  p.HostId = "1";
  p.BeautyHostId = "1";
  p.MemberKeyPrefix = "Z";
  p.ServiceKeyPrefix = "Z";
  p.BeautyListAllDepts = "1";
  p.BeautyMsgTitle = "";
  p.CzPrintShowHandler = "1";
  p.PointsStep1 = p.PointsStep2 = p.PointsStep3 = p.PointsStep4 = 1;
  p.CardPortNo = 1;
  p.CardKeyText.clear();
  p.CardFee = 0;
  p.CardValueRate = 0;
  p.BeautyEntryFocus = "0";
  p.cs_dz_sswr = "0";
}

// Used when ParameterPrice has no row. It covers only part of the members that such a row fills;
// the others, such as cs_qt_dh, keep their earlier values.
void SetPriceDefaults(const QString& today) {
  P& p = g_params;
  p.cs_bf_path = DefaultBackupFolder();
  p.cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
  p.cs_rkbz = "FJJRK";
  // DerivePrices multiplies jhdj by these ratios: a jhdj of 100 gives lsdj 150, ycdj 140, pfdj
  // 130, dbdj 120 and wbdj 110.
  p.cs_lsdj_bl = 1.5_d; p.cs_ycdj_bl = 1.4_d; p.cs_pfdj_bl = 1.3_d; p.cs_dbdj_bl = 1.2_d; p.cs_wbdj_bl = 1.1_d;
  p.cs_jdmr = "KHMC";
  p.cs_jdmr_bmmc = "PJMC";
  p.cs_cbjs = 1000;
  p.cs_cbjbs = "0";
  p.cs_cqjzrq = today;
  p.cs_kcjcrq = today;
  p.cs_ck_search = "ZJ";
  p.cs_print_bt = 15; p.cs_print_bt_top = 5; p.cs_print_zwdx = 10; p.cs_print_hjdx = 10;
  p.cs_print_top = 3; p.cs_print_left = 3; p.cs_print_cz = 25; p.cs_print_tz = 15;
  p.cs_print_zc_yesno = "0";
  p.cs_print_hb = "否";
  p.cs_qt_dyys = "连续打印";
  p.cs_mr_dyys = "pos58小票打印";
  p.cs_mr_czdyys = "pos58小票打印";
}

// Takes the row with the lowest id for lb, while the settings tables are read from their highest
// id. The result stays text and does not pass through Number; "0" stands in when no row matches.
// It reuses the caller's query, so any result still needed must be read before the call.
QString FirstRatio(vcl::Query& q, const QString& lb) {
  q.SetSQL("select sl from DataDictionaryRepair where lb = :lb order by id asc limit 1");
  q.Bind("lb", lb);
  q.Open();
  QString v = q.IsEmpty() ? QStringLiteral("0") : q.FieldByName("sl").AsString();
  q.Close();
  return v;
}

}  // namespace

const ParamValues& Params() { return g_params; }
ParamValues& MutableParams() { return g_params; }

void RefreshParams(vcl::Connection& conn, const ParamEnvironment& env) {
  P& p = g_params;
  vcl::Query q(conn);
  SetFixedValues();

  // The highest id wins, so the newest row is the one in force and older rows are ignored.
  q.SetSQL("select * from RepairParameterPrint order by id desc limit 1");
  q.Open();
  if (!q.IsEmpty()) CopyRow(q, kRepairText, kRepairNum, kRepairInt);
  q.Close();

  p.cs_glfbl = FirstRatio(q, "管理费比例");
  p.cs_sjbl = FirstRatio(q, "税金比例");

  q.SetSQL("select * from ParameterPrice order by id desc limit 1");
  q.Open();
  // Taken once, so the defaults, the date parts and the bill period agree even if midnight passes
  // while the queries run.
  const QDate today = QDate::currentDate();
  if (q.IsEmpty()) {
    SetPriceDefaults(today.toString("yyyy-MM-dd"));
  } else {
    CopyRow(q, kPriceText, kPriceNum, kPriceInt);
    // Kept out of kPriceText because an empty path needs a fallback instead of being copied as it
    // is.
    QString bf = Text(q, "bf_path");
    p.cs_bf_path = bf.isEmpty() ? DefaultBackupFolder() : bf;
  }
  q.Close();

  p.cs_rkppbz_nock = p.cs_rkppbz;
  p.cs_rkppbz_nock.remove("a.ck=b.ck and", Qt::CaseSensitive);

  p.CurYear = today.toString("yyyy");
  p.CurMonth = today.toString("MM");
  p.CurDay = today.toString("dd");
  // Keeps only the stored day and moves it into the current month: "2023-05-25" read in March 2024
  // becomes "2024-03-25". The default, today's date, comes out unchanged. CurYear and CurMonth
  // must be set before this.
  p.cs_kcjcrq = p.CurYear + "-" + p.CurMonth + "-" + p.cs_kcjcrq.right(2);

  q.SetSQL("select * from CompanyInfo order by id desc limit 1");
  q.Open();
  // Loops directly instead of calling CopyRow, which needs all three kinds of table, and an array
  // cannot be empty. Without a row the earlier company data stays.
  if (!q.IsEmpty())
    for (const auto& c : kCompanyText) p.*(c.m) = Text(q, c.col);
  q.Close();

  const QString dir = env.workDir.isEmpty() ? QDir::currentPath() : env.workDir;
  QFile ini(dir + "/print.ini");
  // Three outcomes: a missing file gives "LPT1", a file that cannot be opened gives an empty port,
  // and a readable one gives its whole content.
  if (ini.exists()) {
    if (ini.open(QIODevice::ReadOnly)) {
      QByteArray bytes = ini.readAll();
      // The text ends at the first zero byte, and anything after it is dropped. No sections or
      // keys are parsed, and nothing is trimmed.
      int zero = bytes.indexOf('\0');
      if (zero >= 0) bytes.truncate(zero);
      p.PosPrinterPort = QString::fromLocal8Bit(bytes);
    } else {
      p.PosPrinterPort.clear();
    }
  } else {
    p.PosPrinterPort = "LPT1";
  }

  // Depends on cs_qt_dh and the date parts set above. On 7 March 2024, "1" gives "20240307", "2"
  // gives "202403", "3" gives "2024" and "4" gives an empty text. Any other setting leaves
  // BillPeriod as it was.
  if (p.cs_qt_dh == "1") p.BillPeriod = p.CurYear + p.CurMonth + p.CurDay;
  else if (p.cs_qt_dh == "2") p.BillPeriod = p.CurYear + p.CurMonth;
  else if (p.cs_qt_dh == "3") p.BillPeriod = p.CurYear;
  else if (p.cs_qt_dh == "4") p.BillPeriod.clear();
}

}  // namespace dealer
