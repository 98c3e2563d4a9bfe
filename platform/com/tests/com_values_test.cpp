// GUID text, BSTR and VARIANT.
#include <gtest/gtest.h>

#include "com/atlbase.h"

namespace {

// Exercises the GUID, BSTR and VARIANT functions directly on values in memory, with no registry or
// server involved. Each test builds its own values and shares no state with the others. Raw BSTRs
// are freed by hand, while the VARIANT tests leave freeing to the destructor of com::CComVariant.
// A dispatch object that counts its references makes the copies and clears visible.
TEST(GuidText, RoundTripsThroughTheBracedForm) {
  const GUID g = {0x1D39A523, 0x4DF5, 0x4562, {0x8F, 0xFF, 0x08, 0xC7, 0x40, 0x63, 0x2F, 0x4F}};
  EXPECT_EQ(com::GuidText(g), L"{1D39A523-4DF5-4562-8FFF-08C740632F4F}");
  GUID back{};
  ASSERT_EQ(CLSIDFromString(L"{1d39a523-4df5-4562-8fff-08c740632f4f}", &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(g, back));
  // The braced form is 38 characters long, so 38 elements leave no room for the terminator and the
  // call returns 0; 39 would be enough.
  wchar_t small[38];
  EXPECT_EQ(StringFromGUID2(g, small, 38), 0);
}

TEST(GuidText, RefusesEveryMalformedForm) {
  // Each entry breaks one thing: no text, no braces, no closing brace, a digit too many, a '+' for
  // the first hyphen, a 'G' among the digits, a blank after the end.
  const wchar_t* bad[] = {L"",
                          L"1D39A523-4DF5-4562-8FFF-08C740632F4F",
                          L"{1D39A523-4DF5-4562-8FFF-08C740632F4F",
                          L"{1D39A523-4DF5-4562-8FFF-08C740632F4FF}",
                          L"{1D39A523+4DF5-4562-8FFF-08C740632F4F}",
                          L"{1D39A52G-4DF5-4562-8FFF-08C740632F4F}",
                          L"{1D39A523-4DF5-4562-8FFF-08C740632F4F} "};
  for (const wchar_t* text : bad) {
    // A nonzero start value exposes a parser that clears or partly fills its output before it
    // finds the error.
    GUID g = {0x12345678, 0, 0, {}};
    EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << text;
    EXPECT_EQ(g.Data1, 0x12345678u) << "left untouched: " << text;
  }
}

TEST(Bstr, KeepsItsLengthWithEmbeddedNulls) {
  const wchar_t text[] = {L'a', 0, L'b'};
  BSTR b = SysAllocStringLen(text, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  // Written with sizeof so that it holds for any width of wchar_t: 6 bytes where it is two wide,
  // 12 where it is four.
  EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(wchar_t));
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 0) << "terminated after the length";
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
}

TEST(Bstr, ALengthThatCannotBeStoredGivesNoString) {
  // The length is kept in bytes in 32 bits: 0xFFFFFFFF characters of two bytes would already need
  // 0x1FFFFFFFE.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
  BSTR zeros = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(zeros[0], 0);
  EXPECT_EQ(SysStringLen(zeros), 4u);
  SysFreeString(zeros);
}

// Counts its references so copies and clears can be checked.
struct Counted : IDispatch {
  LONG refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Does not delete at zero, because the test keeps the object on the stack and reads refs after
  // the variants are gone.
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

TEST(Variant, CopiesOwnTheirStringAndReference) {
  Counted object;
  {
    com::CComVariant a(static_cast<IDispatch*>(&object));
    EXPECT_EQ(object.refs, 2);
    com::CComVariant b(a);
    EXPECT_EQ(object.refs, 3);
    com::CComVariant text(L"path");
    com::CComVariant copy(text);
    // Different pointers prove a deep copy; with a shared one both destructors would free the same
    // string.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(std::wstring(copy.bstrVal), L"path");
    b = text;  // replaces the reference by a string
    EXPECT_EQ(object.refs, 2);
  }
  EXPECT_EQ(object.refs, 1);
  // A plain VARIANT, so no destructor tries to clear the unknown type a second time.
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&unknown), DISP_E_BADVARTYPE);
}

TEST(Variant, ChangesTypeOrSaysWhyNot) {
  struct Case {
    VARTYPE from;
    LONGLONG value;
    const wchar_t* text;
    VARTYPE to;
    HRESULT result;
    LONGLONG expected;
  } cases[] = {
      {VT_BSTR, 0, L" 42", VT_I4, S_OK, 42},
      {VT_BSTR, 0, L"-7", VT_I2, S_OK, -7},
      {VT_BSTR, 0, L"4x", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {VT_BSTR, 0, L"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {VT_BSTR, 0, L"3000000000", VT_I4, DISP_E_OVERFLOW, 0},
      {VT_BSTR, 0, L"99999999999999999999", VT_I8, DISP_E_OVERFLOW, 0},
      {VT_I4, 300, nullptr, VT_UI1, DISP_E_OVERFLOW, 0},
      {VT_I4, -1, nullptr, VT_UI4, DISP_E_OVERFLOW, 0},
      {VT_I4, 5, nullptr, VT_BOOL, S_OK, -1},
      {VT_BOOL, 0, nullptr, VT_I4, S_OK, 0},
  };
  for (const Case& c : cases) {
    com::CComVariant source;
    source.vt = c.from;
    if (c.from == VT_BSTR) source.bstrVal = SysAllocString(c.text);
    else if (c.from == VT_BOOL) source.boolVal = static_cast<VARIANT_BOOL>(c.value);
    else source.lVal = static_cast<LONG>(c.value);
    // A fresh target for each case, so VT_EMPTY after a failure shows that nothing was stored.
    com::CComVariant target;
    EXPECT_EQ(VariantChangeType(&target, &source, 0, c.to), c.result) << c.from << "->" << c.to;
    if (c.result != S_OK) {
      EXPECT_EQ(target.vt, VT_EMPTY);
      continue;
    }
    EXPECT_EQ(target.vt, c.to);
    // The member read must match the type: -7 as VT_I2 fills just the 16 bits of iVal, and true is
    // -1 in boolVal. The cases that succeed end in VT_I4, VT_I2 or VT_BOOL, so lVal serves the
    // rest.
    LONGLONG got = c.to == VT_I2 ? target.iVal : c.to == VT_BOOL ? target.boolVal : target.lVal;
    EXPECT_EQ(got, c.expected);
  }
  com::CComVariant number(LONG{123}), text;
  ASSERT_EQ(VariantChangeType(&text, &number, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::wstring(text.bstrVal), L"123");
}

}  // namespace
