// The XML object model, its text reader and writer, and the archive's path selection.
#include <gtest/gtest.h>

#include <unistd.h>

#include "intro/simple_xml.h"
#include "intro/xml_archive.h"
#include "intro_fixture.h"

namespace intro {
namespace {

using com::CComBSTR;
using com::CComPtr;
using com::CComVariant;

CComPtr<ISimpleXMLDOMDocument> Parse(const std::wstring& text, bool* ok = nullptr) {
  CComPtr<ISimpleXMLDOMDocument> doc;
  doc.Attach(NewSimpleXMLDocument());
  VARIANT_BOOL parsed = VARIANT_FALSE;
  CComBSTR b(text.c_str());
  doc->LoadXML(b, &parsed);
  if (ok) *ok = parsed == VARIANT_TRUE;
  return doc;
}

CComPtr<ISimpleXMLDOMNode> Child(ISimpleXMLDOMNode* node, long index) {
  CComPtr<ISimpleXMLChildNodeExtend> ext;
  node->QueryInterface(IID_ISimpleXMLChildNodeExtend, reinterpret_cast<void**>(&ext));
  CComPtr<ISimpleXMLDOMNode> child;
  if (ext) ext->GetChild(index, &child);
  return child;
}

long ChildCount(IUnknown* node) {
  CComPtr<ISimpleXMLChildNodeExtend> ext;
  node->QueryInterface(IID_ISimpleXMLChildNodeExtend, reinterpret_cast<void**>(&ext));
  long n = -1;
  if (ext) ext->GetChildCount(&n);
  return n;
}

std::wstring Attribute(ISimpleXMLDOMNode* node, const wchar_t* name) {
  CComPtr<ISimpleXMLDOMElement> e;
  node->QueryInterface(IID_ISimpleXMLDOMElement, reinterpret_cast<void**>(&e));
  CComVariant v;
  CComBSTR n(name);
  if (!e || FAILED(e->GetAttribute(n, &v)) || v.vt != VT_BSTR) return L"<none>";
  return v.bstrVal ? v.bstrVal : L"";
}

std::wstring Name(ISimpleXMLDOMNode* node) { return node ? node->GetNodeName() : L"<null>"; }

using XmlFiles = test::IntroFolder;

// ---- object model -------------------------------------------------------------------------

TEST(SimpleXmlModel, LookupsMatchDirectChildrenByTheFirstHundredCharacters) {
  const std::wstring longA(100, L'a');
  auto doc = Parse(L"<r><Text/><TextItem/><" + longA + L"x/><" + longA + L"y/><s><Text/></s></r>");
  auto root = Child(doc, 0);
  CComPtr<ISimpleXMLDOMElement> e;
  root->QueryInterface(IID_ISimpleXMLDOMElement, reinterpret_cast<void**>(&e));
  ASSERT_TRUE(e);
  for (const auto& [tag, expected] : std::vector<std::pair<std::wstring, long>>{{L"Text", 1}, {longA + L"z", 2}}) {
    CComPtr<ISimpleXMLDOMNodeList> list;
    CComBSTR b(tag.c_str());
    ASSERT_EQ(e->GetElementsByTagName(b, &list), S_OK);
    long n = 0;
    list->GetLength(&n);
    EXPECT_EQ(n, expected) << win::WideToUtf8(tag.substr(0, 8));
  }
  CComPtr<ISimpleXMLDOMNodeList> list;
  EXPECT_EQ(e->GetElementsByTagName(nullptr, &list), E_INVALIDARG);
  EXPECT_EQ(e->GetElementsByTagName(CComBSTR(L"x"), nullptr), E_INVALIDARG);
}

TEST(SimpleXmlModel, AttributesAreReplacedInPlaceAndMissingOnesFail) {
  CComPtr<ISimpleXMLDOMDocument> doc;
  doc.Attach(NewSimpleXMLDocument());
  CComPtr<ISimpleXMLDOMElement> e;
  ASSERT_EQ(doc->CreateElement(CComBSTR(L"e"), &e), S_OK);
  for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
           {L"a", L"1"}, {L"b", L"2"}, {L"a", L"3"}}) {
    CComPtr<ISimpleXMLDOMAttribute> a;
    ASSERT_EQ(doc->CreateAttribute(CComBSTR(name), &a), S_OK);
    a->SetValue(CComVariant(value));
    ASSERT_EQ(e->SetAttributeNode(a, nullptr), S_OK);
  }
  doc->AppendChild(e, nullptr);
  EXPECT_EQ(Attribute(e, L"a"), L"3");
  EXPECT_EQ(xml::WriteDocument(doc), L"\r\n<e a=\"3\" b=\"2\"/>");
  CComVariant v(L"left over");
  EXPECT_EQ(e->GetAttribute(CComBSTR(L"A"), &v), E_FAIL);  // case-sensitive
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(SimpleXmlModel, ParentsOwnersDepthsAndInterfaces) {
  auto doc = Parse(L"<a><b><c/></b></a>");
  auto a = Child(doc, 0), b = Child(a, 0), c = Child(b, 0);
  ASSERT_TRUE(c);
  auto depth = [](IUnknown* n) {
    CComPtr<ISimpleXMLChildNodeExtend> ext;
    n->QueryInterface(IID_ISimpleXMLChildNodeExtend, reinterpret_cast<void**>(&ext));
    return ext->GetDepth();
  };
  EXPECT_EQ(depth(doc), 0);
  EXPECT_EQ(depth(a), 0);
  EXPECT_EQ(depth(c), 2);
  CComPtr<ISimpleXMLDOMNode> parent;
  EXPECT_EQ(doc->GetParentNode(&parent), E_FAIL);
  CComPtr<ISimpleXMLDOMDocument> owner;
  EXPECT_EQ(c->GetOwnerDocument(&owner), S_OK);
  EXPECT_EQ(static_cast<ISimpleXMLDOMDocument*>(owner), static_cast<ISimpleXMLDOMDocument*>(doc));

  CComPtr<ISimpleXMLDOMElement> made;
  doc->CreateElement(CComBSTR(L"m"), &made);
  owner.Release();
  EXPECT_EQ(made->GetOwnerDocument(&owner), E_FAIL);

  CComPtr<ISimpleXMLDOMProcessingInstruction> pi;
  ASSERT_EQ(doc->CreateProcessingInstruction(nullptr, nullptr, &pi), S_OK);
  EXPECT_EQ(Name(pi), L"?xml");
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(pi->QueryInterface(IID_IXMLDOMProcessingInstruction, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(pi->QueryInterface(IID_ISimpleXMLDOMElement, &out), E_NOINTERFACE);
  EXPECT_EQ(pi->QueryInterface(IID_ISimpleXMLDOMNode, nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->Unsupported(CComVariant(), nullptr), E_NOTIMPL);
}

// ---- text reader ----------------------------------------------------------------------------

TEST(SimpleXmlReader, TagAfterACommentIsRead) {
  // Regression: the unit right after "-->" used to be skipped, so "<b/>" was lost and a
  // token from "<a" ran to the next ">".
  auto doc = Parse(L"<a x=\"1\"><!-- note --><b y=\"2\"/></a>");
  auto a = Child(doc, 0);
  ASSERT_EQ(Name(a), L"a");
  ASSERT_EQ(ChildCount(a), 1);
  EXPECT_EQ(Name(Child(a, 0)), L"b");
  EXPECT_EQ(Attribute(Child(a, 0), L"y"), L"2");
  // A comment followed by a line break, and one that never ends.
  auto doc2 = Parse(L"<a><!-- c -->\r\n<b/></a><!-- open <c/>");
  EXPECT_EQ(ChildCount(Child(doc2, 0)), 1);
}

TEST(SimpleXmlReader, QuotesTabsEntitiesAndStrayEndTags) {
  struct Case {
    const wchar_t* text;
    const wchar_t* name;       // of the first top-level element
    const wchar_t* attribute;  // its attribute v
  } cases[] = {
      {L"<r v=\"a>b\"/>", L"r", L"a>b"},
      {L"<r\tv=\"1\"/>", L"r\tv=\"1\"", L"<none>"},
      {L"<r v=\"&amp;lt;\"/>", L"r", L"&lt;"},
      {L"<r v=\"a&nbsp;b\\nc&quot;&unknown;\"/>", L"r", L"a b\nc\"&unknown;"},
      {L"<r  v  =  \"x\" w='y'/>", L"r", L"x"},
      {L"\xFEFF<?xml version=\"1.0\"?><r v=\"1\"></r></r><s/>", L"r", L"1"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    auto doc = Parse(c.text, &ok);
    EXPECT_TRUE(ok) << win::WideToUtf8(c.text);
    auto first = Child(doc, 0);
    ASSERT_TRUE(first) << win::WideToUtf8(c.text);
    EXPECT_EQ(Name(first), c.name) << win::WideToUtf8(c.text);
    EXPECT_EQ(Attribute(first, L"v"), c.attribute) << win::WideToUtf8(c.text);
  }
  // After one end tag too many nothing more is read.
  EXPECT_EQ(ChildCount(Parse(L"<r></r></r><s/>")), 1);
}

TEST(SimpleXmlReader, BadInputFailsWithoutCrashing) {
  bool ok = true;
  auto doc = Parse(L"<keep/>");
  CComBSTR empty(L"");
  VARIANT_BOOL parsed = VARIANT_TRUE;
  EXPECT_EQ(doc->LoadXML(empty, &parsed), S_OK);
  EXPECT_EQ(parsed, VARIANT_FALSE);
  EXPECT_EQ(ChildCount(doc), 1);  // an empty text fails before anything is removed
  Parse(L"no tags at all", &ok);
  EXPECT_FALSE(ok);
  // Nesting past the limit fails and leaves the document empty.
  std::wstring deep;
  for (int i = 0; i < xml::kMaxDepth + 1; ++i) deep += L"<d>";
  auto nested = Parse(deep, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ChildCount(nested), 0);
  std::wstring within;
  for (int i = 0; i < xml::kMaxDepth; ++i) within += L"<d>";
  Parse(within, &ok);
  EXPECT_TRUE(ok);
  // Broken surrogates and NULs inside a tag.
  const char16_t units[] = {u'<', u'a', 0xD800, u' ', u'v', u'=', u'"', 0xDC00, u'"', u'/', u'>', u'<', u'b', 0, u'c', u'>'};
  auto tokens = xml::Tokenize(units, sizeof(units) / sizeof(units[0]));
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], L"a\xFFFD v=\"\xFFFD\"/");
  EXPECT_EQ(tokens[1], L"b");
}

TEST_F(XmlFiles, LoadReadsUtf16FilesAndRefusesOthers) {
  CComPtr<ISimpleXMLDOMDocument> doc;
  doc.Attach(NewSimpleXMLDocument());
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc->Load(CComVariant(Path("missing.xml").c_str()), &ok), E_FAIL);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(doc->Load(CComVariant(static_cast<LONG>(1)), &ok), E_FAIL);
  test::WriteBytes(dir_ / "utf8.xml", "<r v=\"1\"/>");
  EXPECT_EQ(doc->Load(CComVariant(Path("utf8.xml").c_str()), &ok), E_FAIL);
  // Above the size limit: refused before anything is read.
  test::WriteBytes(dir_ / "huge.xml", std::string(static_cast<size_t>(xml::kMaxFileBytes) + 2, '\0'));
  EXPECT_EQ(doc->Load(CComVariant(Path("huge.xml").c_str()), &ok), E_FAIL);
  test::WriteBytes(dir_ / "odd.xml", std::string("\xFF\xFE<\0r\0/\0>\0x", 11));
  EXPECT_EQ(doc->Load(CComVariant(Path("odd.xml").c_str()), &ok), S_OK);
  EXPECT_EQ(Name(Child(doc, 0)), L"r");
}

// ---- writer ----------------------------------------------------------------------------------

TEST_F(XmlFiles, SaveWritesTheFixedForm) {
  CComPtr<ISimpleXMLDOMDocument> doc;
  doc.Attach(NewSimpleXMLDocument());
  CComPtr<ISimpleXMLDOMProcessingInstruction> pi;
  doc->CreateProcessingInstruction(nullptr, nullptr, &pi);
  doc->AppendChild(pi, nullptr);
  CComPtr<ISimpleXMLDOMElement> r, c;
  doc->CreateElement(CComBSTR(L"r"), &r);
  doc->CreateElement(CComBSTR(L"c"), &c);
  CComPtr<ISimpleXMLDOMAttribute> v;
  doc->CreateAttribute(CComBSTR(L"v"), &v);
  v->SetValue(CComVariant(L"a b<&\"\n"));
  r->SetAttributeNode(v, nullptr);
  r->AppendChild(c, nullptr);
  doc->AppendChild(r, nullptr);
  ASSERT_EQ(doc->Save(CComVariant(Path("out.xml").c_str())), S_OK);
  std::ifstream in(dir_ / "out.xml", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\xFF\xFE" + win::WideToUtf16Le(L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n"
                                                   L"<r v=\"a&nbsp;b&lt;&amp;&quot;\\n\">\r\n\t<c/>\r\n</r>"));
  EXPECT_EQ(doc->Save(CComVariant(static_cast<LONG>(1))), E_INVALIDARG);
  EXPECT_EQ(doc->Save(CComVariant(Path("no/such/folder/x.xml").c_str())), E_FAIL);
  // What was saved reads back the same.
  CComPtr<ISimpleXMLDOMDocument> again;
  again.Attach(NewSimpleXMLDocument());
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(again->Load(CComVariant(Path("out.xml").c_str()), &ok), S_OK);
  EXPECT_EQ(Attribute(Child(again, 0), L"v"), L"a b<&\"\n");
}

TEST(SimpleXmlWriter, ValuesByType) {
  auto variant = [](VARTYPE vt, long long bits) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.llVal = bits;
    return v;
  };
  EXPECT_EQ(xml::FormatValue(variant(VT_BOOL, VARIANT_TRUE)), L"true");
  EXPECT_EQ(xml::FormatValue(variant(VT_BOOL, 0)), L"false");
  EXPECT_EQ(xml::FormatValue(variant(VT_I1, 0xFF)), L"-1");
  EXPECT_EQ(xml::FormatValue(variant(VT_UI1, 0xFF)), L"255");
  EXPECT_EQ(xml::FormatValue(variant(VT_UI4, 0x80000000ll)), L"-2147483648");
  EXPECT_EQ(xml::FormatValue(variant(VT_I8, 0x100000005ll)), L"5");
  EXPECT_EQ(xml::FormatValue(variant(VT_R8, 0)), L"");
}

