// Material lines of the open repair order and the stock they take.
#include "dealer/repair/material_lines.h"

#include "dealer/function_unit.h"
#include "dealer/stock_flags.h"
#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

const QString kStockColumns = QStringLiteral(
    "id, pjbm, pjmc, pjmc_jm, cx, cx_jm, cd, dw, rksl, lsdj, jhdj, ycdj, pfdj, dbdj, wbdj, ck, hw, tycx, pjfl, ycbm, "
    "hhm, isstop, sel_kc");

QString Contains(const QString& text) { return "%" + LikeEscape(text) + "%"; }

// The pattern of a piece in the mode of qt_mccx; empty for an unknown mode.
QString PiecePattern(const QString& mode, const QString& piece) {
  if (mode == "1") return LikeEscape(piece) + "%";
  if (mode == "2") return "%" + LikeEscape(piece);
  if (mode == "3") return Contains(piece);
  return {};
}

}  // namespace

StockPickSql StockPickSearch(StockBox box, const StockPickFilter& f) {
  StockPickSql out;
  QStringList terms;
  const QString like = QStringLiteral(" like :%1 escape '\\'");
  auto warehouse = [&] {
    if (f.warehouse.isEmpty()) return;
    terms << "ck = :ck";
    out.params.Set("ck", f.warehouse);
  };
  const QString inUse = "(isstop is null or isstop = '')";
  QString order = " order by pjmc asc, id";
  QString name = f.name;
  const bool comma = box == StockBox::Name && name.chopped(name.endsWith(',') ? 1 : 0).contains(',');
  if (comma) {
    const QStringList pieces = name.split(',', Qt::SkipEmptyParts);
    const QString mode = f.nameMatch;
    if (!pieces.isEmpty() && !PiecePattern(mode, pieces[0]).isEmpty()) {
      terms << "(pjmc_jm" + like.arg("n") + " or pjmc" + like.arg("n") + ")";
      out.params.Set("n", PiecePattern(mode, pieces[0]));
      if (pieces.size() > 1) {
        terms << "(cx_jm" + like.arg("m") + " or cx" + like.arg("m") + ")";
        out.params.Set("m", PiecePattern(mode, pieces[1]));
      }
    }
    order.clear();
  } else {
    switch (box) {
      case StockBox::Code:
        terms << "pjbm" + like.arg("code") << inUse;
        out.params.Set("code", Contains(f.code));
        warehouse();
        break;
      case StockBox::Name:
        if (!f.code.isEmpty()) {
          terms << "pjbm" + like.arg("code");
          out.params.Set("code", Contains(f.code));
        }
        terms << "(pjmc" + like.arg("name") + " or pjmc_jm" + like.arg("name") + ")";
        out.params.Set("name", Contains(name));
        if (!f.model.isEmpty()) {
          terms << "cx" + like.arg("model");
          out.params.Set("model", Contains(f.model));
        }
        warehouse();
        break;
      case StockBox::Model:
        terms << "(cx" + like.arg("model") + " or cx_jm" + like.arg("model") + ")" << inUse;
        out.params.Set("model", Contains(f.model));
        break;
      case StockBox::Warehouse:
        warehouse();
        terms << inUse;
        break;
      case StockBox::Barcode:
        terms << "pjbm = :bar" << inUse;
        out.params.Set("bar", f.barcode);
        warehouse();
        break;
      case StockBox::All: break;
    }
    if (f.inStockOnly) terms << "rksl > 0";
  }
  out.sql = "select " + kStockColumns + " from Stock" + (terms.isEmpty() ? QString() : " where " + terms.join(" and ")) +
            order;
  return out;
}

QString MaterialSaveMessage(MaterialSave outcome) {
  switch (outcome) {
    case MaterialSave::NoPart: return QStringLiteral("【配件名称】不能为空，请查询库存进行领料！");
    case MaterialSave::PrintNeedsZero: return QStringLiteral("只有开单单价为0，才能设置不打印！");
    case MaterialSave::OrderClosed:
      return QStringLiteral("该单据已在其他工作站结算或作废，本次领料未保存，请重新打开该单据！");
    case MaterialSave::Saved: break;
  }
  return {};
}

