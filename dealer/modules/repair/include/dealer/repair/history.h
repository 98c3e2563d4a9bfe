// The repair history as data: the opening modes of the history list, the query its filters
// build (every value bound, never spliced into the text), and the order actions that write
// (reopen, hide or show, the edit dialog's save, taking an estimate into an order). No
// widget here; each action that writes runs in one transaction.
#pragma once
#include <QString>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/repair/repair_order.h"
#include "vcl/data.h"

namespace dealer::repair {


// ---------------------------------------------------------------- modes

enum class StateChoice { All, Unsettled, Settled };  // 全部 / 未结算 / 结算
enum class PaidChoice { All, Paid, Owing };           // 全部 / 己付清 / 未付清
enum class HiddenChoice { All, Shown, Hidden };       // 全部 / 未隐藏 / 已隐藏
enum class TriChoice { Any, Yes, No };                // "" / "是" / "否"

// What one opening mode presets. The caption also selects the rights by caption.
struct HistoryMode {
  QString name;     // the opener's mode name, "all" for the plain history
  QString caption;
  bool estimates = false;  // lists PrefixWGJ
  StateChoice state = StateChoice::Settled;
  PaidChoice paid = PaidChoice::All;
  TriChoice finished = TriChoice::Any;
  bool paidHidden = false;      // the three paid radios hidden
  bool f2f3Off = false;         // 转维修单 and 投诉 with their keys disabled
  bool printsOff = false;       // 结算单 and 财务单 with their keys disabled
  bool complaintMode = false;   // 投诉 in blue; F2, F7, F8, F10 and their buttons off
  bool complaintView = false;   // opens on the complaint page
  bool estimateImport = false;  // EstimateImport "wx_gjzr"
  bool fromReceivables = false; // FromReceivables "wxlscx"
  QString queryMode;            // "WX_YSK_OK", "BOSS_JYBB_OK" or empty
  bool listOnly = false;        // a plate's history or the void log: query, prints, export
  bool voidLog = false;         // lists the void log tables
};
// The mode of a name the openers use: the main window's names, "wx_gjzr" (the repair
// order's 估价转入), "wxlscx" (the receivables' detail), "WX_YSK_OK" and "BOSS_JYBB_OK".
// An unknown name gives the plain history ("all").
HistoryMode HistoryModeFor(const QString& name);

// ---------------------------------------------------------------- the query

struct HistoryFilter {
  QString prefix = QStringLiteral("WX"), prefixWJ = QStringLiteral("WJ");
  QString queryMode;
  StateChoice state = StateChoice::All;
  PaidChoice paid = PaidChoice::All;
  HiddenChoice hidden = HiddenChoice::Shown;
  bool mayShowHidden = false;  // *qx676@
  bool exact = false;          // 精确
  QString cphm, khmc, jsfs, fpzl, wxfl, ywlx, car_code, bdh, card_dzkh, card_skkh, jcr, yyy;
  TriChoice claim = TriChoice::Any, finished = TriChoice::Any;
  QString arrivalFrom, arrivalTo, settledFrom, settledTo;  // "yyyy-MM-dd" or empty
  bool payoutOnly = false;  // 赔付
  TriChoice invoiced = TriChoice::Any;  // 开票: sel_fp
  bool voidLog = false;  // Repair_Log instead of the orders, without the hidden rule
  // The advanced filter's inputs by Repair column (cx, sxr, sxr_lxdh, fdjh, dph, vinh, cy,
  // xslc, xcby); only these names are taken.
  QList<std::pair<QString, QString>> advanced;
};
struct HistorySql {
  QString sql;  // with "order by id desc"
  vcl::Params params;
};
HistorySql HistorySearch(const HistoryFilter& f);
// The old-bill picker's query: the state chosen ('0'/'1', '2' or '3'), bill type, the order
// open in the repair form left out of 未结算, the user's record filter, the inputs.
struct OldBillFilter {
  enum State { Unsettled, Settled, Reopened } state = Unsettled;
  QString prefix = kPrefixWX, openCode;
  bool allUsers = true;  // *qx273@; else only the user's own orders
  QString user;
  bool mayShowHidden = false;
  bool exact = false;
  QString car_code, cphm, bdh, khmc, lxr, jsfs, fpzl;
  QString arrivalFrom, arrivalTo, settledFrom, settledTo;
};
HistorySql OldBillSearch(const OldBillFilter& f);

// The columns the advanced filter may name, in its order.
const QStringList& AdvancedColumns();

// ---------------------------------------------------------------- actions

// The messages of refused actions (card-paid orders).
extern const QString kReopenCardPaid;
extern const QString kVoidCardPaid;
extern const QString kOldBillCardPaid;

// 退结: a completed order back to "3". Refused (nothing written) for a card-paid order or
// one that is not completed.
std::optional<QString> ReopenOrder(vcl::Connection& conn, qlonglong id);
// 作废 from the history: orders their own settlement charged to a card refused, else the
// repair order's own void, with its refusals.
std::optional<QString> VoidFromHistory(vcl::Connection& conn, qlonglong id, const QString& prefix, bool approveLater,
                                       const Actor& actor);
// 删除日志: a void log row and its four kinds of log lines, in one transaction.
void DeleteVoidLog(vcl::Connection& conn, qlonglong logId);

// 隐藏 / 显示.
void SetOrderHidden(vcl::Connection& conn, qlonglong id, bool hidden);

// The edit dialog's fields.
struct OrderEdit {
  qlonglong id = 0;
  QString jcrq, wcrq, wgrq;  // required, "yyyy-MM-dd"
  QString zkrq, hfrq;        // empty when unticked
  bool zkStop = false, hfStop = false;
  QString xcby, wxfl, ywlx, bz, yyy;
  Decimal W_rgcb, W_qtcb;
};
// Writes the edit; refused (nothing written) when a required date is empty or no date.
std::optional<QString> SaveOrderEdit(vcl::Connection& conn, const OrderEdit& e);

// 转维修单: the estimate's lines copied onto the new order `newCode` (the estimate keeps its
// own), stock taken for each copied material line (a part no longer on file is put back on
// file with the negative quantity). One transaction; false when the estimate is not found.
bool ImportEstimate(vcl::Connection& conn, const QString& estimateCode, const QString& newCode,
                    const QString& user, const QString& now);

// ---------------------------------------------------------------- complaints

struct ComplaintTexts {
  QString tsnr, gzzd, cljg;  // 投诉内容, 故障诊断, 处理结果
};
// The order's complaint row (the first found) and its texts, if it has one.
std::optional<std::pair<qlonglong, ComplaintTexts>> FindComplaint(vcl::Connection& conn, const QString& code);
// Updates the row `id`, or inserts one for the order (with the order's settlement date);
// returns the row's id. Empty texts are stored as they are.
qlonglong SaveComplaint(vcl::Connection& conn, std::optional<qlonglong> id, const QString& code, const QString& wgrq,
                        const ComplaintTexts& texts, const QString& user);

}  // namespace dealer::repair
