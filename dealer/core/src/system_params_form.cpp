/*
 * Builds the system settings dialog from one table of control definitions and moves values between
 * its tabs and the settings tables. BuildPage creates the widgets of a page, ShowPage fills the
 * lists that depend on the computer or the database and loads the newest row, and SavePage
 * collects the controls and writes what changed. The controls_ map, keyed by control name, links
 * these steps, and shown_ remembers per page the values it was loaded from. Tab index, Page value
 * and the per-page name arrays must stay in the same order. The account set tab takes its own path
 * for showing and saving.
 */
#include "dealer/system_params_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/backup.h"
#include "dealer/backup_form.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/main_window.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "report/preview.h"
#include "vcl/ime.h"

namespace dealer {

using sysparams::KeyFilter;
using sysparams::Values;

// One control of a page and how it shows and stores its column.
//   T text box, P password box (never shows the stored hash), F check box ("1"/"0", or
//   `value` "on|off"), R radio button (`value` is what it stores; buttons of one column
//   form a group), B radio button storing "1"/"0" in its own column, C combo box
//   (`value` lists the entries, "|"-separated), S spin box, M a part of the receiving
//   match rule (its column name is the rule's term).
struct TForm_sjwh_xtcs::ControlDef {
  // Selects both the tab the control is built on and, through TableOf, the table its column lives
  // in.
  Page page;
  char kind;
  // Title of the box and also its key: entries of one page with the same text share a box even
  // when they stand apart in the table, as the two runs of "出库查询" do.
  const char* group;
  // Object name and key in controls_. That map covers all pages, so a name used twice would
  // replace the earlier control there, and loading and saving would no longer reach it.
  const char* name;
  const char* caption;
  // Written into SQL as a column name on save, so it must pass the identifier check in
  // SaveNewestRow. For kind M it is a term inside the rkppbz column instead of a column of its
  // own.
  const char* column;
  // For a text box this is the text shown while the table has no row yet; once a row exists,
  // loading replaces it, even with an empty value.
  const char* value = "";
  unsigned flags = 0;
  KeyFilter filter = KeyFilter::Any;
};

namespace {

// These are bits combined with |, as in kHidden | kFallback, so a new flag needs the next unused
// power of two.
enum : unsigned {
  kZero = 1,       // an empty box is stored as "0"
  kFallback = 2,   // the radio button a stored value no other button names selects
  kHidden = 4,     // in a hidden group: still shown and saved
  kEditable = 8,   // combo box with a free text
  kDisabled = 16,  // shown, not changeable
};

using F = KeyFilter;
using TForm = TForm_sjwh_xtcs;

// The order here is the order on screen, and boxes appear in the order of their first entry. The M
// entries must stay in the order pjbm, pjmc, cx, cd, ck, because CollectControls hands their
// states to MatchRule by position. Each radio column has exactly one kFallback button, so an empty
// or unknown stored value still selects something.
const TForm::ControlDef kControlDefs[] = {
    // ---- 公司信息
    {TForm::Company, 'T', "公司信息", "gsmc", "公司名称:", "gsmc"},
    {TForm::Company, 'T', "公司信息", "gsdz", "公司地址:", "gsdz"},
    {TForm::Company, 'T', "公司信息", "gsdh", "公司电话:", "gsdh"},
    {TForm::Company, 'T', "公司信息", "gscz", "公司传真:", "gscz"},
    {TForm::Company, 'T', "公司信息", "yzbm", "邮政编码:", "yzbm"},
    {TForm::Company, 'T', "公司信息", "dzyx", "电子邮箱:", "dzyx"},
    {TForm::Company, 'T', "公司信息", "gswz", "公司网址:", "gswz"},
    {TForm::Company, 'T', "公司信息", "gszh", "帐号(一):", "gszh"},
    {TForm::Company, 'T', "公司信息", "khyh", "开户银行:", "khyh"},
    {TForm::Company, 'T', "公司信息", "gssh", "公司税号:", "gssh"},
    {TForm::Company, 'T', "公司信息", "zjxx", "注脚信息:", "zjxx"},
    {TForm::Company, 'T', "公司信息", "zycp", "主营产品:", "zycp"},
    {TForm::Company, 'T', "公司信息", "lxr", "联系人:", "lxr"},
    {TForm::Company, 'T', "公司信息", "sj", "手机:", "sj"},
    {TForm::Company, 'T', "公司信息", "gszh2", "帐号(二):", "gszh2"},
    {TForm::Company, 'T', "(打印备注1-6适用于默认打印二种格式)", "bz1", "打印备注一:", "bz1"},
    {TForm::Company, 'T', "(打印备注1-6适用于默认打印二种格式)", "bz2", "打印备注二:", "bz2"},
    {TForm::Company, 'T', "(打印备注1-6适用于默认打印二种格式)", "bz3", "打印备注三:", "bz3"},
    {TForm::Company, 'T', "(打印备注1-6适用于默认打印二种格式)", "bz4", "打印备注四:", "bz4"},
    {TForm::Company, 'T', "(打印备注1-6适用于默认打印二种格式)", "bz5", "打印备注五:", "bz5"},
    {TForm::Company, 'T', "(打印备注1-6适用于默认打印二种格式)", "bz6", "打印备注六:", "bz6"},
    // ---- 进货参数 (price ratios are never below zero: a minus would make every price negative)
    {TForm::Receiving, 'T', "价格比率", "lsdj_bl", "零售单价:", "lsdj_bl", "1.5", kZero, F::UnsignedDecimal},
    {TForm::Receiving, 'T', "价格比率", "ycdj_bl", "一次单价:", "ycdj_bl", "1.3", kZero, F::UnsignedDecimal},
    {TForm::Receiving, 'T', "价格比率", "pfdj_bl", "批发单价:", "pfdj_bl", "1.2", kZero, F::UnsignedDecimal},
    {TForm::Receiving, 'T', "价格比率", "dbdj_bl", "调拨单价:", "dbdj_bl", "1.1", kZero, F::UnsignedDecimal},
    {TForm::Receiving, 'T', "价格比率", "wbdj_bl", "外埠单价:", "wbdj_bl", "1.0", kZero, F::UnsignedDecimal},
    {TForm::Receiving, 'M', "入库匹配标准 (同一配件的标准)", "pjbm", "配件编码", "pjbm", "1", kDisabled},
    {TForm::Receiving, 'M', "入库匹配标准 (同一配件的标准)", "pjmc", "配件名称", "pjmc", "1", kDisabled},
    {TForm::Receiving, 'M', "入库匹配标准 (同一配件的标准)", "cx", "车型", "cx", "", kDisabled},
    {TForm::Receiving, 'M', "入库匹配标准 (同一配件的标准)", "cd", "产地", "cd", "", kDisabled},
    {TForm::Receiving, 'M', "入库匹配标准 (同一配件的标准)", "ck", "仓库", "ck", "1", kDisabled},
    {TForm::Receiving, 'R', "入库方式", "R_jjrk", "加权平均", "rkbz", "JJRK"},
    {TForm::Receiving, 'R', "入库方式", "R_fjjrk", "非均价入库", "rkbz", "FJJRK", kFallback},
    {TForm::Receiving, 'R', "入库方式", "R_gbjj", "先入为主", "rkbz", "GBJJ"},
    {TForm::Receiving, 'R', "入库方式", "R_hrwz", "后入为主", "rkbz", "HRWZ"},
    {TForm::Receiving, 'R', "默认焦点设置", "R_rkmrzd_gys", "供应商名称", "rk_mrzd", "GYS"},
    {TForm::Receiving, 'R', "默认焦点设置", "R_rkmrzd_pjbm", "配件编码", "rk_mrzd", "PJBM"},
    {TForm::Receiving, 'R', "默认焦点设置", "R_rkmrzd_pjmc", "配件名称", "rk_mrzd", "PJMC", kFallback},
    {TForm::Receiving, 'R', "入库查询方式", "R_rkcxfs_kc", "查询库存", "rk_cxfs", "1"},
    {TForm::Receiving, 'R', "入库查询方式", "R_rkcxfs_sx", "查询属性", "rk_cxfs", "0", kFallback},
    {TForm::Receiving, 'F', "进货审核设置", "C_jhsh", "审核单据", "rk_sh", "", kHidden},
    {TForm::Receiving, 'R', "默认打印设置", "R_rkdy_zzdy", "直接打印", "rk_dy", "1"},
    {TForm::Receiving, 'R', "默认打印设置", "R_rkdy_dyyl", "打印预览", "rk_dy", "0", kFallback},
    {TForm::Receiving, 'R', "配件编码/名称锁定", "R_rklock_zc", "正常", "rk_lock", "2"},
    {TForm::Receiving, 'R', "配件编码/名称锁定", "R_rklock_dx", "大写", "rk_lock", "1"},
    {TForm::Receiving, 'R', "配件编码/名称锁定", "R_rklock_xx", "小写", "rk_lock", "0", kFallback},
    {TForm::Receiving, 'C', "配件编码/名称锁定", "rklock_pjmc", "输入法:", "rk_lock_pjmc", "", kEditable},
    {TForm::Receiving, 'F', "入库导入Excel", "C_rkdr_wbjm", "生成五笔简码", "rkdr_wbjm"},
    {TForm::Receiving, 'T', "库存上下限", "rk_kcsx", "库存上限", "rk_kcsx", "50", kZero, F::Decimal},
    {TForm::Receiving, 'T', "库存上下限", "rk_kcxx", "库存下限", "rk_kcxx", "1", kZero, F::Decimal},
    {TForm::Receiving, 'R', "编码/名称查询", "R_rk_bmcx1", "编码从首位查询", "rk_bmcx", "1"},
    {TForm::Receiving, 'R', "编码/名称查询", "R_rk_bmcx2", "编码从末位查询", "rk_bmcx", "2"},
    {TForm::Receiving, 'R', "编码/名称查询", "R_rk_bmcx3", "从任意位置查询", "rk_bmcx", "3", kFallback},
    {TForm::Receiving, 'R', "编码/名称查询", "R_rk_mccx1", "名称从首位查询", "rk_mccx", "1"},
    {TForm::Receiving, 'R', "编码/名称查询", "R_rk_mccx2", "名称从末位查询", "rk_mccx", "2"},
    {TForm::Receiving, 'R', "编码/名称查询", "R_rk_mccx3", "从任意位置查询", "rk_mccx", "3", kFallback},
    // ---- 销售参数
    {TForm::SalesPage, 'T', "销售价格比率", "xs_xsdja", "销售单价(客户A) ＝ 销售单价×", "xs_xsdja", "0.6", kZero, F::UnsignedDecimal},
    {TForm::SalesPage, 'T', "销售价格比率", "xs_xsdjb", "销售单价(客户B) ＝ 销售单价×", "xs_xsdjb", "0.7", kZero, F::UnsignedDecimal},
    {TForm::SalesPage, 'T', "销售价格比率", "xs_xsdjc", "销售单价(客户C) ＝ 销售单价×", "xs_xsdjc", "0.8", kZero, F::UnsignedDecimal},
    {TForm::SalesPage, 'T', "销售价格比率", "xs_xsdjd", "销售单价(客户D) ＝ 销售单价×", "xs_xsdjd", "0.9", kZero, F::UnsignedDecimal},
    {TForm::SalesPage, 'R', "销售价格比率", "R_xsj1", "按销售价ABCD和客户类别对应方式", "xsd_xsdj", "0", kFallback},
    {TForm::SalesPage, 'R', "销售价格比率", "R_xsj2", "按原销售价比率方式", "xsd_xsdj", "1"},
    {TForm::SalesPage, 'R', "默认焦点设置", "R_khmc", "客户名称", "jdmr", "KHMC"},
    {TForm::SalesPage, 'R', "默认焦点设置", "R_xssk", "销售上框 →", "jdmr", "XSSK", kFallback},
    {TForm::SalesPage, 'R', "默认焦点设置", "R_pjbm", "配件编码", "jdmr_bmmc", "PJBM"},
    {TForm::SalesPage, 'R', "默认焦点设置", "R_pjmc", "配件名称", "jdmr_bmmc", "PJMC", kFallback},
    {TForm::SalesPage, 'R', "默认焦点设置", "R_cx", "车型", "jdmr_bmmc", "CX"},
    {TForm::SalesPage, 'R', "出库查询", "R_tc", "弹出窗口查询", "ck_search", "TC"},
    {TForm::SalesPage, 'R', "出库查询", "R_zj", "直接查询", "ck_search", "ZJ", kFallback},
    {TForm::SalesPage, 'F', "成本价", "cbjbs", "使用成本价密码", "cbjbs"},
    {TForm::SalesPage, 'P', "成本价", "cbjmm", "成本价密码", "cbjmm"},
    {TForm::SalesPage, 'F', "成本价", "cbjjs", "使用成本价基数", "cbjjs"},
    {TForm::SalesPage, 'T', "成本价", "cbjs", "成本价基数", "cbjs", "1000", kZero, F::Decimal},
    {TForm::SalesPage, 'F', "出库警界限设置", "C_ckjj_syys", "使用颜色显示", "xs_syysxs", "", kHidden},
    {TForm::SalesPage, 'F', "出库审核设置", "C_cksh", "审核单据", "xs_sh", "", kHidden},
    {TForm::SalesPage, 'R', "出库查询", "R_ckcx_1", "配件编码,车型  配件名称,车型 查询", "xs_ckcx", "1"},
    {TForm::SalesPage, 'R', "出库查询", "R_ckcx_2", "配件编码 配件名称 车型 独立查询", "xs_ckcx", "0", kFallback},
    {TForm::SalesPage, 'C', "出库查询", "xs_ckpx", "出库查询排序：", "xs_ckpx", "ID|配件编码|配件名称|车型|产地|仓库"},
    {TForm::SalesPage, 'R', "通用车型", "R_tycx1", "不显示", "xsd_tycx", "1"},
    {TForm::SalesPage, 'R', "通用车型", "R_tycx2", "显示通用车型", "xsd_tycx", "2"},
    {TForm::SalesPage, 'R', "通用车型", "R_tycx3", "显示备注", "xsd_tycx", "3"},
    {TForm::SalesPage, 'R', "通用车型", "R_tycx4", "显示通用车型和备注", "xsd_tycx", "4", kFallback},
    {TForm::SalesPage, 'R', "默认打印设置", "R_xs_zzdy", "直接打印", "xs_dy", "1"},
    {TForm::SalesPage, 'R', "默认打印设置", "R_xs_dyyl", "打印预览", "xs_dy", "0", kFallback},
    {TForm::SalesPage, 'F', "开单密码", "R_ckkd_symm", "使用密码开单", "xs_symm"},
    {TForm::SalesPage, 'P', "开单密码", "xs_kdmm", "开单密码", "xs_kdmm"},
    {TForm::SalesPage, 'R', "光标位置", "R_xs_gbwz1", "列表原位置", "xsd_gbwz", "0", kFallback},
    {TForm::SalesPage, 'R', "光标位置", "R_xs_gbwz2", "速查条件位置", "xsd_gbwz", "1"},
    {TForm::SalesPage, 'F', "出库限制", "C_ck_xylck", "允许配件小于等于零出库", "xs_cksl"},
    {TForm::SalesPage, 'F', "出库限制", "C_ck_cbjck", "允许配件低于成本价出库", "xs_cksj"},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_pjbm", "配件编码", "xs_gjcx1", "1"},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_pjmc", "配件名称", "xs_gjcx1", "0", kFallback},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_qbkc", "全部库存", "xs_gjcx2", "2"},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_dylkc", "库存>0", "xs_gjcx2", "1"},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_xylkc", "库存<=0", "xs_gjcx2", "0", kFallback},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_qbcx", "全部查询", "xs_gjcx3", "2"},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_bmcx", "编码查询", "xs_gjcx3", "1"},
    {TForm::SalesPage, 'R', "高级查询选项设置", "R_ckgjcx_mccx", "名称查询", "xs_gjcx3", "0", kFallback},
    // ---- 其他参数
    {TForm::Other, 'R', "单据编号设置", "R_ckdh_1", "年月日 + 流水号", "qt_dh", "1"},
    {TForm::Other, 'R', "单据编号设置", "R_ckdh_2", "年月 + 流水号", "qt_dh", "2"},
    {TForm::Other, 'R', "单据编号设置", "R_ckdh_3", "年 + 流水号", "qt_dh", "3"},
    {TForm::Other, 'R', "单据编号设置", "R_ckdh_4", "流水号", "qt_dh", "4", kFallback},
    {TForm::Other, 'R', "出库开单/编码查询设置", "R_qt_bmcx1", "编码从首位查询", "qt_bmcx", "1"},
    {TForm::Other, 'R', "出库开单/编码查询设置", "R_qt_bmcx2", "编码从末位查询", "qt_bmcx", "2"},
    {TForm::Other, 'R', "出库开单/编码查询设置", "R_qt_bmcx3", "从任意位置查询", "qt_bmcx", "3", kFallback},
    {TForm::Other, 'R', "出库开单/编码查询设置", "R_qt_mccx1", "名称从首位查询", "qt_mccx", "1"},
    {TForm::Other, 'R', "出库开单/编码查询设置", "R_qt_mccx2", "名称从末位查询", "qt_mccx", "2"},
    {TForm::Other, 'R', "出库开单/编码查询设置", "R_qt_mccx3", "从任意位置查询", "qt_mccx", "3", kFallback},
    {TForm::Other, 'F', "库存结存", "R_qt_syjc", "使用结存", "qt_syjc"},
    {TForm::Other, 'S', "库存结存", "qt_jcrq", "月结存日", "qt_jcrq"},
    {TForm::Other, 'R', "销售价格跟踪", "R_qt_xsjj1", "跟踪上次销售单价", "qt_xsjj", "1"},
    {TForm::Other, 'R', "销售价格跟踪", "R_qt_xsjj2", "默认销售单价", "qt_xsjj", "2"},
    {TForm::Other, 'R', "销售价格跟踪", "R_qt_xsjj3", "默认批发单价", "qt_xsjj", "3"},
    {TForm::Other, 'R', "销售价格跟踪", "R_qt_xsjj4", "默认调拨单价", "qt_xsjj", "4", kFallback},
    {TForm::Other, 'F', "销售价格跟踪", "C_xs_gzjgqy", "启用销售价格跟踪", "xs_gzjgqy"},
    {TForm::Other, 'C', "默认仓库", "xs_ckmc", "默认仓库名称", "qt_ckmc", "", kEditable},
    {TForm::Other, 'F', "默认仓库", "C_cx_mrck", "销售只查询默认仓库配件", "qt_cxck"},
    {TForm::Other, 'F', "默认仓库", "C_xs_mrck", "只销售默认仓库配件", "qt_cxxs"},
    {TForm::Other, 'R', "查询条件精确/模糊设置", "R_qt_jqcx", "精确查询", "qt_mhcx", "1", kHidden},
    {TForm::Other, 'R', "查询条件精确/模糊设置", "R_qt_mhcx", "模糊查询", "qt_mhcx", "0", kHidden | kFallback},
    {TForm::Other, 'F', "开单窗口", "C_xsd_winmax", "销售单开单窗口,打开默认最大化", "xsd_winmax"},
    {TForm::Other, 'F', "开单窗口", "C_rkd_winmax", "入库单开单窗口,打开默认最大化", "rkd_winmax"},
    {TForm::Other, 'R', "主界面导航默认模块", "R_main_mrgl", "美容管理", "qt_main", "1"},
    {TForm::Other, 'R', "主界面导航默认模块", "R_main_wxgl", "维修管理", "qt_main", "0", kFallback},
    {TForm::Other, 'R', "快捷键设置 (空格键：)", "R_key_xs", "销售单", "qt_xskey", "1"},
    {TForm::Other, 'R', "快捷键设置 (空格键：)", "R_key_ys", "销售订货单", "qt_xskey", "0", kFallback},
    {TForm::Other, 'R', "短信平台设置", "R_info_type1", "系统自带", "info_type", "0"},
    {TForm::Other, 'R', "短信平台设置", "R_info_type2", "接入方式", "info_type", "1", kFallback},
    {TForm::Other, 'T', "短信平台设置", "info_link", "接入网址", "info_link"},
    {TForm::Other, 'T', "数据备份路径", "datapath", "备份路径", "bf_path"},
    {TForm::Other, 'F', "每日提醒", "C_mrtx_show", "启用每日提醒弹出窗口", "mrtx_show"},
    // ---- 打印参数
    {TForm::Print, 'C', "打印样式", "dy_dyys", "入库/出库单打印样式", "qt_dyys", "默认打印|默认打印(表格)|连纸打印|固定行数打印一|固定行数打印二"},
    {TForm::Print, 'C', "打印样式", "wxd_printname", "指定维修单打印机", "wxd_printname", "", kEditable},
    {TForm::Print, 'C', "打印样式", "mr_dyys", "美容结帐打印样式", "mr_dyys", "A4打印|pos58小票打印|"},
    {TForm::Print, 'C', "打印样式", "mr_czdyys", "美容充值打印样式(积分兑换)", "mr_czdyys", "A4打印|pos58小票打印|"},
    {TForm::Print, 'T', "打印设置", "dy_dydk", "打印端口", "qt_dydk"},
    {TForm::Print, 'T', "打印设置", "dy_tzhs", "退纸行数", "print_tz", "", kZero, F::Digits},
    {TForm::Print, 'T', "打印设置", "dy_zzhs", "走纸行数", "print_cz", "", kZero, F::Digits},
    {TForm::Print, 'T', "打印设置", "dy_zzcd", "纸张高度", "print_zzcd", "", kZero, F::Digits},
    {TForm::Print, 'T', "打印设置", "dy_left", "左边距", "print_left", "", kZero, F::Digits},
    {TForm::Print, 'T', "打印设置", "dy_top", "上边距", "print_top", "", kZero, F::Digits},
    {TForm::Print, 'C', "打印设置", "print_bt_top", "标题上边距", "print_bt_top", "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15", kZero | kEditable, F::Digits},
    {TForm::Print, 'C', "打印设置", "print_zwdx", "正文大小", "print_zwdx", "9|10|11|12", kZero | kEditable, F::Digits},
    {TForm::Print, 'C', "打印设置", "print_bt", "标题大小", "print_bt", "15|16|17|18|19|20|21|22|23|24|25", kZero | kEditable, F::Digits},
    {TForm::Print, 'C', "打印设置", "print_hjdx", "合计大小", "print_hjdx", "9|10|11|12", kZero | kEditable, F::Digits},
    {TForm::Print, 'F', "打印设置", "print_zc_yesno", "使用退纸", "print_zc_yesno"},
    {TForm::Print, 'F', "打印设置", "print_hb", "打印徽标", "print_hb", "是|否"},
    {TForm::Print, 'F', "打印设置", "C_bthh", "标题换行", "C_bthh"},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_xh", "序号", "xsd_xh", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_pjbm", "配件编码", "xsd_pjbm", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_pjmc", "配件名称", "xsd_pjmc", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_cx", "车型", "xsd_cx", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_cd", "产地", "xsd_cd", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_dw", "单位", "xsd_dw", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_sl", "数量", "xsd_sl", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_dj", "单价", "xsd_dj", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_je", "金额", "xsd_je", "", kZero, F::Digits},
    {TForm::Print, 'T', "字段设置 (左边距)", "xsd_hw", "货位", "xsd_hw", "", kZero, F::Digits},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_xh", "序号", "C_xh"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_pjbm", "配件编码", "C_pjbm"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_pjmc", "配件名称", "C_pjmc"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_cx", "车型", "C_cx"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_cd", "产地", "C_cd"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_dw", "单位", "C_dw"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_sl", "数量", "C_sl"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_dj", "单价", "C_dj"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_je", "金额", "C_je"},
    {TForm::Print, 'F', "字段设置 (不显示)", "C_hw", "货位", "C_hw"},
    // ---- 维修参数
    {TForm::RepairPage, 'F', "接车单打印设置", "jcd_scfj", "打印随车附件", "jcd_scfj"},
    {TForm::RepairPage, 'F', "接车单打印设置", "jcd_wxxm", "打印维修项目", "jcd_wxxm"},
    {TForm::RepairPage, 'F', "接车单打印设置", "jcd_wxll", "打印维修材料", "jcd_wxll"},
    {TForm::RepairPage, 'F', "派工单打印设置", "pgd_scfj", "打印随车附件", "pgd_scfj", "", kHidden},
    {TForm::RepairPage, 'F', "派工单打印设置", "pgd_wxxm", "打印维修项目", "pgd_wxxm", "", kHidden},
    {TForm::RepairPage, 'F', "结算单(财务单)打印设置", "jsd_table", "打印表格", "jsd_table", "", kHidden},
    {TForm::RepairPage, 'F', "结算单(财务单)打印设置", "jsd_bzxx", "打印备注信息", "jsd_bzxx", "", kHidden},
    {TForm::RepairPage, 'T', "结算单(财务单)打印设置", "jsd_bzxx_hjj", "行间距", "jsd_bzxx_hjj", "", kHidden, F::UnsignedDecimal},
    {TForm::RepairPage, 'F', "维修单完工/结算日期", "C_wx_rqsel", "状态：默认选择", "wx_rqsel"},
    {TForm::RepairPage, 'F', "维修领料手工录入 (不计入：虚开 计入：不考虑库存)", "C_wx_cwjs", "金额计入财务结算单", "wx_cwjs"},
    {TForm::RepairPage, 'B', "维修单开单默认焦点", "C_wxd_cphm", "车牌号码", "wxd_cphm"},
    {TForm::RepairPage, 'B', "维修单开单默认焦点", "C_wxd_hykh", "会员卡号", "wxd_hykh"},
    {TForm::RepairPage, 'F', "维修领料", "C_wxd_shck", "维修领料需要审核才出库", "wxd_shck"},
    {TForm::RepairPage, 'F', "维修单管理费", "C_wx_glfbl_dy", "只按材料费计算,不计工时费", "wx_glfbl_dy"},
    {TForm::RepairPage, 'T', "提醒 (天提醒)", "wx_txts_byhf", "保养回访提前", "wx_txts_byhf", "0"},
    {TForm::RepairPage, 'T', "提醒 (天提醒)", "wx_txts_bxdq", "保险到期提前", "wx_txts_bxdq", "0"},
    {TForm::RepairPage, 'T', "提醒 (天提醒)", "wx_txts_clns", "车辆年审提前", "wx_txts_clns", "0"},
    {TForm::RepairPage, 'T', "提醒 (天提醒)", "wx_txts_jszns", "驾驶证年审提前", "wx_txts_jszns", "0"},
    // ---- 美容参数
    {TForm::Beauty, 'C', "IC卡读卡器设置", "cardread_port", "读卡器端口", "iccard_port"},
    {TForm::Beauty, 'T', "小票打印设置", "pos_top", "上边距", "pos_top", "", kZero, F::Digits},
    {TForm::Beauty, 'T', "小票打印设置", "pos_left", "左边距", "pos_left", "", kZero, F::Digits},
    {TForm::Beauty, 'R', "会员卡打折设置", "dz_sswr2", "打折后保留二位小数", "dz_sswr", "2"},
    {TForm::Beauty, 'R', "会员卡打折设置", "dz_sswr1", "打折后保留一位小数", "dz_sswr", "1"},
    {TForm::Beauty, 'R', "会员卡打折设置", "dz_sswr", "打折后四舍五入取整", "dz_sswr", "0", kFallback},
    {TForm::Beauty, 'T', "提醒 (天提醒)", "mr_txts_yxrq", "会员卡到有效期提前", "mr_txts_yxrq", "0"},
    {TForm::Beauty, 'T', "提醒 (天提醒)", "mr_txts_dqby", "美容保养回访提前", "mr_txts_dqby", "0"},
    {TForm::Beauty, 'T', "提醒 (天提醒)", "mr_txts_fwxmhf", "服务项目回访提前", "mr_txts_fwxmhf", "0"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_hycz", "会员充值", "dx_hycz"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_hyxf", "会员消费", "dx_hyxf"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_kyxq", "会员卡到有效期", "dx_kyxq"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_dqby", "美容保养回访", "dx_dqby"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_wxbyhf", "维修保养回访", "dx_wxbyhf"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_clbxdq", "车辆保险到期", "dx_clbxdq"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_clns", "车辆年审", "dx_clns"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_jszns", "驾驶证年审", "dx_jszns"},
    {TForm::Beauty, 'F', "是否默认发送短信", "dx_fwxmhf", "美容服务项目回访", "dx_fwxmhf"},
    {TForm::Beauty, 'T', "积分设置", "jf_je", "元积", "jf_je", "", 0, F::Digits},
    {TForm::Beauty, 'T', "积分设置", "jf_jf", "分", "jf_jf", "", 0, F::Digits},
};

