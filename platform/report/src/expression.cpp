/*
 * Reads the expressions found in report texts and computes their values. Tokenize cuts the text
 * into tokens, Parser builds a tree of ExprNode from them, and EvaluateNode walks that tree,
 * asking an EvalContext for fields, variables, aggregates and functions it does not know itself.
 * SplitText separates a memo's literal text from its bracketed expressions. Errors travel as
 * ExprError: Parse and SplitText turn them into a message and a failure result, while Evaluate
 * lets them through to its caller. The value helpers further down decide what counts as a number,
 * as true and as printable text for the evaluator and the layout engine alike.
 */
#include "report/expression.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "vcl/gridtext.h"

namespace report {

// One node of the tree, which owns its operands. kind tells which of the other members are in use:
// a unary node has one entry in args, a binary node has left then right, and a call has its
// arguments in order.
struct ExprNode {
  enum class Kind { Literal, Field, Variable, Unary, Binary, Call };
  Kind kind = Kind::Literal;
  QVariant value;    // literal
  QString name;      // variable, function, field
  QString dataset;   // field
  QString op;        // unary / binary operator (lower case)
  std::vector<std::unique_ptr<ExprNode>> args;
};

namespace {

// Bounds the parser's recursion, not the number of parentheses. Each pair passes through Or, Not
// and Unary, which count one each, so 32 nested pairs around a number still parse and 33 do not.
constexpr int kMaxDepth = 100;

struct Token {
  enum class Type { End, Number, String, Ident, Var, Op, LParen, RParen, Comma, Dot };
  Type type = Type::End;
  QString text;
  double number = 0;
  bool quotedDouble = false;  // "text" (a field name after a dot)
};

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
// '#' is allowed after the first character, for names such as page#.
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

// Cuts the whole text before parsing starts. The list ends with an End token, which the parser
// relies on to look at the next token without a bounds check.
std::vector<Token> Tokenize(const QString& s) {
  std::vector<Token> out;
  int i = 0;
  const int n = s.size();
  while (i < n) {
    QChar c = s[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    Token t;
    if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
      int j = i;
      while (j < n && (s[j].isDigit() || s[j] == u'.')) ++j;
      // An 'e' belongs to the number only if digits follow, with or without a sign: 2e3 is one
      // number, while 2e is the number 2 and the name e.
      if (j < n && (s[j] == u'e' || s[j] == u'E')) {
        int k = j + 1;
        if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
        if (k < n && s[k].isDigit()) {
          j = k;
          while (j < n && s[j].isDigit()) ++j;
        }
      }
      bool ok = false;
      t.number = s.mid(i, j - i).toDouble(&ok);
      // The scan above accepts any run of digits and dots, so 1.2.3 is caught here.
      if (!ok) throw ExprError("bad number \"" + s.mid(i, j - i).toStdString() + "\"");
      t.type = Token::Type::Number;
      t.text = s.mid(i, j - i);
      i = j;
    } else if (c == u'\'' || c == u'"') {
      // Quotes are doubled to stand for themselves: 'it''s'.
      QString text;
      int j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == c) {
          if (j + 1 < n && s[j + 1] == c) {
            text += c;
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        text += s[j++];
      }
      if (!closed) throw ExprError("unterminated text");
      t.type = Token::Type::String;
      t.text = text;
      t.quotedDouble = c == u'"';
      i = j;
    } else if (c == u'<' && i + 1 < n && IsIdentStart(s[i + 1])) {
      // <name> (no blanks inside) is a variable; otherwise '<' is an operator, so that
      // a<b and c>d still compares.
      int j = i + 1;
      while (j < n && (IsIdentChar(s[j]) || s[j] == u'.' || s[j] == u'"')) ++j;
      // Without a closing '>' only the '<' is consumed, and the name after it is read again as an
      // ordinary identifier.
      if (j < n && s[j] == u'>') {
        t.type = Token::Type::Var;
        t.text = s.mid(i + 1, j - i - 1).trimmed();
        i = j + 1;
      } else {
        t.type = Token::Type::Op;
        t.text = QStringLiteral("<");
        ++i;
      }
    } else if (IsIdentStart(c)) {
      int j = i;
      while (j < n && IsIdentChar(s[j])) ++j;
      t.type = Token::Type::Ident;
      t.text = s.mid(i, j - i);
      i = j;
    } else if (c == u'(') {
      t.type = Token::Type::LParen;
      ++i;
    } else if (c == u')') {
      t.type = Token::Type::RParen;
      ++i;
    } else if (c == u',') {
      t.type = Token::Type::Comma;
      ++i;
    } else if (c == u'.') {
      t.type = Token::Type::Dot;
      ++i;
    } else {
      static const QStringList two = {"<>", "<=", ">=", "!="};
      QString two_chars = s.mid(i, 2);
      t.type = Token::Type::Op;
      // Pairs are tried before single characters, or <= would become two operators. != is stored
      // as <>, so the parser and evaluator know one spelling.
      if (two.contains(two_chars)) {
        t.text = two_chars == "!=" ? QStringLiteral("<>") : two_chars;
        i += 2;
      } else if (QStringLiteral("+-*/=<>").contains(c)) {
        t.text = c;
        ++i;
      } else {
        throw ExprError("unexpected character '" + QString(c).toStdString() + "'");
      }
    }
    out.push_back(std::move(t));
  }
  out.push_back(Token{});
  return out;
}

// Recursive descent with one method per precedence level, loosest first: or, and, not, comparison,
// + and -, * / div mod, sign, operand. Since and binds looser than a comparison, a = 1 and b = 2
// needs no parentheses.
class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : t_(std::move(toks)) {}