// ---- archive ---------------------------------------------------------------------------------

TEST(XmlArchive, ShippedSlideListSelectsItsSlidesAndTexts) {
  CXMLArchive archive(test::ShippedData().wstring(), 0, L"version='1.0' encoding='utf-16'");
  ASSERT_TRUE(archive.IsOpen());
  EXPECT_EQ(archive.SelectNodes(L"FunPre/PreFunList/PreFunInfo").GetCount(), 4);
  EXPECT_EQ(archive.SelectNodes(L"FunPre\\UIConfig/Text/TextItem").GetCount(), 6);
  EXPECT_EQ(archive.SelectNodes(L"FunPre").GetCount(), 0);
  EXPECT_EQ(archive.SelectNodes(L"").GetCount(), 0);
  EXPECT_EQ(archive.SelectNodes(L"FunPre/" + std::wstring(2042, L'x')).GetCount(), 0);
  EXPECT_EQ(archive.SelectNodes(L"FunPre/PreFunList//PreFunInfo").GetCount(), 1);  // stops at the empty segment
  EXPECT_EQ(archive.SelectNodes(L"Nothing/PreFunList").GetCount(), 0);
  const CXMLArchiveItem first = archive.SelectNodes(L"FunPre/PreFunList/PreFunInfo").GetItem(0);
  std::wstring text;
  EXPECT_TRUE(first.ReadString(L"NotifyWinClassName", &text, L"d"));
  EXPECT_EQ(text, L"{F3E07276-936D-400f-8D9F-D0F76205AE07}");
  EXPECT_FALSE(first.ReadString(L"Nope", &text, L"dflt"));
  EXPECT_EQ(text, L"dflt");
}

