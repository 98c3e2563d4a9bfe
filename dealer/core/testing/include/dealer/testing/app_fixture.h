// Account sets as dealerdesk finds them: the default database with its list of account
// sets and a second set, on either engine, plus the settings that point at them.
#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "dealer/data_module.h"
#include "dealer/dealerdesk.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "dealer/testing/account_set.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

namespace dealer::testing {

class DeskTest : public ::testing::TestWithParam<vcl::Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    settings_.dataFolder = dir_.path();
    schema::SeedOptions o;
    o.adminPasswordStored = "secret";  // an old clear-text password
    o.wubi = false;
    const vcl::testing::DatabaseTemplate set = AccountSetTemplate(GetParam(), o, AllRightsText(), freshAccountSet_);
    if (GetParam() == vcl::Engine::PostgreSQL) {
      auto& cluster = vcl::testing::PgCluster::Shared(&set);
      const vcl::ConnectionParams p = cluster.Params("postgres");
      settings_.Engine = "PostgreSQL";
      settings_.ServerName = p.host + ":" + QString::number(p.port);
      settings_.UserName = p.user;
    }
    CopyAccountSetDatabase(settings_, Db0(), set);
    CopyAccountSetDatabase(settings_, Db1(), set);
    vcl::Connection c;
    c.Open(settings_.Params(Db0()));
    c.Exec("insert into SystemAccountSet (ztbm, ztmc, sjkmc, sjkbs) values "
           "('02', '分店', :db1, 'NO'), ('01', '本部', :db0, 'YES')",
           {{"db0", Db0()}, {"db1", Db1()}});
    c.Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values "
           "('2', '张三', :pw, 'YES', '*N*', '*qx4004@,*qx103@,*QX115@,*qx271@'), "
           "('3', '停用', :pw, 'NO', '*N*', ''), ('4', 'bob', :pw, 'YES', '*N*', '*qx4001@,*qx19@,*qx20@')",
           {{"pw", HashPassword("pw1")}});
    Reset();
  }
  void TearDown() override {
    DestroyData();
    Reset();
    if (GetParam() == vcl::Engine::PostgreSQL) {
      auto& cluster = vcl::testing::PgCluster::Shared();
      cluster.DropDatabase(Db0());
      cluster.DropDatabase(Db1());
    }
  }
  static void Reset() {
    MutableLogin() = LoginValues{};
    MutableParams() = ParamValues{};
  }
  // The cluster is shared by the tests of one program, which run one after the other;
  // each test drops its databases at the end.
  QString Db0() const { return kDefaultDb; }
  QString Db1() const { return kDefaultDb + "1"; }

  QTemporaryDir dir_;
  ConnectionSettings settings_;
  bool freshAccountSet_ = false;  // make the sets for real instead of copying the program's
};

}  // namespace dealer::testing
