// An account set on each engine, opened as the data module's connection, with a user who
// holds every right and the report functions the program registers, for the tests of the
// business modules' windows.
#pragma once
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <memory>

#include "dealer/data_module.h"
#include "dealer/params.h"
#include "dealer/report_functions.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/testing/account_set.h"
#include "dealer/testing/typing.h"
#include "dealer/session.h"
#include "vcl/forms.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

namespace dealer::testing {

class ModuleTest : public ::testing::TestWithParam<vcl::Engine> {
 protected:
  void SetUp() override {
    schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.companyName = "测试汽修厂";
    o.wubi = false;
    db_ = std::make_unique<vcl::testing::TestDatabase>(GetParam(), "modules",
                                                       AccountSetTemplate(GetParam(), o, AllRightsText(), freshAccountSet_));
    Data().Conn.Open(db_->Params());
    MutableLogin() = LoginValues{};
    MutableLogin().CurUserName = MutableLogin().CurMakerName = MutableLogin().CurOperName = "admin";
    MutableLogin().CurUserRights = AllRightsText();
    MutableParams() = ParamValues{};
    MutableParams().BillPeriod = "20110105";
    MutableParams().TodayText = "2011-01-05";
    MutableParams().cs_gsmc = "测试汽修厂";
    RegisterReportFunctions();  // as the program does at start-up
  }
  void TearDown() override {
    DestroyData();
    db_.reset();
    MutableLogin() = LoginValues{};
    MutableParams() = ParamValues{};
  }
  vcl::Connection& conn() { return Data().Conn; }
  // The rights text without the given rights.
  static QString RightsWithout(std::initializer_list<const char*> rights) {
    QString text = AllRightsText();
    for (const char* r : rights) text.remove(RightToken(r), Qt::CaseInsensitive);
    return text;
  }
  // Types `text` over what the box holds, by keys, as the clerk does.
  static void TypeOver(QLineEdit* box, const QString& text) { dealer::testing::TypeOver(box, text); }
  std::unique_ptr<vcl::testing::TestDatabase> db_;
  bool freshAccountSet_ = false;  // make the set for real instead of copying the program's
};

}  // namespace dealer::testing
