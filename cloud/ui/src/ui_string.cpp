#include "ui/ui_string.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "ui/ui_resource.h"
#include "ui/ui_theme.h"

namespace {

int TextLength(LPCWSTR text, int length) {
  if (text == nullptr) return 0;
  if (length < 0) return static_cast<int>(wcslen(text));
  // A length beyond the terminator stops at the terminator.
  return static_cast<int>(wcsnlen(text, static_cast<size_t>(length)));
}

int CompareNoCaseText(LPCWSTR a, LPCWSTR b) {
  for (;; ++a, ++b) {
    const wint_t ca = towlower(static_cast<wint_t>(*a));
    const wint_t cb = towlower(static_cast<wint_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// wsprintf's conversions on this C library: "%s" and "%c" take wide arguments,
// "%S" and "%C" narrow ones.
std::wstring WindowsFormatToC(const std::wstring& in) {
  std::wstring out;
  out.reserve(in.size() + 8);
  for (size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] != L'%') continue;
    size_t j = i + 1;
    if (j < in.size() && in[j] == L'%') {
      out.push_back(L'%');
      i = j;
      continue;
    }
    while (j < in.size() && wcschr(L"-+ #0123456789.*", in[j]) != nullptr) out.push_back(in[j++]);
    bool wide = false, narrow = false;
    if (j < in.size() && (in[j] == L'l' || in[j] == L'w')) {
      wide = true;
      ++j;
    } else if (j < in.size() && in[j] == L'h') {
      narrow = true;
      ++j;
    }
    if (j >= in.size()) {
      i = j - 1;
      continue;
    }
    const wchar_t conv = in[j];
    if (conv == L's' || conv == L'S' || conv == L'c' || conv == L'C') {
      const bool isWide = wide || (!narrow && (conv == L's' || conv == L'c'));
      if (isWide) out.push_back(L'l');
      out.push_back(static_cast<wchar_t>(towlower(static_cast<wint_t>(conv))));
    } else {
      if (wide) out.push_back(L'l');
      if (narrow) out.push_back(L'h');
      out.push_back(conv);
    }
    i = j;
  }
  return out;
}

}  // namespace

CStdString::CStdString() : m_pstr(m_szBuffer) { m_szBuffer[0] = 0; }

CStdString::CStdString(const CStdString& src) : m_pstr(m_szBuffer) {
  m_szBuffer[0] = 0;
  Assign(src.m_pstr);
}

CStdString::CStdString(wchar_t ch) : m_pstr(m_szBuffer) {
  m_szBuffer[0] = ch;
  m_szBuffer[1] = 0;
}

CStdString::CStdString(LPCWSTR text, int length) : m_pstr(m_szBuffer) {
  m_szBuffer[0] = 0;
  Assign(text, length);
}

CStdString::~CStdString() {
  if (m_pstr != m_szBuffer) delete[] m_pstr;
}

CStdString CStdString::FromResource(UINT id) {
  wchar_t buffer[256] = {0};
  LoadUIString(GetLanguageInstance(), id, buffer, 255);
  return CStdString(buffer);
}

int CStdString::GetLength() const { return static_cast<int>(wcslen(m_pstr)); }
bool CStdString::IsEmpty() const { return m_pstr[0] == 0; }

wchar_t CStdString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return 0;
  return m_pstr[index];
}

void CStdString::SetAt(int index, wchar_t ch) {
  if (index < 0 || index >= GetLength()) return;
  m_pstr[index] = ch;
}

void CStdString::Empty() {
  if (m_pstr != m_szBuffer) delete[] m_pstr;
  m_pstr = m_szBuffer;
  m_szBuffer[0] = 0;
  m_heapCapacity = 0;
}

// Stores length characters of text; text may point into this string.
void CStdString::SetText(LPCWSTR text, int length) {
  if (length <= kMaxLocalLength) {
    // memmove: the source may be this string's own (inline or heap) text.
    if (length > 0) std::memmove(m_szBuffer, text, sizeof(wchar_t) * static_cast<size_t>(length));
    m_szBuffer[length] = 0;
    if (m_pstr != m_szBuffer) {
      delete[] m_pstr;
      m_pstr = m_szBuffer;
      m_heapCapacity = 0;
    }
    return;
  }
  if (m_pstr != m_szBuffer && m_heapCapacity >= length) {
    std::memmove(m_pstr, text, sizeof(wchar_t) * static_cast<size_t>(length));
    m_pstr[length] = 0;
    return;
  }
  auto* block = new wchar_t[static_cast<size_t>(length) + 1];
  std::memcpy(block, text, sizeof(wchar_t) * static_cast<size_t>(length));
  block[length] = 0;
  if (m_pstr != m_szBuffer) delete[] m_pstr;
  m_pstr = block;
  m_heapCapacity = length;
}

