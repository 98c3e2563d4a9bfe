// The text format of the XML object model: UTF-16LE text cut into tags, tags made into
// elements and attributes, and the fixed form that Save writes.
//
// The reader keeps start tags, end tags, empty-element tags and their attributes and
// drops everything else (text, comments, declarations). It accepts what it can:
// unbalanced tags, end tags whose names do not match, unknown entities. What it refuses
// is text without any tag, and nesting deeper than kMaxDepth.
#include <cstdio>
#include <fstream>

#include "intro/simple_xml.h"
#include "intro/text.h"
#include "win/text.h"
#include "xml_node.h"

namespace intro::xml {
namespace {

using com::CComPtr;
using detail::DataOf;

bool IsSurrogateHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsSurrogateLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 units to wide text, ending at the first NUL; a unit of a broken pair becomes U+FFFD.
std::wstring UnitsToWide(const char16_t* u, size_t n) {
  std::wstring out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = u[i];
    if (c == 0) break;
    if (IsSurrogateHigh(c) && i + 1 < n && IsSurrogateLow(u[i + 1])) {
      // The two halves make one code point, which needs a wchar_t wider than 16 bits. D83D DE00
      // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i then steps over the second
      // half.
      out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00)));
      ++i;
    } else if (IsSurrogateHigh(c) || IsSurrogateLow(c)) {
      out.push_back(L'\xFFFD');
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

void RemoveTopLevelNodes(ISimpleXMLDOMDocument* document) { DataOf(document)->children.clear(); }

bool IsBlank(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' '; }

// One attribute from pos: name = value in quotation marks. npos on failure.
size_t ParseAttribute(ISimpleXMLDOMAttribute* attribute, const std::wstring& text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size()) return std::wstring::npos;
  // In id = "7", read from position 0, the equals sign is at 3 and the quotes are at 5 and 7. The
  // name is the trimmed text before the sign, and 8 is returned as the place to read on.
  const size_t eq = text.find(L'=', pos);
  if (eq == std::wstring::npos) return std::wstring::npos;
  const size_t open = text.find(L'"', eq + 1);
  if (open == std::wstring::npos) return std::wstring::npos;
  const size_t close = text.find(L'"', open + 1);
  if (close == std::wstring::npos) return std::wstring::npos;
  DataOf(attribute)->name = TrimText(text.substr(pos, eq - pos));
  // The closing quote is found before entities are decoded, so a &quot; inside the value can't end
  // it early.
  const std::wstring value = UnescapeValue(text.substr(open + 1, close - open - 1));
  com::CComVariant v(value.c_str());
  attribute->SetValue(v);
  return close + 1;
}

void ParseTag(ISimpleXMLDOMElement* element, const std::wstring& token) {
  const std::wstring text = TrimText(token);
  const size_t space = text.find(L' ');
  DataOf(element)->name = text.substr(0, space);
  if (space == std::wstring::npos) return;
  size_t pos = space + 1;
  while (pos < text.size()) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] == 0) break;
    CComPtr<ISimpleXMLDOMAttribute> attribute;
    attribute.Attach(NewSimpleXMLAttribute(nullptr));
    if (!attribute) break;
    pos = ParseAttribute(attribute, text, pos);
    // A broken attribute ends the reading of this tag; the element keeps its name and the
    // attributes set so far.
    if (pos == std::wstring::npos) break;
    element->SetAttributeNode(attribute, nullptr);
  }
}

CComPtr<ISimpleXMLDOMElement> CreateElementFromTag(ISimpleXMLDOMDocument* document, const std::wstring& token) {
  CComPtr<ISimpleXMLDOMElement> element;
  element.Attach(NewSimpleXMLElement(nullptr));
  if (!element) return element;
  DataOf(element)->owner = document;
  ParseTag(element, token);
  return element;
}