MaterialSave SaveMaterialLine(vcl::Connection& conn, IRepairOrder& order, const MaterialLine& line,
                              bool approveLater, const QString& user, const QString& now) {
  if (line.pjmc_dy.isEmpty() || line.stockId <= 0) return MaterialSave::NoPart;
  if (line.bdy && line.kddj != Decimal(0)) return MaterialSave::PrintNeedsZero;
  const QString mark = order.car_edit_fresh();
  const bool returning = line.xssl < Decimal(0);
  const QString kind = returning ? QStringLiteral("TL") : QStringLiteral("LL");

  const Settlement s = SettlementOf(line.splb);
  const SettlementSplit sales = SplitBySettlement(s, line.xssl * line.xsdj);
  const SettlementSplit bill = SplitBySettlement(s, line.xssl * line.kddj);
  const bool estimate = order.OrderPrefix() == kPrefixWGJ;
  vcl::Transaction tx(conn);
  // The head first, as the settlement and the void take it: a line is added, and stock
  // taken, only for an order that charges it or gives it back.
  if (!OrderTakesLines(conn, order.BillCode(), !mark.isEmpty())) return MaterialSave::OrderClosed;
  // The stock row is held for its key while the line is written: a delete of the row at
  // another station waits, then finds the line as the part's business, or came first and
  // nothing is written. Its quantity may still change meanwhile.
  vcl::Query stock(conn);
  stock.SetSQL("select * from Stock where id = :id" + conn.dialect().ForKeyShare()).Bind("id", line.stockId).Open();
  if (stock.IsEmpty()) return MaterialSave::NoPart;
  auto col = [&](const char* c) { return stock.FieldByName(c).AsString(); };
  // The slip number: "LL" for an issue, "TL" for a return, kept while the order has one.
  // A new one is drawn in this transaction, once the line is sure to be taken, and given to
  // the order only when the line is written: a refused or failed save leaves it free.
  QString slip = order.ll_code();
  if (!slip.contains(kind, Qt::CaseInsensitive)) slip = NewBillCode(conn, "RepairSalesList_Take", kind);
  vcl::Params p;
  p.Set("glid", QString::number(line.stockId))
      .Set("code", order.BillCode())
      .Set("lx", estimate ? "1" : "0")
      .Set("edit", mark)
      .Set("pjbm", col("pjbm"))
      .Set("pjmc", col("pjmc"))
      .Set("cx", col("cx"))
      .Set("xssl", line.xssl)
      .Set("xsdj", line.xsdj)
      .Set("kddj", line.kddj)
      .Set("xk", sales.khjs)
      .Set("kk", bill.khjs)
      .Set("xg", sales.gsjs)
      .Set("kg", bill.gsjs)
      .Set("xc", sales.cjjs)
      .Set("kc", bill.cjjs)
      .Set("jhdj", line.kdd ? Decimal(0) : Decimal::FromField(stock.FieldByName("jhdj")))
      .Set("jm", col("pjmc_jm"))
      .Set("ycbm", col("ycbm"))
      .Set("hhm", col("hhm"))
      .Set("pjfl", col("pjfl"))
      .Set("tycx", col("tycx"))
      .Set("cd", col("cd"))
      .Set("dw", col("dw"))
      .Set("hw", col("hw"))
      .Set("ck", col("ck"))
      .Set("bm_dy", line.pjbm_dy)
      .Set("mc_dy", line.pjmc_dy)
      .Set("cx_dy", line.cx_dy)
      .Set("cd_dy", line.cd_dy)
      .Set("date", line.llrq + " ")
      .Set("ll", slip)
      .Set("splb", SettlementKinds().contains(line.splb) ? line.splb : SettlementKinds().first())
      .Set("bs", SettlementMark(s))
      .Set("lly", line.lly)
      .Set("kdd", line.kdd ? "1" : "0")
      .Set("zs", line.zs ? "1" : "0")
      .Set("bdy", line.bdy ? "1" : "0")
      .Set("user", user)
      .Set("now", now);
  conn.Exec("insert into RepairSalesList (car_glid, car_code, car_bs, car_lx, edit_bs, pjbm, pjmc, cx, xssl, sxsl, "
            "xsdj, kddj, xsje_khjs, kdje_khjs, xsje_gsjs, kdje_gsjs, xsje_cjjs, kdje_cjjs, jhdj, pjmc_jm, ycbm, hhm, "
            "pjfl, tycx, cd, dw, hw, ck, pjbm_dy, pjmc_dy, cx_dy, cd_dy, car_date, ll_code, splb, splb_bs, lly, "
            "car_kdd, car_zs, car_bdy, car_name, car_time) values (:glid, :code, '0', :lx, :edit, :pjbm, :pjmc, :cx, "
            ":xssl, 0, :xsdj, :kddj, :xk, :kk, :xg, :kg, :xc, :kc, :jhdj, :jm, :ycbm, :hhm, :pjfl, :tycx, :cd, :dw, "
            ":hw, :ck, :bm_dy, :mc_dy, :cx_dy, :cd_dy, :date, :ll, :splb, :bs, :lly, :kdd, :zs, :bdy, :user, :now)",
            p);
  if (!approveLater && !line.kdd && !estimate)
    // A part whose quantity is not kept (sel_kc ticked) moves no stock.
    conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl - :q") + " where id = :id and " + KeptStockSql(),
              {{"q", line.xssl}, {"id", line.stockId}});
  tx.Commit();
  order.SetLlCode(slip);
  return MaterialSave::Saved;
}

std::optional<Decimal> LastMaterialPrice(vcl::Connection& conn, qlonglong stockId, const QString& plate) {
  return LastLinePrice(conn, "RepairSalesList", "xsdj", stockId, plate);
}

}  // namespace dealer::repair
