/*
 * Connects the sales forms to the rest of the program: it registers openers under form names,
 * hands over a routine that fills an empty database with demo data, and opens a sales bill window.
 * An open request reaches a registered lambda, which builds the form on the stack, fills in its
 * fields, calls FormShow and then runs it modally. For the sales bill that last step can be
 * replaced by a runner held in a file-level variable, so the runner has to be set before the bill
 * is opened.
 */
#include <QDateTime>

#include "dealer/data_module.h"
#include "dealer/dealerdesk.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/side_forms.h"

namespace dealer::xs {

namespace {
// Empty until SetSalesFormRunner is called; while it is empty, OpenSalesBill falls back to exec().
std::function<void(TForm_xs_xsd&)> g_formRunner;
}  // namespace

void SetSalesFormRunner(std::function<void(TForm_xs_xsd&)> runner) { g_formRunner = std::move(runner); }

// The form lives on this function's stack, so a runner must finish with it before returning and
// must not keep the reference.
void OpenSalesBill(const QString& caption, const QString& prefix, const QString& code, QWidget* owner) {
  TForm_xs_xsd form(owner);
  // A prefix that BillTypeOf does not know counts as a sale, so with an empty caption "DB" gives
  // 销售调拨单 and an unknown prefix gives 销售单.
  form.setWindowTitle(caption.isEmpty() ? FormCaption(BillTypeOf(prefix)) : caption);
  form.car_code->setText(code);
  form.BillPrefix = prefix;
  form.FormShow();
  if (g_formRunner) g_formRunner(form);
  else form.exec();
}

// One stock row is enough to skip everything. The customer and supplier inserts have no duplicate
// check of their own and rely on this test.
void SeedDemo(vcl::Connection& conn) {
  if (conn.Scalar("select count(*) from Stock").toInt() > 0) return;
  struct Row {
    const char *pjbm, *pjmc, *cx, *cd, *ck, *hw, *dw;
    Decimal qty, cost, retail;
  };
  // JL-1012 is listed twice on purpose of stock keeping: a part has one row per warehouse, here 40
  // in 总仓库 and 5 in 二号库.
  const Row rows[] = {
      {"JL-1012", "机油滤清器", "凯美瑞", "原厂", "总仓库", "A01", "个", 40, 18, 35},
      {"KL-2210", "空气滤清器", "凯美瑞", "原厂", "总仓库", "A02", "个", 25, 26, 48},
      {"SC-0533", "前刹车片", "雅阁", "原厂", "总仓库", "B01", "套", 12, 120, 220},
      {"SC-0534", "后刹车片", "雅阁", "国产", "总仓库", "B02", "套", 8, 85, 160},
      {"HHS-300", "火花塞", "轩逸", "进口", "总仓库", "C01", "只", 60, 22, 45},
      {"JY-5W30", "全合成机油5W-30", "通用", "进口", "总仓库", "D01", "瓶", 30, 65, 118},
      {"YG-4401", "雨刮片", "通用", "国产", "二号库", "E01", "只", 20, 15, 32},
      {"JL-1012", "机油滤清器", "凯美瑞", "原厂", "二号库", "E02", "个", 5, 18, 35},
  };
  const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
  // One transaction for all the tables: a failure halfway leaves Stock empty, so a later run can
  // seed again.
  vcl::Transaction t(conn);
  for (const Row& r : rows) {
    const QString name = QString::fromUtf8(r.pjmc), model = QString::fromUtf8(r.cx);
    // The other prices derive from retail and cost: retail 35 and cost 18 give 33.25, 31.5, 29.75
    // and 28 for lsdj1 to lsdj4, 31.5 for pfdj and 19.8 for dbdj.
    conn.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cx_jm, cd, ck, hw, dw, rksl, rksl_tm, jhdj, lsdj, lsdj1, "
              "lsdj2, lsdj3, lsdj4, pfdj, dbdj, ycdj, car_name) values (:a, :b, :bjm, :c, :cjm, :d, :e, :f, :g, :q, :q, "
              ":j, :l, :l1, :l2, :l3, :l4, :pf, :db, :l, 'admin')",
              {{"a", QString(r.pjbm)}, {"b", name}, {"bjm", GetPinyinInitials(name)}, {"c", model},
               {"cjm", GetPinyinInitials(model)}, {"d", QString::fromUtf8(r.cd)}, {"e", QString::fromUtf8(r.ck)},
               {"f", QString(r.hw)}, {"g", QString::fromUtf8(r.dw)}, {"q", r.qty}, {"j", r.cost}, {"l", r.retail},
               {"l1", r.retail * 0.95_d}, {"l2", r.retail * 0.9_d}, {"l3", r.retail * 0.85_d}, {"l4", r.retail * 0.8_d},
               {"pf", r.retail * 0.9_d}, {"db", r.cost * 1.1_d}});
  }
  // Dictionary entries are tested one by one, since they may exist while Stock is empty.
  if (!conn.Scalar("select 1 from DataDictionary where lb = '仓库' and mc = '二号库'").isValid())
    conn.Exec("insert into DataDictionary (lb, mc, sl) values ('仓库', '二号库', '')");
  // The car models the parts above name, so that the bills' and the stock forms' 车型 lists offer them.
  for (const char* model : {"凯美瑞", "雅阁", "轩逸", "通用"}) {
    const QString mc = QString::fromUtf8(model);
    if (!conn.Scalar("select 1 from DataDictionary where lb = '车型' and mc = :m", {{"m", mc}}).isValid())
      conn.Exec("insert into DataDictionary (lb, mc, mc_jm) values ('车型', :m, :jm)", {{"m", mc}, {"jm", GetPinyinInitials(mc)}});
  }
  for (auto [name, phone, level] : {std::tuple{"城东汽修厂", "13900000001", "A"}, {"李师傅", "13900000002", ""}})
    conn.Exec("insert into Customer (khmc, khmc_jm, khlb, lxdh, lxr, gsdz, car_name, car_time) values "
              "(:n, :jm, :lb, :dh, :n, '城东路1号', 'admin', :t)",
              {{"n", QString::fromUtf8(name)}, {"jm", GetPinyinInitials(QString::fromUtf8(name))},
               {"lb", QString(level)}, {"dh", QString(phone)}, {"t", now}});
  // Suppliers for the receiving bill's supplier box and picker.
  for (auto [name, phone, contact] : {std::tuple{"广州众诚汽配有限公司", "02088880001", "陈经理"},
                                      {"上海华东配件批发部", "02166660002", "王小姐"},
                                      {"本田原厂配件中心", "4008800003", "刘先生"}})
    conn.Exec("insert into Supplier (khmc, khmc_jm, lxdh, lxr, gsdz, car_date, car_name, car_time) values "
              "(:n, :jm, :dh, :lxr, '', :d, 'admin', :t)",
              {{"n", QString::fromUtf8(name)}, {"jm", GetPinyinInitials(QString::fromUtf8(name))},
               {"dh", QString(phone)}, {"lxr", QString::fromUtf8(contact)}, {"d", now.left(10)}, {"t", now}});
  // The receipt printer feeds around fixed-form prints, so that a file named in
  // "print.ini" shows them.
  conn.Exec("update ParameterPrice set print_zc_yesno = '1' where id = (select max(id) from ParameterPrice)");
  t.Commit();
}

void RegisterForms() {
  AddDemoSeed(&SeedDemo);
  RegisterSideForms();
  RegisterForm("TForm_xs_xsd", [](const OpenRequest& r) { OpenSalesBill(r.caption, r.billPrefix, r.billCode, r.owner); });
  RegisterForm("TForm_xs_lscx_mx", [](const OpenRequest& r) {
    TForm_xs_lscx_mx f(r.owner);
    // The request's own bill code wins over the "BillCode" extra, and it is set before FormShow
    // runs.
    f.BillCode = r.billCode.isEmpty() ? r.extra.value("BillCode") : r.billCode;
    f.FormShow();
    f.exec();
  });
}

}  // namespace dealer::xs
