// CString (wide) and CStringA (narrow): the MFC string classes over std::basic_string.
//
// Narrow text is the ANSI code page of this platform (UTF-8); converting between the two
// kinds goes through win/text.h. Positions and lengths are int, counted in code units, and
// out-of-range arguments are clamped the way MFC clamps them. Unlike MFC, a CString cannot
// be passed through "..." directly; Format and AppendFormat take string objects and turn
// them into pointers themselves.
#pragma once
#include <algorithm>
#include <concepts>
#include <cstdarg>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "mfc/format.h"
#include "win/text.h"
#include "win/types.h"

namespace mfc {
// Character classes and case mapping shared by the string classes (Unicode rules for wide
// characters, ASCII for narrow bytes; independent of the process locale).
wchar_t ToLowerChar(wchar_t c);
wchar_t ToUpperChar(wchar_t c);
// Each function has a wide and a narrow overload, so CStringT can call one name for either
// character type. One unit maps to one unit, so a change of case cannot change a string's length.
char ToLowerChar(char c);
char ToUpperChar(char c);
bool IsSpaceChar(wchar_t c);
bool IsSpaceChar(char c);
}  // namespace mfc

// Holds the text in one std::basic_string and adds MFC's argument rules on top. YCHAR is the
// character type of the other width; constructors, assignments and += that take YCHAR text go
// through Convert first, so s_ holds CharT units only. CharT has to be wchar_t or char, since
// Convert and the mfc:: helpers cover just those two.
template <typename CharT>
class CStringT {
 public:
  using XCHAR = CharT;
  using PXSTR = CharT*;
  using PCXSTR = const CharT*;
  using YCHAR = std::conditional_t<std::is_same_v<CharT, wchar_t>, char, wchar_t>;
  using PCYSTR = const YCHAR*;
  using StringType = std::basic_string<CharT>;
  using ViewType = std::basic_string_view<CharT>;

  CStringT() = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;

  CStringT(PCXSTR text) { SetString(text); }
  CStringT(PCXSTR text, int length) { SetString(text, length); }
  // Delegates to the PCYSTR assignment, which converts the text and turns null into an empty
  // string.
  CStringT(PCYSTR text) { *this = text; }
  // The length counts units of the source, not of the result: two UTF-8 bytes holding one accented
  // letter become a single wide character. Null or a length of zero or less leaves the string
  // empty.
  CStringT(PCYSTR text, int length) {
    if (text != nullptr && length > 0) s_ = Convert(std::basic_string_view<YCHAR>(text, static_cast<size_t>(length)));
  }
  CStringT(const CStringT<YCHAR>& other) : s_(Convert(other.view())) {}
  // Explicit, so a lone character is not silently taken where a string is expected. A repeat of
  // zero or less gives an empty string.
  explicit CStringT(XCHAR ch, int repeat = 1) : s_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
  CStringT(const StringType& text) : s_(text) {}
  CStringT(StringType&& text) noexcept : s_(std::move(text)) {}
  explicit CStringT(ViewType text) : s_(text) {}

  CStringT& operator=(PCXSTR text) {
    SetString(text);
    return *this;
  }
  CStringT& operator=(PCYSTR text) {
    s_ = text ? Convert(std::basic_string_view<YCHAR>(text)) : StringType();
    return *this;
  }
  CStringT& operator=(const CStringT<YCHAR>& other) {
    s_ = Convert(other.view());
    return *this;
  }
  CStringT& operator=(XCHAR ch) {
    s_.assign(1, ch);
    return *this;
  }
  CStringT& operator=(const StringType& text) {
    s_ = text;
    return *this;
  }

