// "Excel导入车辆档案" and "导入删除": the vehicle files' sheet import and batch delete,
// through the master-data import forms.
#include <QDateTime>

#include "dealer/data_module.h"
#include "dealer/jczl/forms.h"
#include "dealer/repair/forms.h"
#include "dealer/session.h"

namespace dealer::repair {

// Describes the vehicle sheet in a SheetImportPlan and hands it to the shared import form, and
// opens the shared batch delete form for vehicles. ImportVehicleFiles and DeleteVehicleBatch do
// the work on the data.
void OpenVehicleImport(QWidget* owner, std::function<void()> after) {
  jczl::SheetImportPlan s;
  s.formName = "Form_wx_clda_excel";
  s.caption = "Excel导入车辆档案";
  s.target = "RepairCustomer";
  for (const auto& c : VehicleImportColumns()) s.columns.push_back(c);
  s.confirm = "是否确认要将Excel数据导入车辆档案？";
  s.requiredMessage = "车牌号码一项不能为空！";
  s.run = [](vcl::Connection& c, const QMap<QString, QString>& m, const QString& batch, const auto& progress) {
    const VehicleImportResult r =
        ImportVehicleFiles(c, m, batch, Login().CurUserName,
                           QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), progress);
    // Existing and empty rows are reported as one count: 40 added, 3 existing, 2 empty and 1
    // failed give 40, 5, 1.
    return jczl::SheetImportPlan::Outcome{r.added, r.existing + r.empty, r.failed};
  };
  s.after = std::move(after);
  jczl::TForm_sheet_import f(std::move(s), owner);
  jczl::RunImportForm(f);
}

void OpenVehicleBatchDelete(QWidget* owner, std::function<void()> after) {
  // An empty after is replaced by a function that does nothing, so the form gets something it can
  // call.
  jczl::TForm_batch_delete f([](const QString& b) { return DeleteVehicleBatch(Data().Conn, b); },
                             after ? std::move(after) : [] {}, owner);
  jczl::RunBatchDeleteForm(f);
}

}  // namespace dealer::repair
