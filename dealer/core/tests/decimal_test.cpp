// Exact decimal: parsing, rounding, arithmetic and the database round trip.
#include "dealer/decimal.h"

#include <gtest/gtest.h>

#include <limits>

using dealer::Decimal;

namespace {

// Dereferences the optional unchecked, so pass only text that Parse accepts; input that may be
// refused goes through Parse itself.
Decimal D(const char* text) { return *Decimal::Parse(std::string_view(text)); }

TEST(DecimalTest, ParsesAndPrintsTheCashiersForms) {
  struct Case { const char* in; const char* two; const char* plain; };
  // Values keep four places, and printing rounds that stored value again: "+3.14159" is held as
  // 3.1416 and shown as 3.14. "-0.00004" is held as zero, so no minus sign is left.
  const Case cases[] = {
      {"12", "12.00", "12"},          {"-0.5", "-0.50", "-0.5"},
      {"+3.14159", "3.14", "3.1416"}, {" 7.10 ", "7.10", "7.1"},
      {"1,234.5", "1234.50", "1234.5"}, {"0.00005", "0.00", "0.0001"},
      {"-0.00004", "0.00", "0"},      {".25", "0.25", "0.25"},
      {"0.125", "0.13", "0.125"},     {"-0.125", "-0.13", "-0.125"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto d = Decimal::Parse(std::string_view(c.in));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->ToStdString(2), c.two);
    EXPECT_EQ(d->ToPlainString().toStdString(), c.plain);
  }
}

TEST(DecimalTest, RefusesWhatIsNotANumber) {
  // A comma needs a digit before it, so ",5" fails while "1,234.5" parses. The twenty nines are
  // all digits and are refused for their size.
  for (const char* bad : {"", " ", "-", "+", ".", "1.2.3", "abc", "1e5", "12a", ",5", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Decimal::Parse(std::string_view(bad)).has_value());
  }
  // ParseOr0 turns a refusal into zero, so its caller cannot tell bad text from a real 0.
  EXPECT_TRUE(Decimal::ParseOr0(QStringLiteral("x")).IsZero());
}

TEST(DecimalTest, SettlingPointOnePointTwoPointThreeLeavesNothingOwing) {
  // In binary floating point 0.1 + 0.2 - 0.3 is 5.5e-17, never zero.
  const Decimal owing = D("0.1") + D("0.2") + D("0.3");
  EXPECT_TRUE((owing - D("0.6")).IsZero());
  EXPECT_EQ((D("99") - D("0.1") * 3).ToStdString(4), "98.7000");
}

TEST(DecimalTest, ProductsAndQuotientsRoundOnceHalfAwayFromZero) {
  EXPECT_EQ((D("0.3333") * 3).ToStdString(4), "0.9999");
  EXPECT_EQ((D("1.00005") * 1).ToStdString(4), "1.0001");  // parse rounds the fifth place
  // The exact product is 0.00025, a tie at the fourth place, which goes up to 0.0003; the negative
  // case mirrors it.
  EXPECT_EQ((D("2.5") * D("0.0001")).ToStdString(4), "0.0003");
  EXPECT_EQ((D("-2.5") * D("0.0001")).ToStdString(4), "-0.0003");
  EXPECT_EQ((D("10") / 3).ToStdString(4), "3.3333");
  EXPECT_EQ((D("20") / 3).ToStdString(4), "6.6667");
  EXPECT_EQ((D("-20") / 3).ToStdString(4), "-6.6667");
  EXPECT_EQ((D("1") / D("-8")).ToStdString(4), "-0.1250");
  // Dividing by zero yields zero and does not throw.
  EXPECT_TRUE((D("5") / 0).IsZero());
  EXPECT_EQ(D("2.345").Round(2), D("2.35"));
  EXPECT_EQ(D("-2.345").Round(2), D("-2.35"));
  // Rounds straight from the stored digits: going through 2.345 first would wrongly give 2.35.
  EXPECT_EQ(D("2.3449").Round(2), D("2.34"));
  EXPECT_EQ(D("2.5").Round(0), D("3"));
}

TEST(DecimalTest, LargeAmountsPrintPlainly) {
  // The settle window's surplus question once showed "1.23457e+06".
  EXPECT_EQ(D("1234567.891").ToString(2), QStringLiteral("1234567.89"));
  // Counted in ten-thousandths the factors are 9e12 and 1e7; their raw product 9e19 exceeds a
  // signed 64-bit integer, though the result fits.
  EXPECT_EQ((D("900000000") * D("1000")).ToStdString(0), "900000000000");
  struct Case { const char* in; const char* grouped; };
  // Rounding comes before grouping, so 999.995 gains a comma as 1,000.00, and the minus sign does
  // not count towards a group of three.
  for (const Case& c : {Case{"1234567.891", "1,234,567.89"}, Case{"-123456", "-123,456.00"}, Case{"999.995", "1,000.00"},
                        Case{"0", "0.00"}, Case{"-12", "-12.00"}})
    EXPECT_EQ(D(c.in).ToGroupedString(2).toStdString(), c.grouped) << c.in;
}

TEST(DecimalTest, DatabaseValuesComeBackExactly) {
  // Noise in a double disappears at the fourth place.
  EXPECT_EQ(Decimal::FromVariant(QVariant(98.700000000000017)), D("98.7"));
  EXPECT_EQ(Decimal::FromVariant(QVariant(2.8e-17)), Decimal());
  EXPECT_EQ(Decimal::FromVariant(QVariant(QStringLiteral("12.3400"))), D("12.34"));
  EXPECT_EQ(Decimal::FromVariant(QVariant(QStringLiteral("1e-05"))), D("0"));
  EXPECT_EQ(Decimal::FromVariant(QVariant(qlonglong(42))), Decimal(42));
  EXPECT_EQ(Decimal::FromVariant(QVariant()), Decimal());
  EXPECT_EQ(D("-3.5").ToVariant(true).toString(), QStringLiteral("-3.5000"));
  EXPECT_EQ(D("-3.5").ToVariant(false).toDouble(), -3.5);
  // Without the text flag a whole value travels as an integer, a fractional one such as -3.5 as a
  // double.
  EXPECT_EQ(D("7").ToVariant(false).typeId(), QMetaType::LongLong);
  EXPECT_EQ(Decimal::FromDouble(std::numeric_limits<double>::quiet_NaN()), Decimal());
  const QVariant held = D("12.345");
  EXPECT_EQ(Decimal::FromVariant(held), D("12.345"));
  // The implicit conversion prints without padding, unlike ToVariant(true), which fills up to four
  // places.
  EXPECT_EQ(held.toString(), QStringLiteral("12.345"));
}

}  // namespace