// Swallows the keys a number box refuses; Backspace and editing keys pass.
class KeyFilterObject : public QObject {
 public:
  // The line edit becomes the parent, so the filter is deleted together with the box it points to
  // and needs no other owner.
  KeyFilterObject(QLineEdit* edit, KeyFilter filter) : QObject(edit), edit_(edit), filter_(filter) {}
  // Returning true swallows the key before the box sees it. Only key presses are looked at, so
  // pasted text gets past this filter and is checked by AcceptsText when the page is saved.
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    const QString t = k->text();
    // Backspace arrives as a control character and the arrow keys with no text at all, so both
    // leave here unfiltered.
    if (t.size() != 1 || !t[0].isPrint()) return false;
    // Typing replaces the selection, so the key is judged against what would remain. With "1.5"
    // fully selected a "." is accepted, since the remaining text is empty; judged against "1.5" it
    // would be refused as a second point. The removal works on a copy and leaves the box alone.
    const QString text = edit_->hasSelectedText() ? edit_->text().remove(edit_->selectionStart(), edit_->selectedText().size())
                                                  : edit_->text();
    const int pos = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    return !sysparams::AcceptsKey(filter_, text, pos, t[0]);
  }

 private:
  QLineEdit* edit_;
  KeyFilter filter_;
};