void CStdString::Assign(LPCWSTR text, int length) {
  if (text == nullptr) {
    SetText(L"", 0);
    return;
  }
  SetText(text, TextLength(text, length));
}

const CStdString& CStdString::operator=(const CStdString& src) {
  if (this != &src) Assign(src.m_pstr);
  return *this;
}
const CStdString& CStdString::operator=(LPCWSTR text) {
  Assign(text);
  return *this;
}
const CStdString& CStdString::operator=(wchar_t ch) {
  const wchar_t buf[2] = {ch, 0};
  Assign(buf, 1);
  return *this;
}

void CStdString::Append(LPCWSTR text) {
  if (text == nullptr || *text == 0) return;
  const int oldLen = GetLength();
  const int addLen = static_cast<int>(wcslen(text));
  const int newLen = oldLen + addLen;
  if (newLen <= kMaxLocalLength) {
    // Either already inline, or a heap text shortened in place: the result moves inline.
    std::wstring joined(m_pstr, static_cast<size_t>(oldLen));
    joined.append(text, static_cast<size_t>(addLen));
    SetText(joined.c_str(), newLen);
    return;
  }
  if (m_pstr != m_szBuffer && m_heapCapacity >= newLen) {
    std::memmove(m_pstr + oldLen, text, sizeof(wchar_t) * static_cast<size_t>(addLen));
    m_pstr[newLen] = 0;
    return;
  }
  auto* block = new wchar_t[static_cast<size_t>(newLen) + 1];
  std::memcpy(block, m_pstr, sizeof(wchar_t) * static_cast<size_t>(oldLen));
  std::memcpy(block + oldLen, text, sizeof(wchar_t) * static_cast<size_t>(addLen));
  block[newLen] = 0;
  if (m_pstr != m_szBuffer) delete[] m_pstr;
  m_pstr = block;
  m_heapCapacity = newLen;
}

const CStdString& CStdString::operator+=(const CStdString& src) {
  if (&src == this) {
    const CStdString copy(src);
    Append(copy.m_pstr);
  } else {
    Append(src.m_pstr);
  }
  return *this;
}
const CStdString& CStdString::operator+=(LPCWSTR text) {
  Append(text);
  return *this;
}
const CStdString& CStdString::operator+=(wchar_t ch) {
  const wchar_t buf[2] = {ch, 0};
  Append(buf);
  return *this;
}

CStdString CStdString::AppendCopy(const CStdString& src) {
  *this += src;
  return *this;
}

CStdString CStdString::operator+(const CStdString& src) const {
  CStdString s(*this);
  s += src;
  return s;
}
CStdString CStdString::operator+(LPCWSTR text) const {
  CStdString s(*this);
  s.Append(text);
  return s;
}