  // ---- access ----
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  PCXSTR GetString() const { return s_.c_str(); }
  // The pointer refers to this object's own storage: it holds until the string is next modified or
  // destroyed, so don't keep one taken from a temporary.
  operator PCXSTR() const { return s_.c_str(); }
  XCHAR GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
  void SetAt(int index, XCHAR ch) { s_.at(static_cast<size_t>(index)) = ch; }
  // A template so that an index of whatever integer type matches exactly; with a plain int
  // parameter, other index types could be ambiguous with the built-in subscript on the pointer
  // that operator PCXSTR yields. It returns a copy, so writing goes through SetAt. An index equal
  // to the length throws std::out_of_range, and so does a negative one, which becomes a huge
  // size_t.
  template <std::integral I>
  XCHAR operator[](I index) const {
    return s_.at(static_cast<size_t>(index));
  }
  const StringType& str() const { return s_; }
  StringType& str() { return s_; }
  ViewType view() const { return s_; }

  // ---- assignment and appending ----
  void SetString(PCXSTR text) {
    if (text == nullptr)
      s_.clear();
    else
      s_.assign(text);
  }
  void SetString(PCXSTR text, int length) {
    if (text == nullptr || length <= 0)
      s_.clear();
    else
      s_.assign(text, static_cast<size_t>(length));
  }
  void Append(PCXSTR text) {
    if (text) s_.append(text);
  }
  void Append(PCXSTR text, int length) {
    if (text && length > 0) s_.append(text, static_cast<size_t>(length));
  }
  void Append(const CStringT& other) { s_ += other.s_; }
  void AppendChar(XCHAR ch) { s_.push_back(ch); }
  CStringT& operator+=(const CStringT& other) {
    s_ += other.s_;
    return *this;
  }
  CStringT& operator+=(PCXSTR text) {
    Append(text);
    return *this;
  }
  CStringT& operator+=(PCYSTR text) {
    if (text) s_ += Convert(std::basic_string_view<YCHAR>(text));
    return *this;
  }
  CStringT& operator+=(XCHAR ch) {
    s_.push_back(ch);
    return *this;
  }
  CStringT& operator+=(const StringType& text) {
    s_ += text;
    return *this;
  }

  // ---- extraction ----
  CStringT Left(int count) const { return CStringT(s_.substr(0, Clamp(count))); }
  // Clamping first keeps the subtraction from wrapping below zero: on "hello", Right(2) starts at
  // 3 and gives "lo", while Right(9) clamps to 5 and gives the whole text.
  CStringT Right(int count) const {
    size_t n = Clamp(count);
    return CStringT(s_.substr(s_.size() - n));
  }
  CStringT Mid(int first) const { return Mid(first, GetLength()); }
  // first is clamped before the subtraction, so substr cannot throw and the remaining length
  // cannot wrap. Mid(3, 10) on "hello" gives from = 3 and n = min(10, 2) = 2, hence "lo".
  CStringT Mid(int first, int count) const {
    size_t from = Clamp(first);
    size_t n = std::min(count > 0 ? static_cast<size_t>(count) : 0, s_.size() - from);
    return CStringT(s_.substr(from, n));
  }
  CStringT SpanIncluding(PCXSTR set) const {
    if (set == nullptr) return CStringT();
    // When every character belongs to the set the search answers npos; taking the minimum with the
    // size turns that into "the whole text" before the cast to int.
    return Left(static_cast<int>(std::min(s_.find_first_not_of(set), s_.size())));
  }
  CStringT SpanExcluding(PCXSTR set) const {
    // A null set excludes nothing, so the whole text comes back, whereas SpanIncluding answers an
    // empty one.
    if (set == nullptr) return *this;
    return Left(static_cast<int>(std::min(s_.find_first_of(set), s_.size())));
  }
  // Next token after `start`, skipping leading delimiters; at the end answers an empty
  // text and sets `start` to -1.
  CStringT Tokenize(PCXSTR delimiters, int& start) const {
    // This is where a loop of calls ends: the last token leaves start at the length, and only the
    // following call sets it to -1.
    if (start < 0 || static_cast<size_t>(start) >= s_.size()) {
      start = -1;
      return CStringT();
    }
    // Without delimiters the rest of the text is one token.
    if (delimiters == nullptr || *delimiters == 0) {
      CStringT rest = Mid(start);
      start = GetLength();
      return rest;
    }
    size_t from = s_.find_first_not_of(delimiters, static_cast<size_t>(start));
    if (from == StringType::npos) {
      start = -1;
      return CStringT();
    }
    size_t to = std::min(s_.find_first_of(delimiters, from), s_.size());
    // Steps over the one delimiter that ended the token; further ones are skipped by the next
    // call. With "a,,b" and ",", the first call gives "a" and start = 2, the second finds "b" at 3
    // and sets start = min(5, 4) = 4, and the third gives -1.
    start = static_cast<int>(std::min(to + 1, s_.size()));
    return CStringT(s_.substr(from, to - from));
  }

