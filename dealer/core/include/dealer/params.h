// Parameter values of the current account set. car_cs_fresh (RefreshParams) copies the
// stored settings into them after login and after every change of a setting; the modules
// read them only from here. Texts are strings, numbers exact decimals, integers ints.
#pragma once
#include <QString>

#include "dealer/decimal.h"

namespace vcl {
class Connection;
}

namespace dealer {

struct ParamValues {
  // Fixed values, set again by every refresh.
  QString MsgTitle, TodayText, HostId, BeautyHostId, MemberKeyPrefix, ServiceKeyPrefix;
  QString BeautyListFrom, BeautyListFilter, BeautyListAllDepts, BeautyEntryFocus, BeautyMsgTitle;
  QString CzPrintShowHandler, CardKeyText;
  int PointsStep1 = 0, PointsStep2 = 0, PointsStep3 = 0, PointsStep4 = 0, CardPortNo = 0;
  Decimal CardFee = 0, CardValueRate = 0;

  // Bill-number prefixes.
  QString PrefixXS, PrefixBJ, PrefixYS, PrefixDB, PrefixXT, PrefixDC, PrefixCX;
  QString PrefixRK, PrefixDH, PrefixRD, PrefixRT, PrefixZZ, PrefixPD, PrefixXJ, PrefixRJ;
  QString PrefixWX, PrefixWGJ, PrefixWJ, PrefixLL, PrefixPG, PrefixTL;
  QString PrefixXYS, PrefixRYF, PrefixWYS, PrefixSR, PrefixZC, PrefixLS, PrefixCZ, PrefixJF;
  QString PrefixXJD, PrefixFW;

  // ParameterPrice: receiving.
  Decimal cs_lsdj_bl = 0, cs_ycdj_bl = 0, cs_pfdj_bl = 0, cs_dbdj_bl = 0, cs_wbdj_bl = 0;
  QString cs_rkppbz, cs_rkbz, cs_rk_mrzd, cs_rk_cxfs, cs_rk_dy, cs_rk_lock, cs_rk_lock_pjmc;
  QString cs_rkdr_wbjm, cs_rk_bmcx, cs_rk_mccx, cs_rk_kcsx, cs_rk_kcxx;
  // ParameterPrice: sales.
  Decimal cs_xs_xsdja = 0, cs_xs_xsdjb = 0, cs_xs_xsdjc = 0, cs_xs_xsdjd = 0;
  Decimal cs_xs_xsdja_2 = 0, cs_xs_xsdjb_2 = 0, cs_xs_xsdjc_2 = 0, cs_xs_xsdjd_2 = 0;
  QString cs_xsd_xsdj, cs_jdmr, cs_jdmr_bmmc, cs_ck_search, cs_xs_ckcx, cs_xs_ckpx;
  QString cs_xs_gjcx1, cs_xs_gjcx2, cs_xs_gjcx3, cs_xsd_tycx, cs_xsd_gbwz, cs_xs_cksl, cs_xs_cksj;
  QString cs_cbjbs, cs_cbjmm, cs_cbjjs, cs_xs_dy, cs_xs_symm, cs_xs_kdmm;
  Decimal cs_cbjs = 0;
  // ParameterPrice: other.
  QString cs_qt_dh, cs_qt_bmcx, cs_qt_mccx, cs_qt_xsjj, cs_xs_gzjgqy, cs_qt_ckmc, cs_qt_cxck;
  QString cs_qt_cxxs, cs_qt_xskey, cs_qt_main, cs_xsd_winmax, cs_rkd_winmax, cs_mrtx_show;
  QString cs_info_type, cs_info_link, cs_bf_path;
  // ParameterPrice: printing.
  QString cs_qt_dyys, cs_wxd_printname, cs_mr_dyys, cs_mr_czdyys, cs_print_zc_yesno, cs_print_hb;
  QString cs_C_bthh;
  int cs_print_bt = 0, cs_print_bt_top = 0, cs_print_zwdx = 0, cs_print_hjdx = 0, cs_print_top = 0;
  int cs_print_left = 0, cs_print_zzcd = 0, cs_print_cz = 0, cs_print_tz = 0;
  int cs_xsd_xh = 0, cs_xsd_pjbm = 0, cs_xsd_pjmc = 0, cs_xsd_cx = 0, cs_xsd_cd = 0;
  int cs_xsd_dw = 0, cs_xsd_sl = 0, cs_xsd_dj = 0, cs_xsd_je = 0, cs_xsd_hw = 0;
  QString cs_C_xh, cs_C_pjbm, cs_C_pjmc, cs_C_cx, cs_C_cd, cs_C_dw, cs_C_sl, cs_C_dj, cs_C_je, cs_C_hw;
  // ParameterPrice: dates of the month-end closing.
  QString cs_cqjzrq, cs_kcjcrq;

  // RepairParameterPrint.
  QString cs_jcd_scfj, cs_jcd_wxxm, cs_jcd_wxll, cs_pgd_scfj, cs_pgd_wxxm, cs_jsd_table, cs_jsd_bzxx;
  QString cs_jsd_bzxx_hjj, cs_wx_rqsel, cs_wx_cwjs, cs_wxd_cphm, cs_wxd_hykh, cs_wxd_shck;
  QString cs_wx_glfbl_dy, cs_wx_txts_byhf, cs_wx_txts_bxdq, cs_wx_txts_clns, cs_wx_txts_jszns;
  QString cs_wxxm_jd, cs_wxll_jd, cs_iccard_port, cs_dz_sswr, cs_mr_txts_yxrq, cs_mr_txts_dqby;
  QString cs_dx_hycz, cs_dx_hyxf, cs_dx_dqby;
  int cs_pos_top = 0, cs_pos_left = 0;
  Decimal cs_jf_je = 0, cs_jf_jf = 0;

  // DataDictionaryRepair ratios.
  QString cs_glfbl, cs_sjbl;

  // CompanyInfo.
  QString cs_gsmc, cs_gsdz, cs_gsdh, cs_gscz, cs_khyh, cs_gszh, cs_gszh2, cs_dzyx, cs_zjxx, cs_zycp;
  QString cs_bz1, cs_bz2, cs_bz3, cs_bz4, cs_bz5, cs_bz6;

  // Derived values.
  QString cs_rkppbz_nock;  // cs_rkppbz without "a.ck=b.ck and"
  QString BillPeriod;      // period part of bill numbers
  QString PosPrinterPort;  // receipt printer port from "print.ini"
  QString CurYear, CurMonth, CurDay;  // date texts of the last refresh
};

const ParamValues& Params();
ParamValues& MutableParams();

// Where RefreshParams looks for things outside the database.
struct ParamEnvironment {
  QString programDir;  // folder of the program, without trailing separator
  QString workDir;     // folder of "print.ini" (the current folder when empty)
};

// car_cs_fresh: loads every parameter value from the account set on `conn`. Throws
// vcl::DbError on a database error or a stored number that cannot be read; the values
// set before the failing step keep their new values.
void RefreshParams(vcl::Connection& conn, const ParamEnvironment& env);

}  // namespace dealer
