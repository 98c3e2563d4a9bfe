// A seeded account set on each engine for the tests of the core and of the modules' operations.
#pragma once
#include <gtest/gtest.h>

#include "dealer/params.h"
#include "dealer/testing/account_set.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace dealer::testing {

class AccountSetTest : public vcl::testing::EngineTest {
 protected:
  void SetUp() override {
    schema::SeedOptions o;
    o.adminPasswordStored = adminPassword_;
    o.wubi = wubi_;
    SetUpFrom(AccountSetTemplate(GetParam(), o, "*qx1@", freshAccountSet_));
    MutableLogin() = LoginValues{};
    MutableLogin().CurUserName = "tester";
    MutableParams() = ParamValues{};
  }
  bool wubi_ = false;
  bool freshAccountSet_ = false;  // make the set for real instead of copying the program's
  QString adminPassword_ = "secret";  // an old clear-text password
};

}  // namespace dealer::testing