TEST_F(XmlFiles, ArchiveSearchesOnlyTheFirstRootAndReadsIntegers) {
  test::WriteUtf16(dir_ / "a.xml",
                   L"<R><L><I a=\"0x1F\" b=\"0x123456789\" c=\" 42\" d=\"\" e=\"-7\"/></L></R><R><L><I/><I/></L></R>");
  CXMLArchive archive(Path("a.xml"), 0, L"");
  const CXMLArchiveItemList list = archive.SelectNodes(L"R/L/I");
  ASSERT_EQ(list.GetCount(), 1);
  const CXMLArchiveItem item = list.GetItem(0);
  struct {
    const wchar_t* name;
    int expected;
  } cases[] = {{L"a", 31}, {L"b", 0}, {L"c", 42}, {L"d", 0}, {L"e", -7}, {L"missing", 99}};
  for (const auto& c : cases) {
    int v = -1;
    EXPECT_TRUE(item.ReadInt(c.name, &v, 99));
    EXPECT_EQ(v, c.expected) << win::WideToUtf8(c.name);
  }
  EXPECT_FALSE(list.GetItem(1).IsValid());
  EXPECT_FALSE(CXMLArchive(Path("missing.xml"), 0, L"").IsOpen());
}

}  // namespace
}  // namespace intro