// The definitions hold Chinese text as UTF-8 bytes, which must be decoded as such; a Latin-1
// conversion would garble the captions.
QString DefText(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Receiving, sales, other and print settings are columns of one shared row, and repair and beauty
// share another. A page therefore writes only the columns of its own controls, or it would
// overwrite its neighbours' settings.
sysparams::Table TForm_sjwh_xtcs::TableOf(Page page) {
  switch (page) {
    case Company: return sysparams::Table::CompanyInfo;
    case RepairPage:
    case Beauty: return sysparams::Table::RepairParameterPrint;
    default: return sysparams::Table::ParameterPrice;
  }
}

// The cast gives null when the control is of another class, and the callers here use the result
// directly. A name passed to one of these four lookups must therefore keep the matching kind in
// the definition table.
QLineEdit* TForm_sjwh_xtcs::Edit(const QString& name) const { return qobject_cast<QLineEdit*>(Control(name)); }
QCheckBox* TForm_sjwh_xtcs::Check(const QString& name) const { return qobject_cast<QCheckBox*>(Control(name)); }
QRadioButton* TForm_sjwh_xtcs::Radio(const QString& name) const { return qobject_cast<QRadioButton*>(Control(name)); }
QComboBox* TForm_sjwh_xtcs::Combo(const QString& name) const { return qobject_cast<QComboBox*>(Control(name)); }

TForm_sjwh_xtcs::TForm_sjwh_xtcs(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_sjwh_xtcs");
  setWindowTitle("系统参数");
  resize(980, 680);
  auto* outer = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  outer->addWidget(PageControl1);
  // The tabs are added in the order of the Page values, because the tab index is cast straight to
  // a Page when the user switches. A new page has to be inserted at the same place in both.
  BuildPage(Company, "公司信息", "TabSheet1");
  BuildPage(Receiving, "进货参数", "TabSheet2");
  BuildPage(SalesPage, "销售参数", "TabSheet6");
  BuildPage(Other, "其他参数", "TabSheet7");
  BuildPage(Print, "打印参数", "TabSheet3");
  BuildPage(RepairPage, "维修参数", "TabSheet5");
  BuildPage(Beauty, "美容参数", "TabSheet8");
  BuildAccountSetPage();
  // Connected only after all tabs exist: adding the first tab already emits currentChanged, which
  // would load a page while the others are still unbuilt.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    // The index is -1 when no tab is current, which is no Page value.
    if (i >= 0 && i <= AccountSets) vcl::Application::Guarded([&] {
        ShowPage(static_cast<Page>(i));
        return true;
      });
  });
  // The print page's extras: default positions and the title line break.
  connect(Check("C_bthh"), &QCheckBox::clicked, this, [this](bool on) {
    // This hangs on clicked, which a setChecked call does not emit, so loading a stored row leaves
    // the loaded positions alone. Ticking sets 3 and 5, unticking 0 and 20. The 20 is not in the
    // list of print_bt_top but can be set because that combo box is editable.
    Edit("dy_top")->setText(on ? "3" : "0");
    Combo("print_bt_top")->setCurrentText(on ? "5" : "20");
  });
  // Kept so that ShowPage can lock or unlock the four numbering buttons together.
  numbering_[0] = Radio("R_ckdh_1");
  numbering_[1] = Radio("R_ckdh_2");
  numbering_[2] = Radio("R_ckdh_3");
  numbering_[3] = Radio("R_ckdh_4");
}

