/*
 * Exercises password hashing alone, then sign-in, password changes and user creation against a
 * test database on each engine. The database cases work through the fixture's conn_ and build on
 * rows left by earlier statements in the same case, so their order matters. The admin user they
 * rely on is not inserted here.
 */
#include <gtest/gtest.h>

#include "dealer/testing/core_fixture.h"
#include "dealer/password.h"
#include "vcl/testing/stations.h"

#include <atomic>

namespace {

TEST(PasswordHash, SaltedAndVerifiedExactly) {
  const QString a = dealer::HashPassword("s3cret"), b = dealer::HashPassword("s3cret");
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(dealer::IsPasswordHash(a));
  EXPECT_FALSE(a.contains("s3cret"));
  EXPECT_TRUE(dealer::VerifyPassword(a, "s3cret"));
  // The near misses are a trailing space, a changed capital, an empty text and a missing last
  // letter, so trimming, case folding or comparing only a prefix would fail here.
  for (const char* wrong : {"s3cret ", "S3cret", "", "s3cre"}) EXPECT_FALSE(dealer::VerifyPassword(a, wrong)) << wrong;
  EXPECT_TRUE(dealer::VerifyPassword("plain", "plain"));  // an old clear-text value
  EXPECT_FALSE(dealer::VerifyPassword("plain", "plain "));
  // Naming an algorithm between dollar signs is not enough to count as a hash.
  EXPECT_FALSE(dealer::IsPasswordHash("pbkdf2-sha256$x$y"));
}

class UserPasswordTest : public dealer::testing::AccountSetTest {};

TEST_P(UserPasswordTest, ClearTextIsAcceptedOnceAndStoredHashed) {
  auto row = dealer::CheckUserPassword(*conn_, "admin", "secret", true);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->MC, "admin");
  EXPECT_EQ(row->CJGLY_BS, "*Y*");
  // Read after the first sign-in, so it shows that the successful check itself replaced the clear
  // text.
  const QString stored = conn_->Scalar("select MM from TableUsers where MC = 'admin'").toString();
  EXPECT_TRUE(dealer::IsPasswordHash(stored));
  EXPECT_TRUE(dealer::CheckUserPassword(*conn_, "admin", "secret", true).has_value());
  EXPECT_FALSE(dealer::CheckUserPassword(*conn_, "admin", "Secret", true).has_value());
  // Neither the second success nor the failure may write again; since each hash gets a fresh salt,
  // a rehash would show as a different text.
  EXPECT_EQ(conn_->Scalar("select MM from TableUsers where MC = 'admin'").toString(), stored);
}

TEST_P(UserPasswordTest, DisabledUsersAndSqlTextInFields) {
  conn_->Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO) values ('2', :mc, :mm, 'NO')",
              {{"mc", "bob"}, {"mm", dealer::HashPassword("pw")}});
  // With true as the last argument a user whose SYXT_YESNO is NO is refused even with the right
  // password; with false only the password decides.
  EXPECT_FALSE(dealer::CheckUserPassword(*conn_, "bob", "pw", true).has_value());
  EXPECT_TRUE(dealer::CheckUserPassword(*conn_, "bob", "pw", false).has_value());
  for (const char* name : {"admin' or '1'='1", "' or 1=1 --", "admin'; delete from TableUsers; --"})
    EXPECT_FALSE(dealer::CheckUserPassword(*conn_, name, "' or '1'='1", true).has_value()) << name;
  // Still admin and bob: the delete statement inside the third name was treated as text.
  EXPECT_EQ(conn_->Scalar("select count(*) from TableUsers").toInt(), 2);

  const std::optional<dealer::UserRow> bob = dealer::CheckUserPassword(*conn_, "bob", "pw", false);
  ASSERT_TRUE(bob.has_value());
  EXPECT_EQ(dealer::SetUserPassword(*conn_, bob->id, "new'pw"), 1);
  EXPECT_TRUE(dealer::CheckUserPassword(*conn_, "bob", "new'pw", false).has_value());
}

// Workstations adding users of the same names at once: each name is added by one of them,
// the others are told it is taken, and one enabled user bears it.
TEST_P(UserPasswordTest, StationsAddingOneNameMakeOneUser) {
  constexpr int kStations = 6, kNames = 24;
  std::atomic<int> added{0}, refused{0};
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), kStations, [&](vcl::Connection& c, int s) {
    for (int n = 0; n < kNames; ++n) {
      dealer::UserRow u;
      // Codes differ between stations because n stays below 100: station 2 with n = 5 gives 205.
      // Only the names collide.
      u.DM = QString::number(100 * s + n);
      u.MC = QStringLiteral("王%1").arg(n);
      u.SYXT_YESNO = "YES";
      u.GLY_YESNO = "否";
      (dealer::AddUser(c, u, "W", QStringLiteral("pw%1").arg(s)) ? added : refused)++;
    }
  });
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  // Six stations try 24 names each, 144 attempts: 24 succeed and the other 120 are refused.
  EXPECT_EQ(added, kNames);
  EXPECT_EQ(refused, (kStations - 1) * kNames);
  EXPECT_EQ(conn_->Scalar("select count(*) from TableUsers where MC like '王%' and SYXT_YESNO = 'YES'").toInt(), kNames);
  conn_->Exec("update TableUsers set MC = '王五' where MC = '王0'");
  // A barred user of the name does not stand in the way; an enabled one does.
  conn_->Exec("update TableUsers set SYXT_YESNO = 'NO' where MC = '王五'");
  dealer::UserRow again;
  again.DM = "20";
  again.MC = "王五";
  again.SYXT_YESNO = "YES";
  EXPECT_TRUE(dealer::AddUser(*conn_, again, "WW", "x"));
  EXPECT_FALSE(dealer::AddUser(*conn_, again, "WW", "y"));
  // Two rows now bear this name, and the barred one has a station's password, so the check must
  // reach the enabled row.
  EXPECT_TRUE(dealer::CheckUserPassword(*conn_, "王五", "x", true).has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, UserPasswordTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