// Walks the tags with current as the open node: a start tag appends a child and goes down, an end
// tag goes up, an empty-element tag appends and stays. For the tags a, b/ and /a the document gets
// a with the child b, and current ends at the document again.
bool BuildTree(ISimpleXMLDOMDocument* document, const std::vector<std::wstring>& tokens) {
  RemoveTopLevelNodes(document);
  if (tokens.empty()) return false;
  ISimpleXMLDOMNode* current = document;  // the tree holds it
  int depth = 0;
  size_t first = (!tokens[0].empty() && tokens[0][0] == L'?') ? 1 : 0;
  for (size_t i = first; i < tokens.size(); ++i) {
    std::wstring token = tokens[i];
    if (!token.empty() && token.front() == L'?' && token.back() == L'?') continue;
    if (!token.empty() && token.front() == L'/' && current != nullptr) {
      ISimpleXMLDOMNode* parent = nullptr;
      if (SUCCEEDED(current->GetParentNode(&parent))) {
        parent->Release();  // the tree keeps it alive
        current = parent;
        --depth;
      } else {
        current = nullptr;
      }
      continue;
    }
    if (current == nullptr) break;  // one end tag too many: keep what was built
    if (!token.empty() && token.back() == L'/') {
      token.pop_back();
      // The tag "br /" loses its slash and then one space, leaving "br". The depth is not touched,
      // so empty elements don't count towards kMaxDepth.
      if (!token.empty() && token.back() == L' ') token.pop_back();
      CComPtr<ISimpleXMLDOMElement> element = CreateElementFromTag(document, token);
      if (element) current->AppendChild(element, nullptr);
      continue;
    }
    CComPtr<ISimpleXMLDOMElement> element = CreateElementFromTag(document, token);
    if (!element) continue;
    // The depth counts open start tags: kMaxDepth of them may be open at once, and one more
    // refuses the whole text, not just the branch.
    if (++depth > kMaxDepth) {
      RemoveTopLevelNodes(document);
      return false;
    }
    current->AppendChild(element, nullptr);
    // AppendChild has to come first: element lets go of its reference at the end of this pass, and
    // current is a plain pointer.
    current = element;
  }
  return true;
}

// Writes a node and, by recursion, its children. The line break comes before a tag, not after it,
// so a child lands on its own line and the text ends without a break.
void WriteElement(ISimpleXMLDOMNode* node, std::wstring& out) {
  auto* data = DataOf(node);
  CComPtr<ISimpleXMLChildNodeExtend> extend;
  node->QueryInterface(IID_ISimpleXMLChildNodeExtend, reinterpret_cast<void**>(&extend));
  const std::wstring tabs(extend ? extend->GetDepth() : 0, L'\t');
  out += L"\r\n" + tabs + L"<" + data->name;
  if (data->isElement)
    for (auto& a : data->attributes) {
      if (!a) continue;
      com::CComVariant v;
      a->GetValue(&v);
      out += L" " + DataOf(a)->name + L"=\"" + FormatValue(v) + L"\"";
    }
  if (data->children.empty()) {
    out += L"/>";
    return;
  }
  out += L">";
  for (auto& child : data->children)
    if (child) WriteElement(child, out);
  out += L"\r\n" + tabs + L"</" + data->name + L">";
}

}  // namespace

// Cuts the text into tags without their outer angle brackets: <a x="1>2"><b/> gives a x="1>2" and
// b/. What a slash or question mark at either end means is left to BuildTree.
std::vector<std::wstring> Tokenize(const char16_t* u, size_t n) {
  std::vector<std::wstring> tokens;
  bool started = false;
  size_t start = 0;
  for (size_t i = 0; i < n;) {
    const char16_t c = u[i];
    if (c == u'"') {
      // Jumps over a quoted stretch, so that angle brackets inside an attribute value don't cut
      // the tag. With no closing quote, just the quote itself is skipped and scanning goes on
      // behind it.
      size_t j = i + 1;
      while (j < n && u[j] != u'"') ++j;
      i = j < n ? j + 1 : i + 1;
      continue;
    }
    // Tested before the plain '<' case, so a closed comment sets no start and yields no tag, even
    // with tags inside it.
    if (c == u'<' && i + 3 < n && u[i + 1] == u'!' && u[i + 2] == u'-' && u[i + 3] == u'-') {
      size_t j = i + 4;
      while (j + 2 < n && !(u[j] == u'-' && u[j + 1] == u'-' && u[j + 2] == u'>')) ++j;
      // Go on right after "-->", so that a tag that follows the comment directly is read.
      i = (j + 2 < n) ? j + 3 : i + 1;
      continue;
    }
    if (c == u'<') {
      started = true;
      start = i + 1;
    } else if (c == u'>' && started) {
      tokens.push_back(UnitsToWide(u + start, i - start));
    }
    ++i;
  }
  return tokens;
}

