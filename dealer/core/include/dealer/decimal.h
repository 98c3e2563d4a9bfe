// Exact money and quantities of the dealership.
//
// Binary floating point cannot hold 0.1: settling bills owing 0.1, 0.2 and 0.3
// with 0.3 left a bill owing 2.8e-17 that stayed on the receivables list, and
// taking 3 x 0.1 from 99 stored 98.700000000000017. Every amount, price and
// quantity of the dealership is a Decimal instead: a whole number of ten
// thousandths (four decimals, the finest scale any bill uses: stock quantities
// and unit costs), so sums and differences are exact.
//
// Rounding is half away from zero, the way a cashier rounds: 0.125 -> 0.13,
// -0.125 -> -0.13. Products and quotients are computed at full precision and
// rounded once to four decimals; money shown or stored at two decimals is
// rounded with Round(2).
//
// Storage: PostgreSQL columns are NUMERIC and take the decimal text, so values
// are exact there (vcl reads them as doubles up to 15 significant digits and as
// their exact text beyond). SQLite keeps them as REAL; a value read back is
// rounded to four decimals, which recovers it exactly (a double holds 15
// significant digits), and sums read back the same way. ToVariant() gives the
// text for PostgreSQL-bound parameters and a double rounded at the scale for
// SQLite. A Decimal converts to a QVariant that vcl binds in that form on each
// engine, so `{{"je", amount}}` is all a statement needs; FromField reads a column.
// Values computed in SQL are stored through vcl::Dialect::RoundDecimal.
#pragma once

#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {
class Field;
}

namespace dealer {

class Decimal {
 public:
  static constexpr int kScale = 4;                // decimals kept
  static constexpr std::int64_t kUnit = 10000;    // 10^kScale

  constexpr Decimal() = default;
  // Whole numbers convert implicitly: Decimal d = 3;
  constexpr Decimal(int whole) : units_(static_cast<std::int64_t>(whole) * kUnit) {}
  constexpr Decimal(std::int64_t whole) : units_(whole * kUnit) {}

  static constexpr Decimal FromUnits(std::int64_t units) {
    Decimal d;
    d.units_ = units;
    return d;
  }
  // Parses "12", "-0.5", "+3.14159" (rounded to four decimals), " 7.10 ",
  // "1,234.50" (thousands separators) and "" (nothing). Letters, a lone "-",
  // ".", two points or an out-of-range number give nothing.
  static std::optional<Decimal> Parse(std::string_view text);
  static std::optional<Decimal> Parse(const QString& text);
  // Like Parse, but an empty or bad text is zero (boxes left empty mean 0).
  static Decimal ParseOr0(const QString& text);
  // The nearest value at four decimals (values read from REAL columns, the
  // report engine or a spin box). NaN and infinities are zero.
  static Decimal FromDouble(double value);
  // A value of the database: NULL is zero, numbers and numeric text are read
  // exactly (text) or rounded to the scale (REAL).
  static Decimal FromVariant(const QVariant& value);
  // The column of the current row (NULL is zero).
  static Decimal FromField(const vcl::Field& field);

  std::int64_t Units() const { return units_; }
  // For charts and percentages only; never compute money with it.
  double ToDouble() const { return static_cast<double>(units_) / kUnit; }
  // "12.50" with exactly `decimals` places (0..4), rounded half away from zero.
  QString ToString(int decimals = 2) const;
  std::string ToStdString(int decimals = 2) const;
  // With thousands separators, as the format ",0.00" shows it: "1,234,567.89".
  QString ToGroupedString(int decimals = 2) const;
  // Shortest form: "12.5", "3", "-0.0001".
  QString ToPlainString() const;
  // A parameter for a statement: text on PostgreSQL (exact NUMERIC), a double
  // rounded at the scale on SQLite.
  QVariant ToVariant(bool postgres) const;
  // A bindable value: vcl binds it as ToVariant gives for the statement's engine.
  // QVariant::toString gives the plain decimal; read it back exactly with FromVariant.
  operator QVariant() const;

  Decimal Round(int decimals) const;  // half away from zero
  Decimal Abs() const { return FromUnits(units_ < 0 ? -units_ : units_); }
  bool IsZero() const { return units_ == 0; }
  bool IsNegative() const { return units_ < 0; }
  bool IsPositive() const { return units_ > 0; }

  Decimal operator-() const { return FromUnits(-units_); }
  Decimal& operator+=(Decimal o) { units_ += o.units_; return *this; }
  Decimal& operator-=(Decimal o) { units_ -= o.units_; return *this; }
  Decimal& operator*=(Decimal o) { return *this = *this * o; }
  Decimal& operator/=(Decimal o) { return *this = *this / o; }
  friend Decimal operator+(Decimal a, Decimal b) { return FromUnits(a.units_ + b.units_); }
  friend Decimal operator-(Decimal a, Decimal b) { return FromUnits(a.units_ - b.units_); }
  // Rounded once to four decimals.
  friend Decimal operator*(Decimal a, Decimal b);
  // Rounded to four decimals; dividing by zero gives zero (a rate of nothing
  // is nothing; callers that must refuse it test IsZero first).
  friend Decimal operator/(Decimal a, Decimal b);
  friend constexpr auto operator<=>(Decimal a, Decimal b) = default;
  friend constexpr bool operator==(Decimal a, Decimal b) = default;

 private:
  std::int64_t units_ = 0;
};

inline namespace literals {
// 12.34_d: the literal's digits read exactly (a double literal could not hold them).
Decimal operator""_d(const char* digits);
}  // namespace literals

}  // namespace dealer

Q_DECLARE_METATYPE(dealer::Decimal)
