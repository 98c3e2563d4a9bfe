// Value types of the framework: the string with its inline buffer, the arrays,
// colour records, theme tables, resource tokens and the attribute parsers.
#include <gtest/gtest.h>

#include <string>

#include "ui/control.h"
#include "ui/ui_array.h"
#include "ui/ui_resource.h"
#include "ui/ui_style.h"
#include "ui/ui_theme.h"
#include "ui_test_support.h"

TEST(StdString, ShortTextsStayInlineAndLongOnesMoveToTheHeapAndBack) {
  const std::wstring t62(62, L'x'), t63(63, L'y');
  CStdString s(t62.c_str());
  EXPECT_TRUE(s.IsInline());
  s = t63.c_str();
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(s.GetLength(), 63);
  s = L"short";
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(s, L"short");
  // Appending keeps the old text, whichever buffer the result lands in.
  s.Append(t62.c_str());
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(std::wstring(s.GetData()), L"short" + t62);
  CStdString copy(s);
  copy += copy;
  EXPECT_EQ(copy.GetLength(), 2 * 67);
  CStdString n(static_cast<LPCWSTR>(nullptr));
  EXPECT_TRUE(n.IsEmpty());
  n.Assign(L"abcdef", 3);
  EXPECT_EQ(n, L"abc");
}

TEST(StdString, PartsFindsReplaceAndTrim) {
  const CStdString s(L"hello world");
  struct Case {
    CStdString got;
    const wchar_t* want;
  } cases[] = {
      {s.Left(5), L"hello"},  {s.Left(-5), L""},        {s.Left(99), L"hello world"}, {s.Mid(6), L"world"},
      {s.Mid(6, 2), L"wo"},   {s.Mid(20), L""},          {s.Mid(9, 10), L"ld"},        {s.Right(5), L"world"},
      {s.Right(99), L"hello world"}, {s.Right(-1), L""},
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(c.got.GetData()), c.want);
  EXPECT_EQ(s.Find(L'o'), 4);
  EXPECT_EQ(s.Find(L'o', 5), 7);
  EXPECT_EQ(s.Find(L'o', 11), -1);  // start must lie inside the text
  EXPECT_EQ(s.Find(L"", 11), 11);   // a text may start at the length
  EXPECT_EQ(s.Find(L"wor"), 6);
  EXPECT_EQ(s.ReverseFind(L'o'), 7);
  EXPECT_EQ(s.FindSuffix(L"world"), 6);
  EXPECT_EQ(s.FindSuffix(L"hello world!"), -1);
  EXPECT_EQ(s.CompareNoCase(L"HELLO WORLD"), 0);
  EXPECT_EQ(s.Compare(L"hello"), 1);
  EXPECT_TRUE(CStdString(L"a") < CStdString(L"b"));

  CStdString r(L"aaa");
  EXPECT_EQ(r.Replace(L"a", L"aa"), 3);
  EXPECT_EQ(r, L"aaaaaa");
  EXPECT_EQ(r.Replace(L"", L"x"), 0);

  CStdString t(L"ababc");
  EXPECT_EQ(t.TrimLeft(L"ab"), L"c");
  EXPECT_EQ(t, L"c");
  CStdString u(L"cab");
  u.TrimLeft(L"ab");
  EXPECT_EQ(u, L"cab");
  CStdString v(L"  padded  ");
  EXPECT_EQ(v.Trim(), L"padded");
  CStdString w(L"x..");
  w.TrimRight(L".");
  EXPECT_EQ(w, L"x");
  CStdString m(L"MiXeD");
  m.MakeLower();
  EXPECT_EQ(m, L"mixed");
}

