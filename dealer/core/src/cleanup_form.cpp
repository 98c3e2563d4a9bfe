#include "dealer/cleanup_form.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/cleanup.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "report/preview.h"

namespace dealer {

namespace {
bool Ask(QWidget* parent, const QString& question) {
  return vcl::MsgBox(question, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, parent, Params().MsgTitle) ==
         vcl::MsgResult::Yes;
}
void Tell(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, Params().MsgTitle);
}
}  // namespace

TForm_sjwh_sjzlcsh::TForm_sjwh_sjzlcsh(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_sjwh_sjzlcsh");
  setWindowTitle("数据整理、初始化");
  auto* v = new QVBoxLayout(this);
  auto* note = new QLabel("注意：数据整理或数据初始化将不能恢复，请谨慎操作！", this);
  note->setStyleSheet("color: red");
  v->addWidget(note);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  v->addWidget(PageControl1);

  auto* history = new QWidget;
  history->setObjectName("TabSheet1");
  auto* hg = new QGridLayout(history);
  rq1 = NewDateBox(history, "rq1");
  rq2 = NewDateBox(history, "rq2");
  hg->addWidget(new QLabel("删除日期从:", history), 0, 0);
  hg->addWidget(rq1, 0, 1);
  hg->addWidget(new QLabel("删除日期至:", history), 1, 0);
  hg->addWidget(rq2, 1, 1);
  Btn_ck_del = vcl::NewButton(history, "Btn_ck_del", "删除出库历史");
  Btn_rk_del = vcl::NewButton(history, "Btn_rk_del", "删除入库历史");
  Btn_wx_del = vcl::NewButton(history, "Btn_wx_del", "删除维修历史");
  Btn_ck_del->setToolTip("快捷键:F3");
  Btn_rk_del->setToolTip("快捷键:F4");
  Btn_wx_del->setToolTip("快捷键:F6");
  hg->addWidget(Btn_ck_del, 2, 0);
  hg->addWidget(Btn_rk_del, 2, 1);
  hg->addWidget(Btn_wx_del, 2, 2);
  PageControl1->addTab(history, "数据整理");

  auto* init = new QWidget;
  init->setObjectName("TabSheet2");
  auto* ig = new QGridLayout(init);
  struct Def {
    QPushButton** button;
    const char* name;
    const char* caption;
  };
  const Def defs[] = {{&Btn_kc_del, "Btn_kc_del", "清除全部库存"},     {&Btn_kc_del_1, "Btn_kc_del_1", "清除库存等于0"},
                      {&Btn_kc_del_2, "Btn_kc_del_2", "清除库存小于0"}, {&Btn_kc_del_3, "Btn_kc_del_3", "清除库存大于0"},
                      {&Btn_kc_del_4, "Btn_kc_del_4", "库存数量设为0"}, {&Btn_sx_del, "Btn_sx_del", "清除属性库"},
                      {&Btn_kh_del, "Btn_kh_del", "清除客户档案"},      {&Btn_gys_del, "Btn_gys_del", "清除供应商档案"},
                      {&Btn_clda_del, "Btn_clda_del", "清除车辆档案"},  {&Btn_wxxm_del, "Btn_wxxm_del", "清除维修项目"},
                      {&Btn_del_all, "Btn_del_all", "清除全部数据"}};
  int n = 0;
  for (const Def& d : defs) {
    *d.button = vcl::NewButton(init, d.name, d.caption);
    ig->addWidget(*d.button, n / 3, n % 3);
    ++n;
  }
  Btn_del_all->setToolTip("快捷键:F5");
  PageControl1->addTab(init, "数据初始化");
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ApplyRights(); });

  // History deletes.
  auto history_ = [this](cleanup::History kind, const QString& question, const QString& done) {
    if (!Ask(this, question)) return;
    if (rq1->date() > rq2->date()) {
      Tell(this, "删除日期从不能大于删除日期至，请重新选择！");
      rq1->setFocus();
      return;
    }
    cleanup::DeleteHistory(conn_, kind, rq1->date(), rq2->date());
    Tell(this, done);
  };
  connect(Btn_ck_del, &QPushButton::clicked, this,
          [=] { history_(cleanup::History::Sales, "您确定要删除出库历史吗？", "出库历史删除成功！"); });
  connect(Btn_rk_del, &QPushButton::clicked, this,
          [=] { history_(cleanup::History::Receiving, "您确定要删除入库历史吗？", "入库历史删除成功！"); });
  connect(Btn_wx_del, &QPushButton::clicked, this,
          [=] { history_(cleanup::History::Repair, "您确定要删除维修历史吗？", "维修历史删除成功！"); });

  // Initialisation.
  struct Action {
    QPushButton* button;
    cleanup::Master what;
    const char* question;
    const char* done;
  };
  const Action actions[] = {
      {Btn_kc_del, cleanup::Master::AllStock, "您确定要[清除全部库存]吗？", "库存己全部清除！"},
      {Btn_kc_del_1, cleanup::Master::StockZero, "您确定要[清除库存等于零]吗？", "库存等于零的己全部清除！"},
      {Btn_kc_del_2, cleanup::Master::StockBelowZero, "您确定要[清除库存小于零]吗？", "库存小于零的己全部清除！"},
      {Btn_kc_del_3, cleanup::Master::StockAboveZero, "您确定要[清除库存大于零]吗？", "库存大于零的己全部清除！"},
      {Btn_kc_del_4, cleanup::Master::StockQuantitiesToZero, "您确定要[将全部库存的数量设为0]吗？", "设置成功！"},
      {Btn_sx_del, cleanup::Master::Attributes, "您确定要[清除属性库]吗？", "属性库己全部清除！"},
      {Btn_kh_del, cleanup::Master::Customers, "您确定要[清除客户档案]吗？", "客户档案己全部清除！"},
      {Btn_gys_del, cleanup::Master::Suppliers, "您确定要[清除供应商档案]吗？", "供应商档案己全部清除！"},
      {Btn_clda_del, cleanup::Master::Vehicles, "您确定要[清除车辆档案]吗？", "车辆档案己全部清除！"},
      {Btn_wxxm_del, cleanup::Master::RepairItems, "您确定要[清除维修项目]吗？", "维修项目己全部清除！"},
  };
  for (const Action& a : actions) {
    const QString question = QString::fromUtf8(a.question), done = QString::fromUtf8(a.done);
    const cleanup::Master what = a.what;
    connect(a.button, &QPushButton::clicked, this, [this, question, done, what] {
      if (!Ask(this, question)) return;
      cleanup::ClearMaster(conn_, what);
      Tell(this, done);
    });
  }
  connect(Btn_del_all, &QPushButton::clicked, this, [this] {
    if (!Ask(this, "此操作将清除库中所有数据，且数据不能恢复！\r\r您确定要清除吗？？？")) return;
    cleanup::ClearAllData(conn_);
    Tell(this, "数据已被清除，您可以重新录入数据！");
  });
}

