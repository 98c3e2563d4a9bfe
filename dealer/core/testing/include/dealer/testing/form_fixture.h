// A seeded account set opened as the data module's connection, on each engine, for the
// windows of the master-data, workshop and report modules; the user holds every right.
#pragma once
#include <gtest/gtest.h>

#include "dealer/data_module.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/testing/account_set.h"
#include "dealer/testing/typing.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "report/preview.h"

namespace dealer::testing {

// Collects into `texts` the texts of every page of each print preview opened while the
// hook lives (hook.Count() tells how many were opened).
inline report::ScopedDialogHook PreviewTexts(QStringList& texts) {
  return report::ScopedDialogHook([&texts](QDialog& d) {
    auto& preview = dynamic_cast<report::PreviewDialog&>(d);
    ASSERT_NE(preview.Viewer()->Pages(), nullptr);
    for (const report::PreparedPage& p : *preview.Viewer()->Pages()) texts << p.Texts();
  });
}

class FormTest : public vcl::testing::EngineTest {
 protected:
  void SetUp() override {
    schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    SetUpFrom(AccountSetTemplate(GetParam(), o, "*qx1@", freshAccountSet_));
    Data().Conn.Open(db_->Params());
    MutableLogin() = LoginValues{};
    MutableLogin().CurUserName = "admin";
    MutableLogin().CurOperName = "admin";
    MutableLogin().CurUserRights = AllRightsText();
    MutableParams() = ParamValues{};
  }
  void TearDown() override {
    DestroyData();
    MutableParams() = ParamValues{};
    EngineTest::TearDown();
  }
  int Count(const QString& sql) { return Data().Conn.Scalar(sql).toInt(); }
  bool freshAccountSet_ = false;  // make the set for real instead of copying the program's
};

}  // namespace dealer::testing