std::wstring UnescapeValue(std::wstring value) {
  ReplaceAll(value, L"&lt;", L"<");
  ReplaceAll(value, L"&gt;", L">");
  ReplaceAll(value, L"&quot;", L"\"");
  ReplaceAll(value, L"&nbsp;", L" ");
  ReplaceAll(value, L"\\n", L"\n");
  // The ampersand goes last: &amp;lt; must become &lt; and stop there, while decoding & first
  // would turn it into '<'.
  ReplaceAll(value, L"&amp;", L"&");
  return value;
}

std::wstring FormatValue(const VARIANT& v) {
  wchar_t number[16];
  auto decimal = [&](int value) {
    std::swprintf(number, 16, L"%d", value);
    return std::wstring(number);
  };
  switch (v.vt) {
    case VT_BSTR: {
      std::wstring text = v.bstrVal ? v.bstrVal : L"";
      // The ampersand goes first, or the & of the entities added below would be escaped again and
      // '<' would end as &amp;lt;. UnescapeValue decodes it last for the same reason.
      ReplaceAll(text, L"&", L"&amp;");
      ReplaceAll(text, L"<", L"&lt;");
      ReplaceAll(text, L">", L"&gt;");
      ReplaceAll(text, L"\"", L"&quot;");
      ReplaceAll(text, L" ", L"&nbsp;");
      ReplaceAll(text, L"\n", L"\\n");
      return text;
    }
    case VT_BOOL: return v.boolVal ? L"true" : L"false";
    case VT_I1: return decimal(static_cast<signed char>(v.cVal));
    case VT_UI1: return decimal(v.bVal);
    case VT_I2: return decimal(v.iVal);
    case VT_UI2: return decimal(v.uiVal);
    case VT_I4: return decimal(v.lVal);
    case VT_UI4: return decimal(static_cast<int>(v.ulVal));
    case VT_I8:
    case VT_UI8: return decimal(static_cast<int>(static_cast<std::uint32_t>(v.ullVal)));
    default: return std::wstring();
  }
}

bool ParseBuffer(ISimpleXMLDOMDocument* document, const void* data, size_t sizeBytes) {
  if (document == nullptr || DataOf(document) == nullptr || data == nullptr || sizeBytes == 0) return false;
  RemoveTopLevelNodes(document);
  const size_t n = sizeBytes / 2;
  std::u16string units(n, u'\0');
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Units are put together low byte first, whatever the machine's own order: 3C 00 becomes 0x003C,
  // '<'. Halving the size drops an odd last byte. A byte order mark is passed over by Tokenize, as
  // it comes before the first '<'.
  for (size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return BuildTree(document, Tokenize(units.data(), n));
}

bool LoadFile(ISimpleXMLDOMDocument* document, const std::wstring& path) {
  // Opening with ios::ate puts the position at the end, so tellg gives the size, which is checked
  // before the buffer is made; seekg then goes back for the read. An empty file gets as far as
  // ParseBuffer, which refuses zero bytes.
  std::ifstream in(win::WideToUtf8(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff length = in.tellg();
  if (length < 0 || length > kMaxFileBytes) return false;
  std::string buffer(static_cast<size_t>(length), '\0');
  in.seekg(0);
  if (!in.read(buffer.data(), length)) return false;
  return ParseBuffer(document, buffer.data(), buffer.size());
}

std::wstring WriteDocument(ISimpleXMLDOMDocument* document) {
  std::wstring out;
  for (auto& node : DataOf(document)->children) {
    if (!node) continue;
    // Searching with rfind from position 0 tests for a leading '?'. Such a node's own content is
    // not written: the declaration is fixed and names the encoding that SaveFile uses.
    if (DataOf(node)->name.rfind(L"?", 0) == 0)
      out += L"<?xml version=\"1.0\" encoding=\"utf-16\"?>";
    else
      WriteElement(node, out);
  }
  return out;
}

bool SaveFile(ISimpleXMLDOMDocument* document, const std::wstring& path) {
  std::ofstream out(win::WideToUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "\xFF\xFE" << win::WideToUtf16Le(WriteDocument(document));
  return true;
}

}  // namespace intro::xml