TEST(StdString, ResourceTokensAndFormat) {
  EnsureUiTestApp();
  RegisterUIStringTable(GetLanguageInstance(), {{12, L"twelve"}, {7, L"%d items"}});
  CStdString s(L"%{12} and %{12}, 100%");
  s.ProcessResourceTokens();
  EXPECT_EQ(s, L"twelve and twelve, 100%");
  CStdString lone(L"50%{");
  lone.ProcessResourceTokens();
  EXPECT_EQ(lone, L"50%{");
  EXPECT_EQ(CStdString::FromResource(12), L"twelve");
  EXPECT_EQ(CStdString::FromResource(99), L"");

  CStdString out;
  EXPECT_EQ(CStdString::Format(out, L"%s=%d (%c)", L"宽", 42, L'z'), 8);
  EXPECT_EQ(out, L"宽=42 (z)");
  CStdString::Format(out, L"%{7}", 3);  // the format's tokens are replaced first
  EXPECT_EQ(out, L"3 items");
  const std::wstring big(2000, L'q');
  EXPECT_EQ(CStdString::Format(out, L"%s", big.c_str()), 1024);
  EXPECT_EQ(out.GetLength(), 1024);
}

TEST(StdArrays, GrowByDoublingFromElevenAndStayConsistent) {
  CStdPtrArray a;
  std::vector<int> capacities;
  int items[50];
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(a.Add(&items[i]));
    if (capacities.empty() || capacities.back() != a.GetCapacity()) capacities.push_back(a.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{11, 22, 44}));
  CStdPtrArray b(11);
  for (int i = 0; i < 10; ++i) b.Add(&items[i]);
  EXPECT_EQ(b.GetCapacity(), 11);
  b.Add(&items[10]);
  EXPECT_EQ(b.GetCapacity(), 22);

  EXPECT_EQ(a.GetAt(-1), nullptr);
  EXPECT_EQ(a.GetAt(30), nullptr);
  EXPECT_FALSE(a.SetAt(30, nullptr));
  EXPECT_TRUE(a.Remove(0));
  EXPECT_EQ(a.GetAt(0), &items[1]);
  EXPECT_EQ(a.Find(&items[29]), 28);
  EXPECT_EQ(a.Find(&items[0]), -1);
  EXPECT_FALSE(a.Remove(29));
  a.Resize(5);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a.GetAt(4), nullptr);
  a.Empty();
  EXPECT_EQ(a.GetCapacity(), 0);

  struct Rec {
    int x;
    char tag[6];
  };
  CStdValArray v(sizeof(Rec));
  for (int i = 0; i < 12; ++i) {
    Rec r{i, "rec"};
    ASSERT_TRUE(v.Add(&r));
  }
  EXPECT_EQ(static_cast<Rec*>(v.GetAt(11))->x, 11);
  EXPECT_TRUE(v.Remove(0));
  EXPECT_EQ(static_cast<Rec*>(v.GetAt(0))->x, 1);
  EXPECT_EQ(v.GetAt(11), nullptr);
  const int capacity = v.GetCapacity();
  v.Empty();
  EXPECT_EQ(v.GetSize(), 0);
  EXPECT_EQ(v.GetCapacity(), capacity);
}

TEST(StyleRecords, DefaultsAndColourEquality) {
  EnsureUiTestApp();
  TUIFontInfo f;
  EXPECT_EQ(f.strFaceName, GetDefaultFontFace());
  EXPECT_EQ(f.nSize, 12);
  EXPECT_EQ(f.nAlpha, 254);
  tagTUIColorInfo a, b;
  EXPECT_EQ(a.crColor, 0xFF0000u);
  EXPECT_EQ(a.nAlpha, 100);
  EXPECT_TRUE(a == b);
  b.nAlpha = 99;
  EXPECT_TRUE(a != b);
}