// Walks the definition table once, creating a group box when its title first turns up and then one
// control per entry, which is registered in controls_ under its name. Must run once per page,
// before anything looks up that page's controls.
void TForm_sjwh_xtcs::BuildPage(Page page, const QString& caption, const QString& tabName) {
  // The page: its settings scroll, its buttons stay below them in view on any screen.
  auto* sheet = new QWidget;
  sheet->setObjectName(tabName);
  auto* sheetLay = new QVBoxLayout(sheet);
  sheetLay->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(sheet);
  scroll->setObjectName(tabName + "_scroll");
  scroll->setWidgetResizable(true);
  sheetLay->addWidget(scroll, 1);
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  auto* groups = new QGridLayout;
  v->addLayout(groups);
  // Both maps live only while the page is being built. Boxes are found by title, button groups by
  // column, because one box can hold several independent radio choices.
  QMap<QString, QFormLayout*> forms;
  QMap<QString, QButtonGroup*> radioGroups;
  int groupCount = 0;
  for (const ControlDef& s : kControlDefs) {
    if (s.page != page) continue;
    const QString group = DefText(s.group);
    QFormLayout* form = forms.value(group);
    if (!form) {
      auto* box = new QGroupBox(group, body);
      // The first entry of a group decides whether the whole box is hidden, so all entries of one
      // group should agree on kHidden. The controls inside still exist, so their values are loaded
      // and saved as usual.
      if (s.flags & kHidden) box->setVisible(false);
      // Disabling the box greys out its check boxes, yet code can still set and read them, so the
      // match rule is loaded and written back with the page.
      if (s.kind == 'M') box->setEnabled(false);
      form = new QFormLayout(box);
      forms.insert(group, form);
      // With three columns the fourth visible box, groupCount 3, lands in row 1, column 0. Hidden
      // boxes do not advance the count and so leave no hole in the grid.
      const int cols = page == Company ? 1 : 3;
      if (s.flags & kHidden) {
        v->addWidget(box);  // takes no place in the grid
      } else {
        groups->addWidget(box, groupCount / cols, groupCount % cols);
        ++groupCount;
      }
      if (s.kind == 'M') form->addRow(new QLabel("(注：一旦发生业务将不能修改)", box));
    }
    QWidget* parentBox = form->parentWidget();
    const QString name = DefText(s.name);
    const QString label = DefText(s.caption);
    QWidget* w = nullptr;
    switch (s.kind) {
      case 'T':
      case 'P': {
        auto* e = s.kind == 'P' ? new vcl::PasswordEdit(parentBox) : new QLineEdit(parentBox);
        e->setText(s.kind == 'T' ? DefText(s.value) : QString());
        // The stored password is not shown, so the hint tells the user that an empty box means no
        // change; PasswordToStore relies on the same reading.
        if (s.kind == 'P') e->setPlaceholderText("(不修改请留空)");
        if (s.filter != KeyFilter::Any) e->installEventFilter(new KeyFilterObject(e, s.filter));
        form->addRow(label, e);
        w = e;
        break;
      }
      case 'F':
      case 'M': {
        auto* c = new QCheckBox(label, parentBox);
        // Initial state while the table has no row; afterwards the stored rule decides.
        if (s.kind == 'M') c->setChecked(QString(s.value) == "1");
        form->addRow(c);
        w = c;
        break;
      }
      case 'R':
      case 'B': {
        auto* r = new QRadioButton(label, parentBox);
        // R buttons of one column exclude each other, so two columns in one box, such as jdmr and
        // jdmr_bmmc, can each keep a choice. B buttons have a column each, so keying by column
        // would never bring them together; the box title does.
        const QString key = s.kind == 'B' ? group : DefText(s.column);
        QButtonGroup* bg = radioGroups.value(key);
        if (!bg) {
          bg = new QButtonGroup(parentBox);
          radioGroups.insert(key, bg);
        }
        bg->addButton(r);
        form->addRow(r);
        w = r;
        break;
      }
      case 'C': {
        auto* c = new QComboBox(parentBox);
        c->setEditable(s.flags & kEditable);
        // A trailing "|" yields an empty last entry, which gives the beauty print styles a blank
        // choice. Lists without entries here are either filled by ShowPage or left for free text.
        if (*s.value) c->addItems(DefText(s.value).split('|'));
        // Only an editable combo box has a line edit; for the others lineEdit() is null.
        if (c->isEditable() && s.filter != KeyFilter::Any)
          c->lineEdit()->installEventFilter(new KeyFilterObject(c->lineEdit(), s.filter));
        form->addRow(label, c);
        w = c;
        break;
      }
      case 'S': {
        auto* sp = new QSpinBox(parentBox);
        // The value is a day of the month. The range also catches an empty stored value: it
        // converts to 0, and the spin box raises that to 1.
        sp->setRange(1, 31);
        form->addRow(label, sp);
        w = sp;
        break;
      }
    }
    w->setObjectName(name);
    controls_.insert(name, w);
    // The backup path gets a browse button, which has no entry in the definition table because it
    // stores nothing.
    if (name == "datapath") {
      auto* pick = vcl::NewButton(parentBox, "Btn_datapath", "...");
      pick->setEnabled(false);  // enabled when the page is shown with a folder picker set
      form->addRow(QString(), pick);
      connect(pick, &QPushButton::clicked, this, [this] {
        if (!pickFolder) return;
        QString start = Edit("datapath")->text();
        // The picker needs a place to open; with an empty box it starts in the default backup
        // folder, and the box itself changes only once a folder is chosen.
        if (start.isEmpty()) start = DefaultBackupFolder() + "/";
        const QString chosen = pickFolder(start);
        // An empty result leaves the path as it was.
        if (!chosen.isEmpty()) Edit("datapath")->setText(chosen);
      });
      // Registered by hand so that ShowPage can find the button by name and enable it.
      controls_.insert("Btn_datapath", pick);
    }
    // The notice goes directly under the last of the numbering buttons, so it is added once that
    // button is in the form.
    if (s.kind == 'R' && name == "R_ckdh_4") {
      L_dhsm = new QLabel("选定单号后，一旦录入数据将不能再修改单号", parentBox);
      L_dhsm->setObjectName("L_dhsm");
      form->addRow(L_dhsm);
    }
  }
  if (page == Print) BuildPictureList(body, v);
  v->addStretch();
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  // Indexed by the Page value, with seven names for the seven pages built here. A page inserted in
  // the middle needs its entry at the same position in both arrays.
  static const char* const kSaveNames[] = {"Btn_save", "Btn_save_2", "Btn_save_6", "Btn_save_7",
                                           "Btn_save_3", "Btn_wx_save", "Btn_mr_save"};
  static const char* const kCloseNames[] = {"Btn_close", "Btn_close_2", "Btn_close_6", "Btn_close_7",
                                            "Btn_close_3", "Btn_wx_close", "Btn_mr_close"};
  // Created before the save button so that it stands to the left of it in the bar.
  if (page == Print) {
    auto* def = vcl::NewButton(sheet, "Btn_mr", "默认", bar);
    connect(def, &QPushButton::clicked, this, [this] { DefaultPositions(); });
  }
  QPushButton* save = vcl::NewButton(sheet, kSaveNames[page], "保存", bar);
  QPushButton* close = vcl::NewButton(sheet, kCloseNames[page], "关闭", bar);
  saveButtons_.insert(page, save);
  // The result of SavePage is dropped here: the dialog stays open after success and failure alike,
  // and the user leaves through the close button.
  connect(save, &QPushButton::clicked, this, [this, page] { SavePage(page); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  bar->setContentsMargins(6, 0, 6, 6);
  sheetLay->addLayout(bar);
  // Handed over only when the body has its layout and controls, since a scroll area may not show a
  // widget whose layout is added later. The scroll area owns the body from then on.
  scroll->setWidget(body);
  PageControl1->addTab(sheet, caption);
}

// Fills the print page with a standard set of column offsets, rising from 5 to 670, and shows all
// ten columns again by clearing their hide boxes. This touches only the controls; nothing is
// stored until the page is saved.
void TForm_sjwh_xtcs::DefaultPositions() {
  const std::pair<const char*, const char*> pos[] = {{"xsd_xh", "5"},   {"xsd_pjbm", "50"}, {"xsd_pjmc", "175"},
                                                     {"xsd_cx", "305"}, {"xsd_cd", "405"},  {"xsd_dw", "450"},
                                                     {"xsd_sl", "485"}, {"xsd_dj", "550"},  {"xsd_je", "630"},
                                                     {"xsd_hw", "670"}};
  for (const auto& [name, value] : pos) Edit(name)->setText(value);
  for (const char* c : {"C_xh", "C_pjbm", "C_pjmc", "C_cx", "C_cd", "C_dw", "C_sl", "C_dj", "C_je", "C_hw"})
    Check(c)->setChecked(false);
}

// Runs on every switch to a tab, so a page is read afresh each time and edits not yet saved on it
// are replaced. The lists are refilled before the row is loaded, because clearing them afterwards
// would wipe the value just shown.
void TForm_sjwh_xtcs::ShowPage(Page page) {
  if (page == AccountSets) {
    ShowAccountSets();
    return;
  }
  // Lists that come from the computer or the dictionary first.
  if (page == Receiving) {  // the input methods installed on this computer
    QComboBox* ime = Combo("rklock_pjmc");
    ime->clear();
    ime->addItems(vcl::InstalledInputMethods());
  }
  if (page == Other) {
    QComboBox* ck = Combo("xs_ckmc");
    ck->clear();
    vcl::Query q(conn_);
    q.SetSQL("select mc from DataDictionary where lb = :lb order by id");
    q.Bind("lb", QStringLiteral("仓库"));
    q.Open();
    for (; !q.Eof(); q.Next()) ck->addItem(q.FieldByName("mc").AsString());
    // Preselects the first warehouse for the case that no settings row exists; otherwise
    // LoadControls puts the stored name in its place.
    if (ck->count() > 0) ck->setCurrentIndex(0);
    // Once a bill exists the numbering mode stays as it is.
    const bool bills = conn_.Scalar("select id from V_Sales_union_all limit 1").isValid() ||
                       conn_.Scalar("select id from V_Storage_union_all limit 1").isValid();
    // Set both ways on each visit, so the buttons follow the current state of the sales and
    // storage bills.
    for (QRadioButton* r : numbering_) r->setEnabled(!bills);
    L_dhsm->setEnabled(!bills);
    // The picker is supplied by whoever opens the form, so without one the button stays disabled.
    Control("Btn_datapath")->setEnabled(static_cast<bool>(pickFolder));
  }
  if (page == Print) {
    ShowImage();
    QComboBox* printers = Combo("wxd_printname");
    printers->clear();
    // Printers differ between workstations. A stored printer name missing on this one can still be
    // shown, because the combo box is editable.
    printers->addItems(QPrinterInfo::availablePrinterNames());
  }
  if (page == Beauty) {
    QComboBox* port = Combo("cardread_port");
    port->clear();
    const QString cur = Params().cs_iccard_port;
    // The port in use goes to the top, so index 0 selects it: a setting of "3" gives COM3 first,
    // followed by COM1 to COM9. Without a single digit from 1 to 9 the list starts at COM1, and
    // that is selected.
    if (cur.size() == 1 && cur[0] >= '1' && cur[0] <= '9') port->addItem("COM" + cur);
    for (int i = 1; i <= 9; ++i) port->addItem(QStringLiteral("COM%1").arg(i));
    port->setCurrentIndex(0);
  }

  // All controls of the page are loaded from this one read, so they show a single state of the
  // row.
  const sysparams::Row row = sysparams::NewestRow(conn_, TableOf(page));
  if (page == Company) CompanyRowId = row.Empty() ? "0" : row.id;
  if (page == Print) PrintRowId = row.id;
  // The old snapshot goes before the early return. A page whose table is empty then has none, and
  // SavePage writes all its values.
  shown_.remove(page);
  if (row.Empty()) return;  // the controls keep what they show
  // These three pages share one row id because they share one row; the print page keeps the id of
  // that row in PrintRowId.
  if (page == Receiving || page == SalesPage || page == Other) ParamRowId = row.id;
  LoadControls(page, row.values);
  // What the page was shown from: a value a save finds unchanged is left as it is then.
  Values asShown;
  // Keys are lowered because the database may report a column in another case than the definition
  // table spells it; SavePage lowers its keys in the same way before comparing.
  for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) asShown.insert(it.key().toLower(), it.value());
  shown_.insert(page, asShown);
}

// Puts a row into the controls of one page without writing anything. A column the row lacks reads
// as empty, so text boxes are cleared, check boxes unticked and radio columns go to their fallback
// button.
void TForm_sjwh_xtcs::LoadControls(Page page, const Values& row) {
  auto value = [&row](const char* column) {
    for (auto it = row.cbegin(); it != row.cend(); ++it)
      if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0) return it.value();
    return QString();
  };
  // Radio columns whose stored value some button names.
  QSet<QString> named;
  for (const ControlDef& s : kControlDefs)
    if (s.page == page && s.kind == 'R' && value(s.column) == QLatin1String(s.value)) named.insert(s.column);
  for (const ControlDef& s : kControlDefs) {
    if (s.page != page) continue;
    QWidget* w = controls_.value(s.name);
    const QString v = value(s.column);
    switch (s.kind) {
      case 'T': static_cast<QLineEdit*>(w)->setText(v); break;
      case 'P': static_cast<QLineEdit*>(w)->clear(); break;
      case 'F': {
        // For print_hb the value "是|否" makes "是" the ticked state, for the plain check boxes it is
        // "1". Anything else stored, including nothing, shows as unticked.
        const QString on = *s.value ? DefText(s.value).section('|', 0, 0) : QStringLiteral("1");
        static_cast<QCheckBox*>(w)->setChecked(v == on);
        break;
      }
      case 'M':
        // The rule text is read back by searching for the term, so "a.pjbm=b.pjbm and a.ck=b.ck
        // and 1=1" ticks pjbm and ck. This holds as long as no term's name occurs inside
        // another's.
        static_cast<QCheckBox*>(w)->setChecked(value("rkppbz").contains(DefText(s.column), Qt::CaseInsensitive));
        break;
      case 'R': {
        const bool mine = named.contains(s.column) ? v == QLatin1String(s.value) : (s.flags & kFallback) != 0;
        // Only the chosen button is set; the exclusive group unticks the others. Clearing them one
        // by one would not work, as such a group refuses to uncheck its current button.
        if (mine) static_cast<QRadioButton*>(w)->setChecked(true);
        break;
      }
      case 'B':
        if (v == "1") static_cast<QRadioButton*>(w)->setChecked(true);
        break;
      case 'C': {
        auto* c = static_cast<QComboBox*>(w);
        // ShowPage has already selected the port, and the column holds only the digit, which
        // matches no "COM" entry.
        if (QLatin1String(s.name) == QLatin1String("cardread_port")) break;  // built from the loaded setting
        if (c->isEditable()) {
          c->setCurrentText(v);
        } else {
          // A fixed list ignores setCurrentText for a text it does not contain, which would leave
          // another entry selected and let the next save store it.
          int i = c->findText(v);
          if (i < 0) {  // a stored text the list lacks is added once
            c->addItem(v);
            i = c->count() - 1;
          }
          c->setCurrentIndex(i);
        }
        break;
      }
      case 'S': static_cast<QSpinBox*>(w)->setValue(v.toInt()); break;
    }
  }
}