  std::unique_ptr<ExprNode> ParseAll() {
    auto node = Or();
    // Whatever is left after a complete expression is an error, as with the second number in "1
    // 2".
    if (Peek().type != Token::Type::End) throw ExprError("unexpected \"" + Peek().text.toStdString() + "\"");
    return node;
  }

 private:
  const Token& Peek() const { return t_[pos_]; }
  // Stays on the final End token however often it is called, so pos_ never leaves the list.
  Token Take() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
  bool IsWord(const char* w) const {
    return Peek().type == Token::Type::Ident && Peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  bool IsOp(const char* op) const { return Peek().type == Token::Type::Op && Peek().text == QLatin1String(op); }

  // Counts one level for as long as the calling method runs, leaving by exception included. If the
  // constructor throws, its destructor does not run and the count stays high, which does no harm
  // because the error ends the parse.
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > kMaxDepth) throw ExprError("expression nested too deeply");
    }
    ~Depth() { --d_; }
    int& d_;
  };

  static std::unique_ptr<ExprNode> Make(ExprNode::Kind k, const QString& op, std::unique_ptr<ExprNode> a,
                                        std::unique_ptr<ExprNode> b = nullptr) {
    auto n = std::make_unique<ExprNode>();
    n->kind = k;
    n->op = op;
    n->args.push_back(std::move(a));
    if (b) n->args.push_back(std::move(b));
    return n;
  }

  std::unique_ptr<ExprNode> Or() {
    Depth d(depth_);
    auto left = And();
    // Looping instead of recursing groups to the left, here and in And, Add and Mul: 10 - 4 - 3 is
    // (10 - 4) - 3 = 3.
    while (IsWord("or")) {
      Take();
      left = Make(ExprNode::Kind::Binary, "or", std::move(left), And());
    }
    return left;
  }
  std::unique_ptr<ExprNode> And() {
    auto left = Not();
    while (IsWord("and")) {
      Take();
      left = Make(ExprNode::Kind::Binary, "and", std::move(left), Not());
    }
    return left;
  }
  std::unique_ptr<ExprNode> Not() {
    Depth d(depth_);
    if (IsWord("not")) {
      Take();
      // The operand may be another not, and it takes in a whole comparison: not a = b means not (a
      // = b).
      return Make(ExprNode::Kind::Unary, "not", Not());
    }
    return Compare();
  }
  std::unique_ptr<ExprNode> Compare() {
    auto left = Add();
    static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
    // Taken once, not in a loop, so comparisons do not chain: 1 < 2 < 3 ends in an error at the
    // second <.
    if (Peek().type == Token::Type::Op && ops.contains(Peek().text)) {
      QString op = Take().text;
      left = Make(ExprNode::Kind::Binary, op, std::move(left), Add());
    }
    return left;
  }
  std::unique_ptr<ExprNode> Add() {
    auto left = Mul();
    while (IsOp("+") || IsOp("-")) {
      QString op = Take().text;
      left = Make(ExprNode::Kind::Binary, op, std::move(left), Mul());
    }
    return left;
  }
  std::unique_ptr<ExprNode> Mul() {
    auto left = Unary();
    while (IsOp("*") || IsOp("/") || IsWord("div") || IsWord("mod")) {
      QString op = Take().text.toLower();
      left = Make(ExprNode::Kind::Binary, op, std::move(left), Unary());
    }
    return left;
  }
  std::unique_ptr<ExprNode> Unary() {
    Depth d(depth_);
    if (IsOp("-")) {
      Take();
      // A sign binds tighter than * and /, so -2 * 3 multiplies -2 by 3.
      return Make(ExprNode::Kind::Unary, "-", Unary());
    }
    if (IsOp("+")) {
      Take();
      return Unary();
    }
    return Primary();
  }
  // Reads one operand: a literal, a variable, a field, a call or an expression in parentheses. Any
  // other token here is an error.
  std::unique_ptr<ExprNode> Primary() {
    Token tok = Take();
    auto n = std::make_unique<ExprNode>();
    switch (tok.type) {
      case Token::Type::Number:
        n->value = tok.number;
        // Numbers written without a point or exponent become integers. The bound lies below 2^53,
        // up to which a double holds each whole number exactly, so the conversion loses nothing.
        if (!tok.text.contains(u'.') && !tok.text.contains(u'e', Qt::CaseInsensitive) && std::abs(tok.number) < 9e15)
          n->value = static_cast<qlonglong>(tok.number);
        return n;
      case Token::Type::String:
        n->value = tok.text;
        return n;
      case Token::Type::Var:
        if (tok.text.contains(u'.')) {  // <DataSet."field"> written as a variable
          n->kind = ExprNode::Kind::Field;
          n->dataset = tok.text.section(u'.', 0, 0).trimmed();
          // Everything after the first dot is the field name, without its quotes: <Orders."total">
          // becomes field total of dataset Orders.
          n->name = tok.text.section(u'.', 1).trimmed().remove(u'"');
          return n;
        }
        n->kind = ExprNode::Kind::Variable;
        n->name = tok.text;
        return n;
      case Token::Type::LParen: {
        auto inner = Or();
        if (Take().type != Token::Type::RParen) throw ExprError("missing )");
        return inner;
      }
      case Token::Type::Ident:
        if (Peek().type == Token::Type::LParen) {
          Take();
          n->kind = ExprNode::Kind::Call;
          n->name = tok.text;
          // An empty argument list is accepted here; built-in functions check their number of
          // arguments when they are evaluated.
          if (Peek().type != Token::Type::RParen) {
            for (;;) {
              n->args.push_back(Or());
              if (Peek().type == Token::Type::Comma) {
                Take();
                continue;
              }
              break;
            }
          }
          if (Take().type != Token::Type::RParen) throw ExprError("missing ) after arguments of " + tok.text.toStdString());
          return n;
        }
        if (Peek().type == Token::Type::Dot) {
          Take();
          Token f = Take();
          // The field name may be quoted in either style or bare, so Orders."total" and
          // Orders.total give the same node.
          if (f.type != Token::Type::String && f.type != Token::Type::Ident)
            throw ExprError("field name expected after " + tok.text.toStdString() + ".");
          n->kind = ExprNode::Kind::Field;
          n->dataset = tok.text;
          n->name = f.text;
          return n;
        }
        if (tok.text.compare("true", Qt::CaseInsensitive) == 0 || tok.text.compare("false", Qt::CaseInsensitive) == 0) {
          n->value = tok.text.compare("true", Qt::CaseInsensitive) == 0;
          return n;
        }
        n->kind = ExprNode::Kind::Variable;
        n->name = tok.text;
        return n;
      case Token::Type::End:
        throw ExprError("expression ends too early");
      default:
        throw ExprError("unexpected \"" + tok.text.toStdString() + "\"");
    }
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Decides whether + joins or adds. Values of registered types are not text here, even though they
// are read through their text elsewhere.
bool IsText(const QVariant& v) {
  return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

// Anything that is not a number counts as 0, because ToNumber writes 0 when it fails.
double Num(const QVariant& v) {
  double d = 0;
  ToNumber(v, &d);
  return d;
}

// Returns a negative, zero or positive result. Two values that both read as numbers compare as
// numbers, so the text "10" is greater than 9; dates compare as times; anything else compares as
// case-sensitive text. An empty value therefore equals empty text but not 0, because it does not
// read as a number.
int CompareValues(const QVariant& a, const QVariant& b) {
  double x = 0, y = 0;
  if (ToNumber(a, &x) && ToNumber(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
  if ((a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime) &&
      (b.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDateTime)) {
    QDateTime p = a.toDateTime(), q = b.toDateTime();
    return p < q ? -1 : (p > q ? 1 : 0);
  }
  return ValueToText(a).compare(ValueToText(b));
}

QDateTime ToDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  // A plain date stands for the start of that day.
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  QString s = v.toString().trimmed();
  for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd", "yyyy/MM/dd", "yyyy.MM.dd"}) {
    QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
    if (dt.isValid()) return dt;
  }
  // An invalid result means no format matched; FormatDateTime then prints nothing.
  return {};
}

void NeedArgs(const ExprNode& n, size_t lo, size_t hi) {
  if (n.args.size() < lo || n.args.size() > hi)
    throw ExprError("wrong number of arguments for " + n.name.toStdString());
}

// Lists the datasets a subtree reads, once each regardless of case, in order of first use. The
// order matters: Aggregate runs over the first.
void CollectDataSets(const ExprNode& n, QStringList* out) {
  if (n.kind == ExprNode::Kind::Field) {
    bool seen = false;
    for (const QString& d : *out) seen = seen || d.compare(n.dataset, Qt::CaseInsensitive) == 0;
    if (!seen) out->append(n.dataset);
  }
  for (const auto& a : n.args) CollectDataSets(*a, out);
}

// Evaluates the functions known here, before the application's are asked, so these names cannot be
// redefined. handled becomes false only when no name matched; a known function with bad arguments
// throws instead.
QVariant CallBuiltIn(const ExprNode& n, EvalContext& ctx, bool* handled) {
  *handled = true;
  const QString f = n.name.toLower();
  // Evaluates an argument only when asked for, so a function can leave some of them alone.
  auto arg = [&](size_t i) { return EvaluateNode(*n.args[i], ctx); };
  if (f == "iif") {
    NeedArgs(n, 3, 3);
    // Only the chosen branch is evaluated: iif(q = 0, 0, t / q) does not divide when q is 0.
    return IsTrue(arg(0)) ? arg(1) : arg(2);
  }
  if (f == "sum" || f == "count" || f == "avg" || f == "min" || f == "max") {
    NeedArgs(n, 1, 1);
    QStringList ds;
    CollectDataSets(*n.args[0], &ds);
    // The argument goes over as a tree, not a value, because the context evaluates it again for
    // each row.
    return ctx.Aggregate(f, *n.args[0], ds);
  }
  if (f == "formatfloat") {
    NeedArgs(n, 2, 2);
    QVariant v = arg(1);
    double d = 0;
    // Empty values and blank text are formatted as 0; other text that is not a number is an error.
    if (!ToNumber(v, &d) && !v.isNull() && v.isValid() && !ValueToText(v).trimmed().isEmpty())
      throw ExprError("FormatFloat needs a number");
    return vcl::FormatFloat(ValueToText(arg(0)), d);
  }
  if (f == "formatdatetime") {
    NeedArgs(n, 2, 2);
    QDateTime dt = ToDateTime(arg(1));
    return dt.isValid() ? FormatDateTimeText(ValueToText(arg(0)), dt) : QString();
  }
  if (f == "trim") {
    NeedArgs(n, 1, 1);
    return ValueToText(arg(0)).trimmed();
  }
  if (f == "uppercase" || f == "lowercase") {
    NeedArgs(n, 1, 1);
    QString s = ValueToText(arg(0));
    return f == "uppercase" ? s.toUpper() : s.toLower();
  }
  if (f == "length") {
    NeedArgs(n, 1, 1);
    return static_cast<qlonglong>(ValueToText(arg(0)).size());
  }
  if (f == "copy") {
    NeedArgs(n, 3, 3);
    QString s = ValueToText(arg(0));
    qlonglong from = static_cast<qlonglong>(Num(arg(1))), count = static_cast<qlonglong>(Num(arg(2)));
    // Positions count from 1: copy('abcdef', 2, 3) gives bcd. A start below 1 is moved to 1
    // without shortening the count.
    if (from < 1) from = 1;
    if (count <= 0 || from > s.size()) return QString();
    // Limiting the count to the text's length keeps a huge count within int.
    return s.mid(static_cast<int>(from - 1), static_cast<int>(std::min<qlonglong>(count, s.size())));
  }
  if (f == "abs") {
    NeedArgs(n, 1, 1);
    return NumberValue(std::abs(Num(arg(0))));
  }
  if (f == "round") {
    NeedArgs(n, 1, 2);
    int dec = n.args.size() > 1 ? static_cast<int>(Num(arg(1))) : 0;
    // Decimals are held between 0 and 10. round(1.236, 2) scales to 123.6, rounds to 124 and gives
    // 1.24; halves move away from zero, so -2.5 becomes -3.
    dec = std::clamp(dec, 0, 10);
    double scale = std::pow(10.0, dec);
    return NumberValue(std::round(Num(arg(0)) * scale) / scale);
  }
  *handled = false;
  return {};
}

}  // namespace

// Walks the tree from the operands up. Errors are thrown as ExprError and are not caught here, so
// one failing operand ends the whole expression.
QVariant EvaluateNode(const ExprNode& n, EvalContext& ctx) {
  switch (n.kind) {
    case ExprNode::Kind::Literal:
      return n.value;
    case ExprNode::Kind::Field:
      return ctx.Field(n.dataset, n.name);
    case ExprNode::Kind::Variable:
      return ctx.Variable(n.name);
    case ExprNode::Kind::Unary: {
      QVariant v = EvaluateNode(*n.args[0], ctx);
      if (n.op == "not") return !IsTrue(v);
      return NumberValue(-Num(v));
    }
    case ExprNode::Kind::Binary: {
      // The right side of and and or is evaluated only if the left has not settled the result, so
      // it may rely on the left as a guard.
      if (n.op == "and") return IsTrue(EvaluateNode(*n.args[0], ctx)) && IsTrue(EvaluateNode(*n.args[1], ctx));
      if (n.op == "or") return IsTrue(EvaluateNode(*n.args[0], ctx)) || IsTrue(EvaluateNode(*n.args[1], ctx));
      QVariant a = EvaluateNode(*n.args[0], ctx), b = EvaluateNode(*n.args[1], ctx);
      if (n.op == "+") {
        // One text operand is enough to join: 'No ' + 5 gives No 5, and two numbers held as text
        // are joined too, '5' + '3' giving 53.
        if (IsText(a) || IsText(b)) return ValueToText(a) + ValueToText(b);
        return NumberValue(Num(a) + Num(b));
      }
      if (n.op == "-") return NumberValue(Num(a) - Num(b));
      if (n.op == "*") return NumberValue(Num(a) * Num(b));
      if (n.op == "/" || n.op == "div" || n.op == "mod") {
        double y = Num(b);
        if (y == 0) throw ExprError("division by zero");
        if (n.op == "/") return NumberValue(Num(a) / y);
        qlonglong p = static_cast<qlonglong>(Num(a)), q = static_cast<qlonglong>(y);
        // Both sides are cut to whole numbers first, so a divisor such as 0.5 passes the test
        // above and becomes 0 only here. 7.9 div 2 is 7 div 2 = 3, and -7 mod 2 is -1.
        if (q == 0) throw ExprError("division by zero");
        return n.op == "div" ? p / q : p % q;
      }
      int c = CompareValues(a, b);
      if (n.op == "=") return c == 0;
      if (n.op == "<>") return c != 0;
      if (n.op == "<") return c < 0;
      if (n.op == ">") return c > 0;
      if (n.op == "<=") return c <= 0;
      return c >= 0;
    }
    case ExprNode::Kind::Call: {
      bool handled = false;
      QVariant r = CallBuiltIn(n, ctx, &handled);
      if (handled) return r;
      QVariantList args;
      // Unlike built-in functions, the context's functions receive all their arguments already
      // evaluated.
      for (const auto& a : n.args) args.append(EvaluateNode(*a, ctx));
      if (ctx.CallFunction(n.name, args, &r)) return r;
      throw ExprError("unknown function " + n.name.toStdString());
    }
  }
  return {};
}

// Defined here because destroying the tree needs the full definition of ExprNode.
Expression::~Expression() = default;

// Returns null for malformed text and, if error is given, puts the message there with the
// expression in brackets. Names are not checked: an unknown function shows up only on evaluation.
std::shared_ptr<const Expression> Expression::Parse(const QString& text, QString* error) {
  try {
    Parser p(Tokenize(text));
    std::shared_ptr<Expression> e(new Expression);
    e->root_ = p.ParseAll();
    return e;
  } catch (const ExprError& ex) {
    if (error) *error = QString::fromStdString(ex.what()) + " in [" + text + "]";
    return nullptr;
  }
}

QVariant Expression::Evaluate(EvalContext& ctx) const { return EvaluateNode(*root_, ctx); }

QStringList Expression::DataSets() const {
  QStringList out;
  CollectDataSets(*root_, &out);
  return out;
}

// Splits "Total: [sum(Orders.total)] EUR" into a literal, an expression and a literal; a part
// without an expression is literal text. On failure parts may hold what was read up to that point,
// so the caller has to discard it.
bool SplitText(const QString& text, QVector<TextPart>* parts, QString* error) {
  parts->clear();
  QString lit;
  const int n = text.size();
  int i = 0;
  while (i < n) {
    QChar c = text[i];
    // A doubled [ prints one bracket. A ] outside an expression needs no doubling and is kept as
    // it is.
    if (c == u'[' && i + 1 < n && text[i + 1] == u'[') {
      lit += u'[';
      i += 2;
      continue;
    }
    if (c != u'[') {
      lit += c;
      ++i;
      continue;
    }
    // Find the closing bracket outside quotes.
    int j = i + 1, depth = 1;
    QChar quote;
    for (; j < n; ++j) {
      QChar d = text[j];
      // Brackets inside quotes do not count. A doubled quote closes and reopens at once, so it
      // needs no case of its own.
      if (!quote.isNull()) {
        if (d == quote) quote = QChar();
      } else if (d == u'\'' || d == u'"') {
        quote = d;
      } else if (d == u'[') {
        ++depth;
      } else if (d == u']' && --depth == 0) {
        break;
      }
    }
    if (j >= n) {
      if (error) *error = "unclosed [ in \"" + text + "\"";
      return false;
    }
    if (!lit.isEmpty()) parts->append(TextPart{lit, nullptr});
    lit.clear();
    QString err;
    auto e = Expression::Parse(text.mid(i + 1, j - i - 1), &err);
    if (!e) {
      if (error) *error = err;
      return false;
    }
    parts->append(TextPart{{}, e});
    i = j + 1;
  }
  if (!lit.isEmpty()) parts->append(TextPart{lit, nullptr});
  return true;
}

// Gives whole results as integers, so that 6 / 2 is the integer 3. Fractions, infinities, NaN and
// very large values stay doubles.
QVariant NumberValue(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) return static_cast<qlonglong>(d);
  return d;
}

