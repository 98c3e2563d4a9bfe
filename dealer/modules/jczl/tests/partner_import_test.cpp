// The partner files' Excel imports on both engines.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dealer/testing/form_fixture.h"
#include "dealer/data_module.h"
#include "dealer/jczl/forms.h"
#include "dealer/khgl/partners.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "dealer/sheet_import.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/workbooks.h"

using namespace dealer;
using namespace dealer::khgl;

// Stages customer and member workbooks and imports them by a mapping from table column to sheet
// header, without a form. StageSheet must run before ImportPartners, which reads the staged rows
// and returns how many were added, duplicate or empty.
class PartnerImportTest : public dealer::testing::FormTest {
 protected:
  QTemporaryDir dir_;
};

TEST_P(PartnerImportTest, CustomersFromAnXlsWithOddHeadersAndMembersFromAnXlsx) {
  conn_->Exec("insert into Customer (khmc) values ('老客户')");
  const QString xls = dir_.filePath("customers.xls");
  // The second header is blank and is addressed below as F2, after its position. The third
  // contains SQL characters and must work as a plain column name.
  ASSERT_TRUE(vcl::testing::WriteXls(
      xls, {{"Sheet1", {{"名称", QVariant(), "电话'); --"}, {"新客户", "x", 13800138000.0}, {"老客户", "y", 1},
                        {QVariant(), "z", 2}, {"新客户", "w", 3}}}}));
  StageSheet(*conn_, xls, 1, "Customer");
  PartnerImportResult r = ImportPartners(*conn_, PartnerFile::Customers,
                                         {{"khmc", "名称"}, {"lxdh", "电话'); --"}, {"khdm", "F2"}}, "202406011230");
  // The first 新客户 is added; 老客户 exists already and the second 新客户 repeats the first, so 2
  // duplicates; the row without a name counts as empty.
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.duplicates, 2);
  EXPECT_EQ(r.empty, 1);
  // The phone was a floating-point cell and must arrive as plain digits, without a decimal part or
  // exponent.
  EXPECT_EQ(Count("select count(*) from Customer where khmc = '新客户' and lxdh = '13800138000' and khdm = 'x' "
                  "and drph = '202406011230' and car_name = 'admin'"),
            1);

  const QString xlsx = dir_.filePath("members.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(
      xlsx, {{"Sheet1", {{"卡号", "密码", "余额", "车牌"}, {"K1", "123456", 10.5, "京A1"}, {"K2", QVariant(), QVariant(), "京A2"}}}}));
  StageSheet(*conn_, xlsx, 1, "CustomerMember");
  // Refused for a header that the sheet lacks. The next call uses the same staged rows, and its 2
  // additions show that nothing was imported here.
  EXPECT_THROW(ImportPartners(*conn_, PartnerFile::Members, {{"kh", "会员卡号"}}, "202406011231"), SheetImportError);
  r = ImportPartners(*conn_, PartnerFile::Members, {{"kh", "卡号"}, {"mm", "密码"}, {"yck", "余额"}, {"khmc", "车牌"}},
                     "202406011231");
  EXPECT_EQ(r.added, 2);
  const QString stored = conn_->Scalar("select mm from CustomerMember where kh = 'K1'").toString();
  EXPECT_NE(stored, "123456");  // never in the clear
  EXPECT_TRUE(MemberPasswordMatches(stored, "123456"));
  EXPECT_EQ(conn_->Scalar("select mm2 from CustomerMember where kh = 'K1'").toString(), stored);
  // Two distinct values mean that K1 and K2 each got a code_id of their own.
  EXPECT_EQ(Count("select count(distinct code_id) from CustomerMember where kh in ('K1', 'K2')"), 2);
  EXPECT_EQ(Count("select count(*) from CustomerMember where kh = 'K1' and yck = 10.5 and khmc_jm = 'JA1'"), 1);
}

TEST_P(PartnerImportTest, TheImportFormsAreRegisteredForTheFileWindows) {
  jczl::SheetImportPlan s = jczl::PartnerImport(PartnerFile::Suppliers);
  EXPECT_EQ(s.columns.size(), 13);
  EXPECT_EQ(s.caption, "Excel导入供应商档案");
}

INSTANTIATE_TEST_SUITE_P(Engines, PartnerImportTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
