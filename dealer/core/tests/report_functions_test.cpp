#include <gtest/gtest.h>

#include "dealer/function_unit.h"
#include "dealer/report_functions.h"
#include "report/report.h"

// Templates' NtoC(...) reaches the utility unit's money in capital words.
TEST(ReportFunctions, NtoCWritesMoneyInCapitalWords) {
  dealer::RegisterReportFunctions();
  QVariant words;
  ASSERT_TRUE(report::CallRegisteredFunction("ntoc", {QVariant(1234.5)}, &words));
  EXPECT_EQ(words.toString(), dealer::MoneyToChinese(1234.5));
  EXPECT_FALSE(words.toString().isEmpty());
}