TEST(Theme, ColoursFontsAndTheirRanges) {
  EnsureUiTestApp();
  struct {
    int n;
    COLORREF want;
  } colours[] = {{1, 0xEBEFEF}, {2, 0}, {29, 0}, {30, 0xFFFFFF}, {34, 0}, {57, 0}, {63, 0}, {64, 0}, {0, 0}};
  for (const auto& c : colours) EXPECT_EQ(uitheme::Color(c.n), c.want) << c.n;
  COLORREF first = 1, second = 1;
  EXPECT_TRUE(uitheme::ColorPair(6, &first, &second));
  EXPECT_EQ(first, 0xFCFAFAu);
  EXPECT_EQ(second, 0xE3D7D7u);
  EXPECT_FALSE(uitheme::ColorPair(0, &first, &second));
  EXPECT_EQ(uitheme::Font(0), nullptr);
  EXPECT_EQ(uitheme::Font(10), nullptr);
  EXPECT_NE(uitheme::Font(4), nullptr);  // an all-zero face: the system's default choice
  EXPECT_EQ(uitheme::Font(1), uitheme::Font(1));
  LOGFONTW lf{};
  GetObjectW(uitheme::Font(7), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -19);
  EXPECT_GE(lf.lfWeight, 700);
  EXPECT_EQ(uitheme::FontInfo(10, nullptr).tmHeight, 0);
  EXPECT_GT(uitheme::FontInfo(1, nullptr).tmHeight, 0);
  EXPECT_EQ(uitheme::Pen(64), nullptr);
  EXPECT_NE(uitheme::Brush(30), nullptr);
}

TEST(Theme, ResourceModulesMonitorsAndEncoders) {
  EnsureUiTestApp();
  const HINSTANCE language = GetLanguageInstance();
  int a = 0, b = 0;
  SetResourceInstance(&a);
  SetResourceInstance(&b);
  EXPECT_EQ(GetResourceInstance(), &b);
  EXPECT_EQ(GetLanguageInstance(), language != nullptr ? language : &a);
  SetResourceInstance(nullptr);

  RefreshMonitors();
  ASSERT_FALSE(GetMonitors().empty());
  const RECT& m = GetMonitors().front().rcMonitor;
  EXPECT_NE(FindMonitorAt(POINT{m.left + 1, m.top + 1}), nullptr);
  EXPECT_EQ(FindMonitorAt(POINT{-100000, -100000}), nullptr);

  CLSID png{}, jpeg{};
  EXPECT_GE(GetEncoderClsid(L"image/png", &png), 0);
  EXPECT_GE(GetEncoderClsid(L"image/jpeg", &jpeg), 0);
  EXPECT_FALSE(png == jpeg);
  EXPECT_EQ(GetEncoderClsid(L"image/PNG", &png), -1);  // the type must match exactly
  EXPECT_EQ(GetDefaultFontFace(), L"微软雅黑");
}