namespace {
// A value of a type the application registered (the dealership's exact decimals) is
// read through its text, so that formats round the decimal digits themselves.
bool IsRegisteredText(const QVariant& v) { return v.typeId() >= QMetaType::User && v.canConvert<QString>(); }
}  // namespace

// Returns whether the value reads as a number and writes out either way, 0 on failure. Empty
// values do not count as numbers, booleans are 1 or 0, and text must be a number as a whole, with
// a point for decimals: " 12.50 " gives 12.5, but "12,50" fails.
bool ToNumber(const QVariant& v, double* out) {
  if (!v.isValid() || v.isNull()) {
    *out = 0;
    return false;
  }
  if (IsRegisteredText(v)) return ToNumber(QVariant(v.toString()), out);
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::ULong:
    case QMetaType::UShort:
      *out = v.toDouble();
      return true;
    case QMetaType::Bool:
      *out = v.toBool() ? 1 : 0;
      return true;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      double d = v.toString().trimmed().toDouble(&ok);
      *out = ok ? d : 0;
      return ok;
    }
    default:
      *out = 0;
      return false;
  }
}

// Empty values, zero, blank text and the word false in any case are false. Text that reads as a
// number goes by its value, so "0" is false, while "no" is true.
bool IsTrue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return false;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  double d = 0;
  if (ToNumber(v, &d)) return d != 0;
  QString s = v.toString().trimmed();
  return !s.isEmpty() && s.compare("false", Qt::CaseInsensitive) != 0;
}