  // ---- searching ----
  int Find(XCHAR ch, int start = 0) const {
    if (start < 0) start = 0;
    return ToIndex(s_.find(ch, static_cast<size_t>(start)));
  }
  int Find(PCXSTR sub, int start = 0) const {
    if (sub == nullptr || start > GetLength()) return -1;
    if (start < 0) start = 0;
    return ToIndex(s_.find(sub, static_cast<size_t>(start)));
  }
  int ReverseFind(XCHAR ch) const { return ToIndex(s_.rfind(ch)); }
  int FindOneOf(PCXSTR set) const {
    if (set == nullptr) return -1;
    return ToIndex(s_.find_first_of(set));
  }

  // ---- editing ----
  int Replace(XCHAR oldCh, XCHAR newCh) {
    int count = 0;
    for (auto& c : s_) {
      if (c == oldCh) {
        c = newCh;
        ++count;
      }
    }
    return count;
  }
  int Replace(PCXSTR oldText, PCXSTR newText) {
    // An empty search text would match at each position without advancing pos, so the loop below
    // would not end.
    if (oldText == nullptr || *oldText == 0) return 0;
    ViewType from(oldText);
    ViewType to(newText ? newText : EmptyText());
    int count = 0;
    StringType result;
    size_t pos = 0;
    // Matches don't overlap and inserted text is not searched again, because the search runs on
    // the unchanged s_ and resumes after each match. Replacing "aa" with "b" in "aaa" gives "ba"
    // and a count of 1.
    for (size_t hit; (hit = s_.find(from, pos)) != StringType::npos; pos = hit + from.size()) {
      result.append(s_, pos, hit - pos);
      result += to;
      ++count;
    }
    // s_ is written only here, so newText may point into this string's own buffer, and a search
    // without a match leaves the text and its storage untouched.
    if (count) {
      result.append(s_, pos);
      s_ = std::move(result);
    }
    return count;
  }
  int Remove(XCHAR ch) {
    size_t before = s_.size();
    std::erase(s_, ch);
    return static_cast<int>(before - s_.size());
  }
  int Insert(int index, XCHAR ch) {
    s_.insert(Clamp(index), 1, ch);
    return GetLength();
  }
  int Insert(int index, PCXSTR text) {
    if (text) s_.insert(Clamp(index), text);
    return GetLength();
  }
  int Delete(int index, int count = 1) {
    if (index < 0) index = 0;
    // A count that reaches past the end erases up to the end: Delete(3, 10) on "hello" leaves
    // "hel" and returns 3.
    if (count > 0 && index < GetLength()) s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
  }
  void Truncate(int length) {
    if (length >= 0 && length < GetLength()) s_.resize(static_cast<size_t>(length));
  }
  CStringT& MakeLower() {
    for (auto& c : s_) c = mfc::ToLowerChar(c);
    return *this;
  }
  CStringT& MakeUpper() {
    for (auto& c : s_) c = mfc::ToUpperChar(c);
    return *this;
  }
  CStringT& MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
  }

  // ---- trimming: white space, one character, or any character of a set ----
  CStringT& TrimLeft() {
    return EraseFront([](XCHAR c) { return mfc::IsSpaceChar(c); });
  }
  CStringT& TrimLeft(XCHAR ch) {
    return EraseFront([ch](XCHAR c) { return c == ch; });
  }
  CStringT& TrimLeft(PCXSTR set) {
    // A null set trims nothing, unlike the overload without arguments, which trims white space.
    if (set == nullptr) return *this;
    ViewType v(set);
    return EraseFront([v](XCHAR c) { return v.find(c) != ViewType::npos; });
  }
  CStringT& TrimRight() {
    return EraseBack([](XCHAR c) { return mfc::IsSpaceChar(c); });
  }
  CStringT& TrimRight(XCHAR ch) {
    return EraseBack([ch](XCHAR c) { return c == ch; });
  }
  CStringT& TrimRight(PCXSTR set) {
    if (set == nullptr) return *this;
    ViewType v(set);
    return EraseBack([v](XCHAR c) { return v.find(c) != ViewType::npos; });
  }
  // Both orders give the same text; cutting the tail first leaves fewer characters to shift when
  // the front is erased.
  CStringT& Trim() { return TrimRight().TrimLeft(); }
  CStringT& Trim(XCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
  CStringT& Trim(PCXSTR set) { return TrimRight(set).TrimLeft(set); }

  // ---- comparison ----
  int Compare(PCXSTR other) const {
    // Null compares as empty text. The result is reduced to -1, 0 or 1, since basic_string_view
    // promises only a sign.
    int r = view().compare(other ? other : EmptyText());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  int CompareNoCase(PCXSTR other) const {
    ViewType a = view();
    ViewType b(other ? other : EmptyText());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      // Compared as unsigned, so narrow bytes from 0x80 up sort after ASCII even where char is
      // signed.
      auto ca = static_cast<std::make_unsigned_t<XCHAR>>(mfc::ToLowerChar(a[i]));
      auto cb = static_cast<std::make_unsigned_t<XCHAR>>(mfc::ToLowerChar(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    // All shared positions matched, so the shorter text comes first: "Ab" against "aBc" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  // Collation here is plain code-unit order, with no language rules.
  int Collate(PCXSTR other) const { return Compare(other); }
  int CollateNoCase(PCXSTR other) const { return CompareNoCase(other); }

  // ---- formatting (see mfc/format.h for the conversions) ----
  template <typename... Args>
  void Format(PCXSTR format, const Args&... args) {
    s_.clear();
    // FormatArg replaces string objects by pointers into them; the caller's arguments outlive this
    // call, so those pointers stay valid while the text is formatted.
    AppendFormatC(format, mfc::FormatArg(args)...);
  }
  template <typename... Args>
  void AppendFormat(PCXSTR format, const Args&... args) {
    AppendFormatC(format, mfc::FormatArg(args)...);
  }
  void FormatV(PCXSTR format, va_list args) {
    s_.clear();
    // The mfc:: prefix is needed: an unqualified name would find the member AppendFormatV, which
    // takes no output string.
    mfc::AppendFormatV(s_, format, args);
  }
  void AppendFormatV(PCXSTR format, va_list args) { mfc::AppendFormatV(s_, format, args); }

  // ---- raw buffer ----
  // GetBuffer(n) gives room for at least n characters plus the terminator; ReleaseBuffer(-1)
  // takes the length up to the first NUL, ReleaseBuffer(n) sets it to n.
  PXSTR GetBuffer() { return s_.data(); }
  PXSTR GetBuffer(int minLength) {
    // Growing by resize, not reserve, makes the added room part of the string, so callers may
    // write to it. The length reads as minLength until ReleaseBuffer sets the real one. With
    // "abc", GetBuffer(10) gives length 10; after writing "hello" and its NUL, ReleaseBuffer()
    // cuts it to 5.
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
    return s_.data();
  }
  PXSTR GetBufferSetLength(int length) {
    // Unlike GetBuffer(n), this also shortens the text when length is below the current one.
    s_.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return s_.data();
  }
  void ReleaseBuffer(int newLength = -1) {
    if (newLength < 0) {
      size_t nul = s_.find(XCHAR(0));
      if (nul != StringType::npos) s_.resize(nul);
    } else if (static_cast<size_t>(newLength) <= s_.size()) {
      s_.resize(static_cast<size_t>(newLength));
    }
  }
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
  void Preallocate(int length) {
    if (length > 0) s_.reserve(static_cast<size_t>(length));
  }
  void FreeExtra() { s_.shrink_to_fit(); }

  // ---- operators ----
  friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.s_ + b.s_); }
  friend CStringT operator+(const CStringT& a, PCXSTR b) {
    CStringT r(a);
    r.Append(b);
    return r;
  }
  friend CStringT operator+(PCXSTR a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(const CStringT& a, XCHAR b) { return CStringT(a.s_ + b); }
  friend CStringT operator+(XCHAR a, const CStringT& b) { return CStringT(a + b.s_); }
  friend bool operator==(const CStringT& a, const CStringT& b) { return a.s_ == b.s_; }
  friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.s_ < b.s_; }
  friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
  // With the pointer on the left the operands are swapped, so the sign tested is swapped too.
  friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return b.s_ < a.s_; }
  friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return !(b < a); }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return !(a < b); }

 private:
  // Stands in for a null argument. An array of XCHAR serves both widths, which a literal such as
  // L"" could not, and being static it outlives the views made from it.
  static PCXSTR EmptyText() {
    static const XCHAR kEmpty[1] = {0};
    return kEmpty;
  }
  static StringType Convert(std::basic_string_view<YCHAR> text) {
    // if constexpr drops the other branch at instantiation; it would not compile, as it takes and
    // returns the opposite widths.
    if constexpr (std::is_same_v<CharT, wchar_t>)
      return win::AnsiToWide(text);
    else
      return win::WideToAnsi(text);
  }
  size_t Clamp(int pos) const { return pos <= 0 ? 0 : std::min(static_cast<size_t>(pos), s_.size()); }
  static int ToIndex(size_t pos) { return pos == StringType::npos ? -1 : static_cast<int>(pos); }
  template <typename Pred>
  CStringT& EraseFront(Pred pred) {
    size_t n = 0;
    while (n < s_.size() && pred(s_[n])) ++n;
    s_.erase(0, n);
    return *this;
  }
  template <typename Pred>
  CStringT& EraseBack(Pred pred) {
    size_t n = s_.size();
    while (n > 0 && pred(s_[n - 1])) --n;
    s_.resize(n);
    return *this;
  }
  // A real C variadic function, because va_start cannot work on a template parameter pack.
  // Arguments must already be plain values or pointers, which is why Format and AppendFormat run
  // them through FormatArg.
  void AppendFormatC(PCXSTR format, ...) {
    va_list args;
    va_start(args, format);
    mfc::AppendFormatV(s_, format, args);
    va_end(args);
  }

  StringType s_;
};

using CString = CStringT<wchar_t>;
using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;

// Readable output for tests and diagnostics: the text as UTF-8.
inline std::ostream& operator<<(std::ostream& os, const CStringT<wchar_t>& s) { return os << win::WideToUtf8(s.view()); }
inline std::ostream& operator<<(std::ostream& os, const CStringT<char>& s) { return os << s.str(); }

template <typename CharT>
struct std::hash<CStringT<CharT>> {
  // Hashes the whole text, case included, so strings equal under operator== hash alike, as
  // unordered containers require.
  size_t operator()(const CStringT<CharT>& s) const noexcept { return std::hash<std::basic_string_view<CharT>>()(s.view()); }
};