TEST(AttributeParsers, NumbersColoursDrawModesAndStyles) {
  struct {
    const wchar_t* text;
    RECT want;
  } rects[] = {{L"1,2,3,4", {1, 2, 3, 4}}, {L"-5,+6,7", {-5, 6, 7, 0}}, {L"", {0, 0, 0, 0}}, {L"10 20 30 40", {10, 20, 30, 40}}};
  for (const auto& r : rects) {
    const RECT got = CUIControl::ParseRect(r.text);
    EXPECT_TRUE(got.left == r.want.left && got.top == r.want.top && got.right == r.want.right &&
                got.bottom == r.want.bottom)
        << std::wstring(r.text).size();
  }
  EXPECT_EQ(CUIControl::ParseSize(L"640,480").cx, 640);
  EXPECT_EQ(CUIControl::ParseRGB(L"255,0,0"), 255u);
  EXPECT_EQ(CUIControl::ParseRGB(L"1,2,300"), RGB(1, 2, 300 & 0xFF));

  struct {
    const wchar_t* word;
    int mode;
  } modes[] = {{L"lefttop", 0}, {L"LeftMiddle", 1}, {L"centerbuttom", 5}, {L"centerbottom", 4}, {L"center", 4},
               {L"title", 9},   {L"strech", 10},    {L"StyleBox", 11},     {L"fit", 12},          {L"", 4}};
  for (const auto& m : modes) EXPECT_EQ(CUIControl::ParseImageDrawMode(m.word), m.mode) << m.mode;

  UINT style = DT_WORDBREAK;
  CUIControl::ParseTextStyle(L"align", L"center,middle", style);
  EXPECT_EQ(style, DT_WORDBREAK | DT_CENTER | DT_VCENTER);
  CUIControl::ParseTextStyle(L"align", L"right", style);
  EXPECT_EQ(style, DT_WORDBREAK | DT_RIGHT | DT_VCENTER);
  CUIControl::ParseTextStyle(L"align", L"left,vcenter", style);
  EXPECT_EQ(style, DT_WORDBREAK | DT_VCENTER);  // "vcenter" is the vertical centre, not "center"
  CUIControl::ParseTextStyle(L"align", L"center,bottom", style);
  EXPECT_EQ(style, DT_WORDBREAK | DT_CENTER | DT_BOTTOM);
  CUIControl::ParseTextStyle(L"align", L"right,vcenter", style);
  EXPECT_EQ(style, DT_WORDBREAK | DT_RIGHT | DT_VCENTER);
  CUIControl::ParseTextStyle(L"singleline", L"true", style);
  EXPECT_EQ(style, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  CUIControl::ParseTextStyle(L"singleline", L"no", style);
  EXPECT_EQ(style, DT_RIGHT | DT_VCENTER | DT_WORDBREAK);
  CUIControl::ParseTextStyle(L"pathellipse", L"false", style);
  EXPECT_EQ(style & DT_PATH_ELLIPSIS, 0u);

  DWORD es = ES_AUTOHSCROLL;
  CUIControl::ParseEditStyle(L"editstyle", L"number|password", es);
  EXPECT_EQ(es, ES_AUTOHSCROLL | ES_NUMBER | ES_PASSWORD);
  CUIControl::ParseEditStyle(L"editstyle", L"readonly", es);
  EXPECT_EQ(es, ES_AUTOHSCROLL | ES_READONLY);
  CUIControl::ParseEditStyle(L"case", L"upper", es);
  CUIControl::ParseEditStyle(L"autoscroll", L"vert", es);
  EXPECT_EQ(es, ES_READONLY | ES_UPPERCASE | ES_AUTOVSCROLL);
  CUIControl::ParseEditStyle(L"endellipsis", L"true", es);
  CUIControl::ParseEditStyle(L"wantreturn", L"true", es);
  EXPECT_TRUE((es & UI_ES_ENDELLIPSIS) != 0 && (es & ES_WANTRETURN) != 0);
  CUIControl::ParseEditStyle(L"wantreturn", L"1", es);
  EXPECT_EQ(es & ES_WANTRETURN, 0u);
}

TEST(StateTextStyle, EachNameSetsItsStatesAndOtherNamesNothing) {
  struct Case {
    const wchar_t* name;
    bool taken;
    bool set[4];  // normal, focus, push, disable
  };
  const Case cases[] = {
      {L"Normal", true, {true, false, false, false}},  {L"FOCUS", true, {false, true, false, false}},
      {L"push", true, {false, false, true, false}},    {L"disable", true, {false, false, false, true}},
      {L"Text", true, {true, true, true, false}},      {L"hot", false, {false, false, false, false}},
      {L"disabled", false, {false, false, false, false}},
  };
  TUIFontInfo bold;
  bold.bBold = true;
  for (const Case& c : cases) {
    TUIFontInfo styles[4];
    EXPECT_EQ(TakeStateTextStyle(styles, c.name, bold), c.taken) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(styles[i].bBold, c.set[i]) << c.name << " state " << i;
  }
  TUIFontInfo styles[4];
  EXPECT_FALSE(TakeStateTextStyle(styles, nullptr, bold));
}
