#include "dealer/report_functions.h"

#include <QVariant>

#include "dealer/function_unit.h"
#include "report/report.h"

namespace dealer {

void RegisterReportFunctions() {
  report::RegisterFunction("NtoC", [](const QVariantList& args) {
    return QVariant(MoneyToChinese(Decimal::FromVariant(args.value(0))));
  });
}

}  // namespace dealer