// The single way a value becomes text, for printing, joining, comparing and group keys. Empty
// values give empty text, so rows with an empty and a blank key fall into one group. numberFormat
// applies to numbers and to text that reads as one; other values ignore it.
QString ValueToText(const QVariant& v, const QString& numberFormat, bool hideZero) {
  if (!v.isValid() || v.isNull()) return {};
  if (IsRegisteredText(v)) return ValueToText(QVariant(v.toString()), numberFormat, hideZero);
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (vcl::IsNumberValue(v)) {
    double d = v.toDouble();
    // Tests the value before formatting, so only an exact zero is hidden here, not one that the
    // format rounds to zero.
    if (hideZero && d == 0) return {};
    if (!numberFormat.isEmpty()) return vcl::FormatFloat(numberFormat, d);
    return vcl::ValueText(v, -1);
  }
  if (!numberFormat.isEmpty() && v.typeId() == QMetaType::QString) {
    // Number columns read as text (SQLite keeps what it was given).
    double d = 0;
    if (ToNumber(v, &d)) {
      if (hideZero && d == 0) return {};
      return vcl::FormatFloat(numberFormat, d);
    }
  }
  if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) return vcl::ValueText(v, -1);
  QString s = v.toString();
  // Reached by text without a format, where "0.00" is hidden as well.
  if (hideZero) {
    double d = 0;
    if (ToNumber(v, &d) && d == 0) return {};
  }
  return s;
}

