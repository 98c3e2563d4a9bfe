// Exact decimal arithmetic for money and quantities.
#include "dealer/decimal.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "vcl/data.h"

namespace dealer {
namespace {

// Indexed by the number of places dropped: rounding to 2 of the 4 kept places uses kPow10[2], a
// step of 100 units.
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000};

// a / b rounded half away from zero; b > 0.
__int128 DivRound(__int128 a, __int128 b) {
  // Works on the magnitude because integer division cuts toward zero: -5 / 2 becomes 5 / 2 = 2
  // with remainder 1, 1 * 2 >= 2 raises it to 3, and the sign gives -3.
  const bool neg = a < 0;
  if (neg) a = -a;
  __int128 q = a / b;
  if ((a % b) * 2 >= b) ++q;
  return neg ? -q : q;
}

// The lowest int64 value is refused too. That keeps the range symmetric, so negating a value that
// came through here cannot overflow.
std::optional<Decimal> FromWide(__int128 units) {
  if (units > std::numeric_limits<std::int64_t>::max() ||
      units < std::numeric_limits<std::int64_t>::min() + 1)
    return std::nullopt;
  return Decimal::FromUnits(static_cast<std::int64_t>(units));
}

// For arithmetic, which has no way to report failure: a result out of range stops at the nearest
// limit instead of wrapping round.
Decimal Saturate(__int128 units) {
  if (auto d = FromWide(units)) return *d;
  return Decimal::FromUnits(units < 0 ? std::numeric_limits<std::int64_t>::min() + 1
                                      : std::numeric_limits<std::int64_t>::max());
}

QVariant BindForm(const QVariant& value, vcl::Engine engine) {
  return value.value<Decimal>().ToVariant(engine == vcl::Engine::PostgreSQL);
}

// Registered on first use of a bindable Decimal, before the statement binds it.
int RegisterOnce() {
  // The static initializer runs once, even with several threads calling, so the converters are not
  // registered twice.
  static const int id = [] {
    const int type = qMetaTypeId<Decimal>();
    vcl::RegisterBindConverter(type, &BindForm);
    // Generic readers (QVariant::toString, toDouble) see the plain decimal.
    QMetaType::registerConverter<Decimal, QString>([](const Decimal& d) { return d.ToPlainString(); });
    QMetaType::registerConverter<Decimal, double>([](const Decimal& d) { return d.ToDouble(); });
    return type;
  }();
  return id;
}
// Also at start-up, for a QVariant::fromValue(Decimal) made without the conversion.
[[maybe_unused]] const int g_registered = RegisterOnce();

}  // namespace

Decimal::operator QVariant() const {
  RegisterOnce();
  return QVariant::fromValue(*this);
}

Decimal Decimal::FromField(const vcl::Field& field) { return FromVariant(field.Value()); }

// Accepts blanks around the number, one sign, commas between whole digits and one point; ".5" and
// "5." both pass. Anything else gives nullopt, including empty text, a lone sign, an exponent or a
// comma after the point. The position of commas is not checked: "1,2,3" is 123.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e) return std::nullopt;
  bool neg = false;
  if (text[b] == '+' || text[b] == '-') {
    neg = text[b] == '-';
    ++b;
  }
  __int128 whole = 0;
  __int128 frac = 0;     // first five fraction digits (one more than kept)
  int frac_digits = 0;
  bool any_digit = false, point = false;
  for (size_t i = b; i < e; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // Checked after each digit, so whole cannot overflow however long the text is. The last
        // word is still FromWide's, since the fraction can push a whole part at the limit over it.
        if (whole > std::numeric_limits<std::int64_t>::max() / kUnit) return std::nullopt;
      } else if (frac_digits < kScale + 1) {
        frac = frac * 10 + (c - '0');
        ++frac_digits;
      }  // digits past the fifth cannot change a half-away-from-zero decision
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == ',' && !point && any_digit) {
      continue;  // thousands separator
    } else {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  // Pads short fractions to five digits: the "5" of "1.5" becomes 50000, which gives 5000 units.
  while (frac_digits < kScale + 1) {
    frac *= 10;
    ++frac_digits;
  }
  // frac holds five digits; round on the fifth, half away from zero.
  __int128 units = whole * kUnit + frac / 10 + (frac % 10 >= 5 ? 1 : 0);
  // The sign comes after rounding, so both signs round alike: "1.23456" is 12346 units and
  // "-1.23456" is -12346. A carry needs no special case: "0.99999" gives 9999 + 1 units, which is
  // 1.
  return FromWide(neg ? -units : units);
}

std::optional<Decimal> Decimal::Parse(const QString& text) {
  return Parse(std::string_view(text.toStdString()));
}

Decimal Decimal::ParseOr0(const QString& text) { return Parse(text).value_or(Decimal()); }