// Fills out with the page's values by column and stops with false at the first number that does
// not parse, after telling the user and moving the focus there. The caller must then discard out,
// which holds only the entries before the bad one. The stored row is needed for the password
// columns alone.
bool TForm_sjwh_xtcs::CollectControls(Page page, Values& out, const Values& stored) {
  bool rule = false;
  // One place per M entry, filled in table order; a sixth M entry would need a larger array and
  // another MatchRule argument.
  bool terms[5] = {};
  int term = 0;
  for (const ControlDef& s : kControlDefs) {
    if (s.page != page) continue;
    QWidget* w = controls_.value(s.name);
    const QString column = DefText(s.column);
    switch (s.kind) {
      case 'T':
      case 'C': {
        QString t = s.kind == 'T' ? static_cast<QLineEdit*>(w)->text() : static_cast<QComboBox*>(w)->currentText();
        if (QLatin1String(s.name) == QLatin1String("cardread_port")) t = sysparams::PortToStore(t);
        // Done before the number check, so an emptied ratio is stored as "0". A number box without
        // kZero, such as jf_je, may stay empty and skips the check.
        if (t.isEmpty() && (s.flags & kZero)) t = "0";
        if (s.filter != KeyFilter::Any && !t.isEmpty() && !sysparams::AcceptsText(s.filter, t)) {
          // Captions end in a half-width or a full-width colon, so both are removed before the
          // name goes between the brackets.
          vcl::MsgBox("【" + DefText(s.caption).remove(':').remove("：") + "】请输入正确的数字！", vcl::MsgButtons::Ok,
                      vcl::MsgIcon::Information, this, Params().MsgTitle);
          w->setFocus();
          return false;
        }
        out.insert(column, t);
        break;
      }
      case 'P':
        // An empty box returns the hash already stored, taken from the row read at the start of
        // this save, so leaving it blank keeps the current password.
        out.insert(column, sysparams::PasswordToStore(static_cast<QLineEdit*>(w)->text(), stored.value(column)));
        break;
      case 'F': {
        // Both texts come from the definition, so print_hb stores "是" or "否" where the other check
        // boxes store "1" or "0".
        const QStringList onOff = *s.value ? DefText(s.value).split('|') : QStringList{"1", "0"};
        out.insert(column, static_cast<QCheckBox*>(w)->isChecked() ? onOff[0] : onOff[1]);
        break;
      }
      case 'M':
        rule = true;
        terms[term++] = static_cast<QCheckBox*>(w)->isChecked();
        break;
      case 'R':
        // Only the ticked button of a column writes, giving one value per column. If none is
        // ticked, the column is left out and keeps its stored value.
        if (static_cast<QRadioButton*>(w)->isChecked()) out.insert(column, DefText(s.value));
        break;
      // Both buttons write, so choosing one also stores "0" in the column of the other.
      case 'B': out.insert(column, static_cast<QRadioButton*>(w)->isChecked() ? "1" : "0"); break;
      case 'S': out.insert(column, static_cast<QSpinBox*>(w)->text()); break;
    }
  }
  // Written only for the page that has M entries; without the flag the other pages would reset
  // rkppbz to a rule with no terms.
  if (rule) out.insert("rkppbz", sysparams::MatchRule(terms[0], terms[1], terms[2], terms[3], terms[4]));
  return true;
}

