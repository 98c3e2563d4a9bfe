// The framework's own wide string: an inline buffer for short texts, a heap block
// for long ones, always terminated.
#pragma once
#include "win/types.h"

class CStdString {
 public:
  // Texts of up to this many characters live in the inline buffer.
  static constexpr int kMaxLocalLength = 62;

  CStdString();
  CStdString(const CStdString& src);
  CStdString(wchar_t ch);
  CStdString(LPCWSTR text, int length = -1);
  virtual ~CStdString();

  // The text of a string resource of the language module ("" when it has none).
  static CStdString FromResource(UINT id);

  int GetLength() const;
  bool IsEmpty() const;
  LPCWSTR GetData() const { return m_pstr; }
  operator LPCWSTR() const { return m_pstr; }
  // Whether the text lives in the inline buffer (short texts).
  bool IsInline() const { return m_pstr == m_szBuffer; }

  wchar_t GetAt(int index) const;
  void SetAt(int index, wchar_t ch);
  wchar_t operator[](int index) const { return GetAt(index); }

  void Empty();
  void Assign(LPCWSTR text, int length = -1);
  const CStdString& operator=(const CStdString& src);
  const CStdString& operator=(LPCWSTR text);
  const CStdString& operator=(wchar_t ch);

  void Append(LPCWSTR text);
  const CStdString& operator+=(const CStdString& src);
  const CStdString& operator+=(LPCWSTR text);
  const CStdString& operator+=(wchar_t ch);
  // Appends to this string and answers a copy of the result.
  CStdString AppendCopy(const CStdString& src);
  CStdString operator+(const CStdString& src) const;
  CStdString operator+(LPCWSTR text) const;

  int Compare(LPCWSTR text) const;
  int CompareNoCase(LPCWSTR text) const;
  bool operator==(LPCWSTR text) const { return Compare(text) == 0; }
  bool operator!=(LPCWSTR text) const { return Compare(text) != 0; }
  bool operator==(const CStdString& s) const { return Compare(s.m_pstr) == 0; }
  bool operator!=(const CStdString& s) const { return Compare(s.m_pstr) != 0; }
  bool operator<(const CStdString& s) const { return Compare(s.m_pstr) < 0; }

  CStdString Left(int length) const;
  CStdString Mid(int start, int length = -1) const;
  CStdString Right(int length) const;

  int Find(wchar_t ch, int start = 0) const;
  int Find(LPCWSTR text, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindSuffix(LPCWSTR text) const;
  int Replace(LPCWSTR from, LPCWSTR to);

  void MakeLower();
  void MakeUpper();
  CStdString TrimLeft(LPCWSTR text = L" ");
  CStdString TrimRight(LPCWSTR text = L" ");
  CStdString Trim(LPCWSTR text = L" ");

  // Replaces every "%{n}" (n decimal) by string resource n of the language module.
  void ProcessResourceTokens();
  // Formats like wsprintf ("%s" takes a wide text) after the format's resource
  // tokens are replaced; at most 1024 characters. Answers the characters written.
  static int Format(CStdString& out, LPCWSTR format, ...);

 private:
  void SetText(LPCWSTR text, int length);

  LPWSTR m_pstr;
  wchar_t m_szBuffer[kMaxLocalLength + 2];
  int m_heapCapacity = 0;  // characters the heap block holds, terminator excluded
};