Decimal Decimal::FromDouble(double value) {
  // NaN and the infinities become zero.
  if (!std::isfinite(value)) return Decimal();
  const double scaled = std::round(value * kUnit);
  // The bound lies a little below the int64 limit, because casting a double outside the range is
  // undefined. Values past it are passed on as a number far out of range, so that Saturate picks
  // the limit of the right sign.
  if (scaled >= 9.2e18 || scaled <= -9.2e18) {
    const __int128 beyond = static_cast<__int128>(1) << 80;
    return Saturate(scaled < 0 ? -beyond : beyond);
  }
  return FromUnits(static_cast<std::int64_t>(scaled));
}

// Never fails: null, invalid and unreadable values all come out as zero. Numbers are converted by
// type first; the rest goes through the text form.
Decimal Decimal::FromVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return Decimal();
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return Decimal(static_cast<std::int64_t>(value.toLongLong()));
    default:
      break;
  }
  if (value.canConvert<Decimal>() && value.typeId() == qMetaTypeId<Decimal>())
    return value.value<Decimal>();
  if (auto d = Parse(value.toString())) return *d;
  // Text in exponent form ("1e-05") as some drivers give small REALs.
  bool ok = false;
  const double d = value.toString().toDouble(&ok);
  return ok ? FromDouble(d) : Decimal();
}

Decimal Decimal::Round(int decimals) const {
  if (decimals >= kScale) return *this;
  if (decimals < 0) decimals = 0;
  // With decimals = 2 the step is 100: 12350 units (1.235) divide to 124 after rounding, and 124 *
  // 100 = 12400 units is 1.24. Rounding up near the limit can leave the range, hence Saturate.
  const std::int64_t step = kPow10[kScale - decimals];
  return Saturate(DivRound(units_, step) * step);
}

std::string Decimal::ToStdString(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > kScale) decimals = kScale;
  // Rounded before the sign is looked at, so -0.004 with two places prints as "0.00", without a
  // minus.
  const Decimal r = Round(decimals);
  std::int64_t u = r.units_;
  const bool neg = u < 0;
  if (neg) u = -u;
  std::string out = std::to_string(u / kUnit);
  if (decimals > 0) {
    std::string frac = std::to_string(u % kUnit);
    // Restores the leading zeros lost in the number: 1.05 has 500 units after the whole part,
    // which must read "0500" before it is cut to "05".
    frac.insert(0, kScale - frac.size(), '0');
    out += '.';
    out += frac.substr(0, decimals);
  }
  return neg && u != 0 ? "-" + out : out;
}

QString Decimal::ToString(int decimals) const { return QString::fromStdString(ToStdString(decimals)); }

QString Decimal::ToGroupedString(int decimals) const {
  std::string s = ToStdString(decimals);
  const size_t digits = s.find('.') == std::string::npos ? s.size() : s.find('.');
  const size_t first = s[0] == '-' ? 1 : 0;
  // Goes from the right, so an inserted comma does not shift the places still to come.
  // "-1234567.89" gets commas at 5 and then 2, giving "-1,234,567.89"; first keeps a comma from
  // landing right behind the minus.
  for (size_t i = digits; i > first + 3; i -= 3) s.insert(i - 3, 1, ',');
  return QString::fromStdString(s);
}

QString Decimal::ToPlainString() const {
  std::string s = ToStdString(kScale);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point stops the stripping of zeros, so 100.0000 becomes "100." and then "100", not "1".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return QString::fromStdString(s);
}

// PostgreSQL gets exact text with all four places. Otherwise whole amounts are bound as integers
// and the rest as doubles, so 2 is stored as 2 and 1.5 as 1.5.
QVariant Decimal::ToVariant(bool postgres) const {
  if (postgres) return QString::fromStdString(ToStdString(kScale));
  if (units_ % kUnit == 0) return QVariant(static_cast<qlonglong>(units_ / kUnit));
  return QVariant(static_cast<double>(units_) / kUnit);
}

Decimal operator*(Decimal a, Decimal b) {
  // The product of two unit counts carries the scale twice: 1.5 * 2 is 15000 * 20000 = 300000000,
  // and dividing by 10000 gives 30000 units, which is 3. The product needs 128 bits.
  return Saturate(DivRound(static_cast<__int128>(a.units_) * b.units_, Decimal::kUnit));
}

Decimal operator/(Decimal a, Decimal b) {
  // Dividing by zero yields zero rather than an exception; callers that must tell the cases apart
  // have to test the divisor.
  if (b.units_ == 0) return Decimal();
  __int128 num = static_cast<__int128>(a.units_) * Decimal::kUnit;
  __int128 den = b.units_;
  // DivRound requires a positive divisor, so the sign moves to the numerator.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return Saturate(DivRound(num, den));
}

// A raw literal operator receives the digits as written, so 0.1_d never passes through a binary
// double. Forms Parse does not know, such as 1e5_d, throw.
Decimal literals::operator""_d(const char* digits) {
  const auto d = Decimal::Parse(std::string_view(digits));
  if (!d) throw std::invalid_argument(std::string("not a decimal literal: ") + digits);
  return *d;
}

}  // namespace dealer