QString FormatDateTimeText(const QString& format, const QDateTime& dt) {
  QString out;
  const int n = format.size();
  bool lastWasHour = false;
  auto run = [&](int i) {
    int j = i;
    while (j < n && format[j].toLower() == format[i].toLower()) ++j;
    return j - i;
  };
  auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
  for (int i = 0; i < n;) {
    QChar c = format[i];
    QChar l = c.toLower();
    if (c == u'"' || c == u'\'') {
      int j = format.indexOf(c, i + 1);
      // An unclosed quote takes in the rest of the format.
      if (j < 0) j = n;
      out += format.mid(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    int k = run(i);
    if (l == u'y') {
      out += k <= 2 ? pad(dt.date().year() % 100, 2) : pad(dt.date().year(), 4);
    } else if (l == u'm') {
      // m means minutes if the last letter run was hours, otherwise the month; n is always
      // minutes.
      if (lastWasHour && k <= 2) {
        out += k == 1 ? QString::number(dt.time().minute()) : pad(dt.time().minute(), 2);
      } else {
        out += k == 1 ? QString::number(dt.date().month()) : pad(dt.date().month(), 2);
      }
    } else if (l == u'd') {
      out += k == 1 ? QString::number(dt.date().day()) : pad(dt.date().day(), 2);
    } else if (l == u'h') {
      out += k == 1 ? QString::number(dt.time().hour()) : pad(dt.time().hour(), 2);
    } else if (l == u'n') {
      out += k == 1 ? QString::number(dt.time().minute()) : pad(dt.time().minute(), 2);
    } else if (l == u's') {
      out += k == 1 ? QString::number(dt.time().second()) : pad(dt.time().second(), 2);
    } else if (l == u'z') {
      out += k == 1 ? QString::number(dt.time().msec()) : pad(dt.time().msec(), 3);
    } else {
      out += format.mid(i, k);
    }
    // Separators leave the flag alone, which is how the m in hh:mm still sees the hour before the
    // colon.
    if (l.isLetter()) lastWasHour = l == u'h';
    i += k;
  }
  return out;
}

}  // namespace report