void TForm_sjwh_sjzlcsh::FormShow() {
  rq1->setDate(QDate::currentDate().addMonths(-1));
  rq2->setDate(QDate::currentDate());
  PageControl1->setCurrentIndex(0);
  ApplyRights();
}

void TForm_sjwh_sjzlcsh::ApplyRights() {
  Btn_ck_del->setEnabled(UserHolds("*qx31@"));
  Btn_rk_del->setEnabled(UserHolds("*qx32@"));
  Btn_wx_del->setEnabled(UserHolds("*qx906@") && cleanup::TableExists(conn_, "Repair"));
  Btn_del_all->setEnabled(UserHolds("*qx33@"));
  // Every emptying of a master file needs the clean-up right, also those that need none
  // by their own token.
  const bool clear = UserHolds("*qx34@");
  for (QPushButton* b : {Btn_kc_del, Btn_kc_del_1, Btn_kc_del_2, Btn_kc_del_3, Btn_kc_del_4, Btn_sx_del, Btn_kh_del,
                         Btn_gys_del})
    b->setEnabled(clear);
  // Vehicle files and repair items arrive with the repair module.
  Btn_clda_del->setEnabled(clear && cleanup::MasterAvailable(conn_, cleanup::Master::Vehicles));
  Btn_wxxm_del->setEnabled(clear && cleanup::MasterAvailable(conn_, cleanup::Master::RepairItems));
}

void RegisterCleanupForm() {
  RegisterForm("TForm_sjwh_sjzlcsh", [](const OpenRequest& r) {
    TForm_sjwh_sjzlcsh form(Data().Conn, r.owner);
    form.FormShow();
    report::ExecDialog(form);
  });
}

}  // namespace dealer