// Reads the newest row, collects the controls, drops the values the user left alone and writes the
// rest. Returns false, without a success message, when a check fails or the database reports an
// error. The snapshot is updated only after the write, so a retry after an error still compares
// with what was loaded.
bool TForm_sjwh_xtcs::SavePage(Page page) {
  if (page == AccountSets) return Btn_zt_saveClick();
  static const char* const kMessages[] = {"公司信息保存成功！", "进货参数设置保存成功！", "销售参数设置保存成功！",
                                          "其他参数设置保存成功！", "打印参数保存成功！", "数据已保存！",
                                          "数据已保存！"};
  try {
    // Read again at save time, since the row may have been created or its password changed after
    // the page was shown.
    const sysparams::Row stored = sysparams::NewestRow(conn_, TableOf(page));
    Values values;
    if (page == Print && !WritePictureOffsets()) return false;
    if (!CollectControls(page, values, stored.values)) return false;
    // Another workstation may have saved this page since it was shown here: only what
    // differs from what the page was shown from is written, so their settings stay.
    Values changed = values;
    // Without a row or a snapshot there is nothing to compare with, so all values are written.
    if (!stored.Empty() && shown_.contains(page)) {
      const Values& before = shown_[page];
      for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto was = before.constFind(it.key().toLower());
        // Example: the page was shown with xs_dy "0", another workstation then stored "1", and the
        // user changed something else here. The control still says "0", equal to the snapshot, so
        // xs_dy is dropped and the "1" survives. An empty column whose box saves as "0" differs
        // from its snapshot and is written.
        if (was != before.cend() && *was == it.value()) changed.remove(it.key());
      }
    }
    Values insertOnly;
    // Used only when the save creates the table's first row; later saves leave car_name as it is.
    if (page == RepairPage || page == Beauty) insertOnly.insert("car_name", Login().CurUserName);
    const QString id =
        changed.isEmpty() ? stored.id : sysparams::SaveNewestRow(conn_, TableOf(page), changed, insertOnly);
    if (page == Company) CompanyRowId = id;
    else if (page == Print) PrintRowId = id;
    else if (page != RepairPage && page != Beauty) ParamRowId = id;
    // The values now in the controls become the new basis for comparison, so a second save without
    // edits writes nothing.
    for (auto it = values.cbegin(); it != values.cend(); ++it) shown_[page].insert(it.key().toLower(), it.value());
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, Params().MsgTitle);
    return false;
  }
  Saved(QString::fromUtf8(kMessages[page]));
  return true;
}