int CStdString::Compare(LPCWSTR text) const {
  const int r = wcscmp(m_pstr, text != nullptr ? text : L"");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CStdString::CompareNoCase(LPCWSTR text) const { return CompareNoCaseText(m_pstr, text != nullptr ? text : L""); }

CStdString CStdString::Left(int length) const {
  const int len = GetLength();
  length = std::clamp(length, 0, len);
  return CStdString(m_pstr, length);
}

CStdString CStdString::Mid(int start, int length) const {
  const int len = GetLength();
  if (start < 0) start = 0;
  if (start >= len) return CStdString();
  if (length < 0 || start + length > len) length = len - start;
  return CStdString(m_pstr + start, length);
}

CStdString CStdString::Right(int length) const {
  const int len = GetLength();
  if (length < 0) length = 0;
  if (length > len) length = len;
  return CStdString(m_pstr + len - length, length);
}

int CStdString::Find(wchar_t ch, int start) const {
  if (start < 0 || (start != 0 && start >= GetLength())) return -1;
  const wchar_t* p = wcschr(m_pstr + start, ch);
  return p == nullptr || ch == 0 ? -1 : static_cast<int>(p - m_pstr);
}

int CStdString::Find(LPCWSTR text, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  const wchar_t* p = wcsstr(m_pstr + start, text);
  return p == nullptr ? -1 : static_cast<int>(p - m_pstr);
}

int CStdString::ReverseFind(wchar_t ch) const {
  if (ch == 0) return -1;
  const wchar_t* p = wcsrchr(m_pstr, ch);
  return p == nullptr ? -1 : static_cast<int>(p - m_pstr);
}

int CStdString::FindSuffix(LPCWSTR text) const {
  if (text == nullptr) return -1;
  const int len = GetLength();
  const int n = static_cast<int>(wcslen(text));
  if (n > len) return -1;
  return wcscmp(m_pstr + len - n, text) == 0 ? len - n : -1;
}

int CStdString::Replace(LPCWSTR from, LPCWSTR to) {
  if (from == nullptr || *from == 0) return 0;
  if (to == nullptr) to = L"";
  const size_t fromLen = wcslen(from);
  const size_t toLen = wcslen(to);
  std::wstring s(m_pstr);
  int count = 0;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::wstring::npos) {
    s.replace(pos, fromLen, to);
    pos += toLen;  // the search goes on after the inserted text
    ++count;
  }
  if (count > 0) Assign(s.c_str(), static_cast<int>(s.size()));
  return count;
}

void CStdString::MakeLower() {
  for (wchar_t* p = m_pstr; *p != 0; ++p) *p = static_cast<wchar_t>(towlower(static_cast<wint_t>(*p)));
}

void CStdString::MakeUpper() {
  for (wchar_t* p = m_pstr; *p != 0; ++p) *p = static_cast<wchar_t>(towupper(static_cast<wint_t>(*p)));
}

CStdString CStdString::TrimLeft(LPCWSTR text) {
  if (text == nullptr || *text == 0) return *this;
  const int n = static_cast<int>(wcslen(text));
  int start = 0;
  const int len = GetLength();
  while (start + n <= len && wcsncmp(m_pstr + start, text, static_cast<size_t>(n)) == 0) start += n;
  if (start > 0) SetText(m_pstr + start, len - start);
  return *this;
}

CStdString CStdString::TrimRight(LPCWSTR text) {
  if (text == nullptr || *text == 0) return *this;
  const int n = static_cast<int>(wcslen(text));
  int end = GetLength();
  while (end - n >= 0 && wcsncmp(m_pstr + end - n, text, static_cast<size_t>(n)) == 0) end -= n;
  if (end != GetLength()) SetText(m_pstr, end);
  return *this;
}

CStdString CStdString::Trim(LPCWSTR text) {
  TrimLeft(text);
  return TrimRight(text);
}

void CStdString::ProcessResourceTokens() {
  const int len = GetLength();
  if (Find(L"%{") < 0) return;
  std::wstring out;
  out.reserve(static_cast<size_t>(len));
  for (int i = 0; i < len;) {
    if (m_pstr[i] == L'%' && i + 1 < len && m_pstr[i + 1] == L'{') {
      int j = i + 2;
      while (j < len && m_pstr[j] >= L'0' && m_pstr[j] <= L'9') ++j;
      if (j > i + 2 && j < len && m_pstr[j] == L'}') {
        const UINT id = static_cast<UINT>(wcstoul(m_pstr + i + 2, nullptr, 10));
        out += FromResource(id).GetData();
        i = j + 1;
        continue;
      }
    }
    out.push_back(m_pstr[i++]);
  }
  Assign(out.c_str(), static_cast<int>(out.size()));
}

int CStdString::Format(CStdString& out, LPCWSTR format, ...) {
  CStdString fmt(format);
  fmt.ProcessResourceTokens();
  const std::wstring cfmt = WindowsFormatToC(fmt.GetData());
  std::vector<wchar_t> buffer(1025);
  for (;;) {
    va_list args;
    va_start(args, format);
    const int n = vswprintf(buffer.data(), buffer.size(), cfmt.c_str(), args);
    va_end(args);
    if (n >= 0) break;
    if (buffer.size() > (1u << 20)) {
      buffer[0] = 0;
      break;
    }
    buffer.assign(buffer.size() * 4, 0);
  }
  // At most 1024 characters, as the fixed buffer of the original routine holds.
  const int written = std::min(static_cast<int>(wcslen(buffer.data())), 1024);
  out.Assign(buffer.data(), written);
  return written;
}