void TForm_sjwh_xtcs::Saved(const QString& message) {
  // The parameters are read again first, so the message already speaks for settings in use.
  if (onSaved) onSaved();
  vcl::MsgBox(message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, Params().MsgTitle);
}

// Registers the function that opens this dialog by its form name. The form lives on the stack of
// that function, so the callbacks that refer to it are valid only while the dialog runs.
void RegisterSystemParamsForm() {
  RegisterForm("TForm_sjwh_xtcs", [](const OpenRequest& r) {
    TForm_sjwh_xtcs form(Data().Conn, r.owner);
    // Passed on only when connected, so the account set page can tell from the pointer whether
    // that database is available.
    if (Data().Conn_zt.Connected()) form.Conn_zt = &Data().Conn_zt;
    // Must be set before the first ShowPage, which enables the browse button according to it.
    form.pickFolder = [&form](const QString& start) { return PickFolder(start, &form); };
    form.onSaved = [] {
      // The main window pointer is tested because the callback may run when there is no such
      // window to refresh.
      if (Form_windows) Form_windows->car_cs_fresh();
    };
    // A negative page in the request means none was asked for and opens the first tab.
    form.PageControl1->setCurrentIndex(r.page < 0 ? 0 : r.page);
    vcl::Application::Guarded([&] {
      // Setting the index emits no signal when that tab is already current, so opening on the
      // first page would otherwise show unloaded controls.
      form.ShowPage(static_cast<TForm_sjwh_xtcs::Page>(form.PageControl1->currentIndex()));
      return true;
    });
    report::ExecDialog(form);
  });
}

}  // namespace dealer
