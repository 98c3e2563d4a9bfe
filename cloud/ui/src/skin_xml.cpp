/*
 * Builds control trees from skin XML and applies skin properties to them. ParseSkinXml fills a
 * TinyXML document, a visitor walks it, and the visitor passes each element's start and end to a
 * parser made for that walk. The parser keeps stacks of the open controls and open containers,
 * innermost in front, and asks the factory to create, find and link controls. Stacks hold XML
 * elements, not controls; a control is found again from its element by source line and class name.
 * CUIXmlParser builds a new tree, while CUIChangeSkinParser only applies property elements to a
 * tree the factory already holds.
 */
#include "ui/skin_xml.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>

#include "ui/control_registry.h"
#include "ui/dialog_layout.h"
#include "ui/skin_manager.h"
#include "ui/skin_package.h"
#include "win/text.h"

namespace {

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
// multi-byte UTF-8 text give where char is signed.
std::string LowerAscii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Null and text that is not strict UTF-8 both give an empty string; whatever was decoded before
// the bad byte is dropped.
std::wstring Wide(const char* utf8) {
  std::wstring out;
  if (utf8 && !win::Utf8ToWideStrict(utf8, out)) out.clear();
  return out;
}

// An attribute under its first spelling, else under the second.
const char* Attr2(const TiXmlElement* e, const char* first, const char* second) {
  // An attribute that is present but empty still counts as found, so the second spelling is read
  // only when the first is absent.
  const char* v = e->Attribute(first);
  return v ? v : e->Attribute(second);
}

// sscanf's %d skips blanks before a number, but a literal comma in the format does not match a
// blank before it. With blanks removed, "10 , 20" reads as "10,20" and both numbers are found.
// Null gives an empty string.
std::string WithoutBlanks(const char* value) {
  std::string s;
  for (const char* p = value; p && *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) s.push_back(*p);
  return s;
}

// Tells a plain grouping element from an unknown one, so that EnterElement does not report it.
// Only these two spellings count.
bool IsChildrenTag(const std::string& tag) { return tag == "children" || tag == "Children"; }

// Works on its own copy and overwrites only the fields whose attributes are present. The caller
// picks the starting style: a named skin font for "font", the defaults for "fontinfo".
TUIFontInfo ApplyFontAttributes(TUIFontInfo f, const TiXmlElement* e) {
  if (const char* v = Attr2(e, "fontname", "FontName")) f.strFaceName = Wide(v).c_str();
  if (const char* v = Attr2(e, "fontsize", "FontSize")) f.nSize = skin::ParseSkinInt(v, "fontsize");
  if (const char* v = Attr2(e, "bold", "Bold")) f.bBold = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "underline", "Underline")) f.bUnderline = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "italic", "Italic")) f.bItalic = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "strikout", "Strikout")) f.bStrikeout = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "glow", "Glow")) f.bGlow = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "shadow", "Shadow")) f.bShadow = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "alphavalue", "AlphaValue")) f.nAlpha = skin::ParseSkinInt(v, "alphavalue");
  if (const char* v = Attr2(e, "color", "Color")) f.crText = skin::ParseRgbValue(v);
  // Read after "color" and written to the same field, so "fontcolor" wins when an element carries
  // both.
  if (const char* v = Attr2(e, "fontcolor", "FontColor")) f.crText = skin::ParseHexColor(v, "fontcolor");
  return f;
}

// On a failed lookup a fresh default is returned instead of the local, so nothing GetImage may
// have written to it reaches the control.
TUIImageInfo SkinImage(const char* path) {
  TUIImageInfo image;
  const std::wstring p = Wide(path);
  if (!GetSkinManager()->GetImage(p.c_str(), image)) {
    skin::Report(L"missing image " + p);
    return TUIImageInfo{};
  }
  return image;
}

// Layers three sources: the defaults below, then the skin manager's whole record when "path" is
// found, then single attributes. The attributes must stay last, or the record would overwrite
// them.
TUIImageInfo ReadImageInfo(const TiXmlElement* e) {
  TUIImageInfo info;
  info.rcSource = RECT{0, 0, 0, 0};
  info.nFrameCount = 1;
  info.nFramesPerRow = 0;
  info.nDrawMode = 0;
  info.nAlpha = 255;
  if (const char* v = Attr2(e, "path", "Path")) {
    // The lookup fills a separate variable so that a missing image leaves the defaults above
    // untouched.
    TUIImageInfo found;
    if (GetSkinManager()->GetImage(Wide(v).c_str(), found))
      info = found;
    else
      skin::Report(L"missing image " + Wide(v));
  }
  if (const char* v = Attr2(e, "count", "Count")) info.nFrameCount = skin::ParseSkinInt(v, "count");
  if (const char* v = Attr2(e, "linecount", "LineCount")) info.nFramesPerRow = skin::ParseSkinInt(v, "linecount");
  if (const char* v = Attr2(e, "rect", "Rect")) info.rcSource = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "stylebox", "StyleBox")) info.rcStyleBox = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "shadow", "Shadow")) info.rcShadow = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "alphavalue", "AlphaValue")) info.nAlpha = skin::ParseSkinInt(v, "alphavalue");
  return info;
}

// Takes only the picture from the lookup, not its frame or alpha settings. The source rectangle
// starts as the whole picture, {0,0,200,50} for one of 200 by 50 pixels, and a "rect" attribute
// read later replaces it.
TUIBkImageInfo ReadBkImageInfo(const TiXmlElement* e) {
  TUIBkImageInfo info;
  if (const char* v = Attr2(e, "path", "Path")) {
    const TUIImageInfo image = SkinImage(v);
    info.pImage = image.pImage;
    if (image.pImage)
      info.rcSource = RECT{0, 0, static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
  }
  if (const char* v = Attr2(e, "drawmode", "DrawMode")) info.uDrawMode = skin::ParseDrawModeWords(v);
  if (const char* v = Attr2(e, "referposmode", "ReferPosMode")) info.uReferPosMode = skin::ParseModeLetters(v);
  if (const char* v = Attr2(e, "rect", "Rect")) info.rcSource = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "rectdraw", "RectDraw")) info.rcDraw = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "stylebox", "StyleBox")) info.rcStyleBox = skin::ParseRectValue(v);
  return info;
}

TUIListSubItemInfo ReadListSubItemInfo(const TiXmlElement* e) {
  TUIListSubItemInfo info;
  if (const char* v = Attr2(e, "image", "Image")) info.image = SkinImage(v);
  if (const char* v = Attr2(e, "title", "Title")) info.strTitle = Wide(v).c_str();
  if (const char* v = Attr2(e, "text", "Text")) info.strText = Wide(v).c_str();
  if (const char* v = Attr2(e, "state", "State")) {
    // Stays 0 when the text does not start with a number, so the bad value is reported and the
    // state is set to 0.
    unsigned u = 0;
    if (std::sscanf(v, "%u", &u) != 1) skin::Report(L"not a number in \"state\": \"" + Wide(v) + L"\"");
    info.uState = u;
  }
  if (const char* v = Attr2(e, "rectsub", "RectSub")) info.rcSub = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "rectkey", "RectKey")) info.rcKey = skin::ParseRectValue(v);
  if (const char* v = Attr2(e, "check", "Check")) info.bCheck = skin::ParseSkinBool(v);
  if (const char* v = Attr2(e, "enable", "Enable")) info.bEnable = skin::ParseSkinBool(v);
  return info;
}

}  // namespace

namespace skin {

// Missing trailing numbers stay 0: "5,6" gives left 5, top 6, right 0, bottom 0. Null, empty and
// blank values give an all-zero rectangle without a report; a report needs some text with no
// leading number.
RECT ParseRectValue(const char* value) {
  RECT r{0, 0, 0, 0};
  const std::string s = WithoutBlanks(value);
  if (std::sscanf(s.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) < 1 && !s.empty())
    Report(L"not a rectangle: \"" + Wide(value) + L"\"");
  return r;
}

// Reads decimal "r,g,b" with the same leniency as ParseRectValue, so "255" alone is pure red. The
// casts keep the low eight bits of each number: 256 becomes 0.
COLORREF ParseRgbValue(const char* value) {
  int r = 0, g = 0, b = 0;
  const std::string s = WithoutBlanks(value);
  if (std::sscanf(s.c_str(), "%d,%d,%d", &r, &g, &b) < 1 && !s.empty())
    Report(L"not a colour: \"" + Wide(value) + L"\"");
  return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

// Looks for each letter anywhere in the value, so order and separators do not matter: "lt" and
// "t,l" both set left and top. It reads letters, not words, and only lower case; "left" sets top
// as well because it contains a t. Null gives 0.
UINT ParseModeLetters(const char* value) {
  static const struct {
    char letter;
    UINT bit;
  } kLetters[] = {{'l', UIANCHOR_LEFT}, {'t', UIANCHOR_TOP}, {'r', UIANCHOR_RIGHT}, {'b', UIANCHOR_BOTTOM},
                  {'x', UIANCHOR_X},    {'y', UIANCHOR_Y},   {'c', UIANCHOR_HCENTER}, {'v', UIANCHOR_VCENTER}};
  UINT mode = 0;
  const std::string s = value ? value : "";
  for (const auto& l : kLetters)
    if (s.find(l.letter) != std::string::npos) mode |= l.bit;
  return mode;
}

// Tests for substrings, so words may be joined in any way: "title|stylebox" gives 1 + 4 = 5.
// Matching is case-sensitive, and unknown words are ignored.
UINT ParseDrawModeWords(const char* value) {
  const std::string s = value ? value : "";
  UINT mode = 0;
  if (s.find("title") != std::string::npos) mode |= 1;
  if (s.find("stretch") != std::string::npos) mode |= 2;
  if (s.find("stylebox") != std::string::npos) mode |= 4;
  return mode;
}

// Compares position, type and name instead of pointers, so two element objects count as the same
// when they stand at the same place. That holds only within one document, since rows and columns
// repeat in another. Null equals nothing, not even null.
bool SameElement(const TiXmlElement* a, const TiXmlElement* b) {
  if (a == nullptr || b == nullptr) return false;
  return a->Row() == b->Row() && a->Column() == b->Column() && a->Type() == b->Type() && a->ValueStr() == b->ValueStr();
}

// Searches by tag, not by walking every node. Candidates are the direct children of top that have
// the element's tag; only if there are none is a "children" wrapper tried. For a layout with
// <children><button/></children>, the button is found through the wrapper. Deeper levels are
// reached only through candidates, which share the element's tag.
bool IsDescendantOf(const TiXmlElement* top, const TiXmlElement* element, IControlFactory* factory) {
  if (top == nullptr || element == nullptr) return false;
  const std::string& tag = element->ValueStr();
  const TiXmlElement* scope = top;
  if (top->FirstChildElement(tag) == nullptr) {
    scope = top->FirstChildElement("children");
    if (scope == nullptr) scope = top->FirstChildElement("Children");
    if (scope == nullptr) return false;
  }
  for (const TiXmlElement* c = scope->FirstChildElement(tag); c; c = c->NextSiblingElement(tag)) {
    if (SameElement(c, element)) return true;
    // The search goes down into a candidate only when one of its direct children is a control.
    bool hasControlChild = false;
    for (const TiXmlElement* g = c->FirstChildElement(); g && !hasControlChild; g = g->NextSiblingElement())
      hasControlChild = factory->IsControlTag(g->Value());
    if (hasControlChild && IsDescendantOf(c, element, factory)) return true;
  }
  return false;
}

bool ParseSkinXml(const char* bytes, size_t size, TiXmlDocument& doc, const std::wstring& name) {
  if (bytes == nullptr || size == 0) {
    Report(L"empty skin file " + name);
    return false;
  }
  // TinyXML parses nested elements recursively: measure the nesting first.
  int depth = 0, deepest = 0;
  // Stops one byte early because each step may read bytes[i + 1], and ends at the first zero byte.
  // For "<a><b/></a>" the depth runs 1, 2, then 1 at "/>" and 0 at "</a>", so deepest is 2.
  for (size_t i = 0; i + 1 < size && bytes[i]; ++i) {
    if (bytes[i] == '<') {
      const char n = bytes[i + 1];
      // "<!" and "<?" start comments, CDATA and declarations, which have no end tag and so must
      // not raise the depth.
      if (n == '/') --depth;
      else if (n != '!' && n != '?') deepest = std::max(deepest, ++depth);
    } else if (bytes[i] == '/' && bytes[i + 1] == '>') {
      --depth;
    }
  }
  // Has to come before doc.Parse, since the limit is there to bound its recursion.
  if (deepest > kMaxSkinXmlDepth) {
    Report(L"skin file " + name + L" is nested too deeply");
    return false;
  }
  // TinyXML's name reader may step over a multi-byte lead at the very end of the
  // text: zero padding keeps every such step inside the buffer.
  std::string text(bytes, strnlen(bytes, size));
  text.append(16, '\0');
  // Naming the encoding makes TinyXML read the text as UTF-8 whatever the XML declaration says,
  // which agrees with Wide.
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // After an error the document may hold part of the tree, so callers must go by the return value.
  if (doc.Error()) {
    Report(L"skin file " + name + L" does not parse: " + Wide(doc.ErrorDesc()) + L" at line " +
           std::to_wstring(doc.ErrorRow()));
    return false;
  }
  return true;
}

}  // namespace skin

// ---- factory ----

CUIControlFactory::CUIControlFactory() = default;

CUIControlFactory::~CUIControlFactory() = default;

// Gives null for tags that are not registered as controls. The caller holds the new control until
// a parent takes it; EnterElement deletes it when none does.
CUIControl* CUIControlFactory::CreateControl(const char* tag) {
  if (!IsControlTag(tag)) return nullptr;
  return CreateUIControl(tag);
}

bool CUIControlFactory::IsControlTag(const char* tag) { return IsUIControlTag(tag); }
bool CUIControlFactory::IsContainerTag(const char* tag) { return IsUIContainerTag(tag); }

// Ignores case, so "Font" and "font" are both properties. "property" has no branch in
// ApplyPropertyElement; it groups other property elements, which ApplyProperties visits as its
// children.
bool CUIControlFactory::IsPropertyTag(const char* tag) {
  static const std::set<std::string> kNames = {"font",       "fontinfo",    "brush",    "colorinfo",
                                               "image",      "imageinfo",   "bkimageinfo", "iconinfo",
                                               "listsubiteminfo", "property", "stretch"};
  return tag != nullptr && kNames.count(LowerAscii(tag)) > 0;
}

// Finds a tag's class name by building one throwaway control and asking it, then remembers the
// answer. The empty answer for non-control tags is remembered too, so each tag is probed at most
// once per factory.
const std::wstring& CUIControlFactory::ClassOfTag(const std::string& tag) {
  auto it = m_classOfTag.find(tag);
  if (it != m_classOfTag.end()) return it->second;
  std::wstring cls;
  if (IsControlTag(tag.c_str())) {
    std::unique_ptr<CUIControl> probe(CreateUIControl(tag.c_str()));
    if (probe) cls = probe->GetClass();
  }
  return m_classOfTag[tag] = cls;
}

// Searches the tree under the root for a control whose recorded line and class both match. It
// therefore finds only controls that had SetXmlLine called and were added to that tree; a control
// rejected by its parent gives null.
CUIControl* CUIControlFactory::FindControlForElement(const TiXmlElement* element) {
  if (m_pRoot == nullptr || element == nullptr) return nullptr;
  const std::wstring& cls = ClassOfTag(element->ValueStr());
  if (cls.empty()) return nullptr;
  // The lambda captures nothing, so what it compares arrives through its data pointer. The struct
  // lives on this stack frame, which is enough for the duration of the call.
  struct Wanted {
    const std::wstring* cls;
    int line;
  } wanted{&cls, element->Row()};
  return m_pRoot->FindControl(
      [](CUIControl* c, LPVOID data) -> CUIControl* {
        const auto* w = static_cast<const Wanted*>(data);
        return c->GetXmlLine() == w->line && *w->cls == c->GetClass() ? c : nullptr;
      },
      &wanted, UIFIND_ALL);
}

// On false the child was not added and still belongs to the caller.
bool CUIControlFactory::AddChild(CUIControl* child, CUIControl* parent) {
  if (child == nullptr || parent == nullptr) return false;
  auto* container = static_cast<IContainerUI*>(parent->GetInterface(L"Container"));
  if (container == nullptr) return false;
  // A group takes only children lying wholly inside it. With a group at {0,0,100,100} and a child
  // at {90,10,120,30}, the intersection {90,10,100,30} differs from the child, so the root gets
  // it. An empty child rectangle goes to the root as well. The test reads the child's position, so
  // its attributes must be set before this call. A hidden group refuses every child.
  if (wcscmp(parent->GetClass(), L"GroupUI") == 0) {
    if (!parent->IsVisible()) return false;
    const RECT c = child->GetPos(), g = parent->GetPos();
    RECT both;
    if (!::IntersectRect(&both, &c, &g) || !::EqualRect(&both, &c)) {
      // A child that sticks out of its group box belongs to the window itself.
      if (m_pRoot == nullptr) return false;
      container = static_cast<IContainerUI*>(m_pRoot->GetInterface(L"Container"));
      if (container == nullptr) return false;
    }
  }
  return container->Add(child);
}

// Applies an element and everything nested in it to one control. For an element with child nodes
// its own result is ignored, because a pure grouping element sets nothing itself; the return value
// tells whether all child elements succeeded.
bool CUIControlFactory::ApplyProperties(CUIControl* control, const TiXmlElement* element) {
  if (element->FirstChild() == nullptr) {
    if (strcasecmp(element->Value(), "stretch") == 0) return ApplyStretch(control, element);
    return ApplyPropertyElement(control, element);
  }
  ApplyPropertyElement(control, element);
  bool all = true;
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (!ApplyProperties(control, c)) all = false;
  return all;
}

// Stretching is recorded on the root, not on the control, so it works only when the root is a
// dialog layout. Without a "mode" attribute the mode is 0.
bool CUIControlFactory::ApplyStretch(CUIControl* control, const TiXmlElement* element) {
  auto* root = dynamic_cast<CUIDialogLayout*>(m_pRoot);
  if (root == nullptr || control == nullptr) return false;
  UINT mode = 0;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (strcasecmp(a->Name(), "mode") == 0) {
      mode = skin::ParseModeLetters(a->Value());
      break;
    }
  root->SetStretch(control, mode);
  return true;
}

// Tag and property names are lowered first, so skins may use any case there, while attribute names
// must match one of the two spellings given to Attr2. False means a required attribute is missing,
// the tag has no branch, or the control's setter returned false.
bool CUIControlFactory::ApplyPropertyElement(CUIControl* control, const TiXmlElement* e) {
  if (control == nullptr) return false;
  const std::string tag = LowerAscii(e->ValueStr());
  // Handled before "prop" is read, because this element names its target by index and needs no
  // "prop".
  if (tag == "listsubiteminfo") {
    const char* index = Attr2(e, "subindex", "SubIndex");
    if (!index) return false;
    // Going through an int and back hands the control the index as plain decimal text.
    const std::wstring target = std::to_wstring(skin::ParseSkinInt(index, "subindex"));
    return control->SetListSubItemAttribute(target.c_str(), ReadListSubItemInfo(e));
  }
  const char* prop = Attr2(e, "prop", "Prop");
  if (!prop) return false;
  const std::wstring target = Wide(LowerAscii(prop).c_str());
  if (tag == "font") {
    const char* name = Attr2(e, "name", "Name");
    if (!name) return false;
    TUIFontInfo style;
    const std::wstring n = Wide(name);
    // An unknown font name falls back to the default style, and the element's own attributes are
    // still applied on top of it.
    if (!GetSkinManager()->GetFont(n.c_str(), style)) style = TUIFontInfo{};
    return control->SetFontAttribute(target.c_str(), ApplyFontAttributes(style, e));
  }
  if (tag == "fontinfo") return control->SetFontAttribute(target.c_str(), ApplyFontAttributes(TUIFontInfo{}, e));
  if (tag == "brush" || tag == "colorinfo") {
    const char* name = Attr2(e, "name", "Name");
    if (!name) return false;
    tagTUIColorInfo color;
    if (!GetSkinManager()->GetColor(Wide(name).c_str(), color)) color = tagTUIColorInfo{};
    return control->SetColorAttribute(target.c_str(), color);
  }
  if (tag == "image") {
    const char* path = Attr2(e, "path", "Path");
    if (!path) return false;
    return control->SetImageAttribute(target.c_str(), SkinImage(path));
  }
  if (tag == "imageinfo") return control->SetImageAttribute(target.c_str(), ReadImageInfo(e));
  if (tag == "bkimageinfo") return control->SetBkImageAttribute(target.c_str(), ReadBkImageInfo(e));
  if (tag == "iconinfo") {
    TUIIconInfo icon;
    if (const char* v = Attr2(e, "windth", "Windth")) icon.nWidth = skin::ParseSkinInt(v, "windth");
    if (const char* v = Attr2(e, "path", "Path")) icon.pImage = SkinImage(v).pImage;
    return control->SetIconAttribute(target.c_str(), icon);
  }
  return false;
}

// ---- parsers ----

bool CUIXmlParser::BeginDocument(const TiXmlDocument& doc) {
  // Clearing the factory's root makes the first control of this document the new root. A document
  // without a root element returns earlier and leaves the factory's root as it was.
  if (m_pFactory == nullptr) return false;
  m_controls.clear();
  m_containers.clear();
  if (doc.RootElement() == nullptr) return false;
  m_pFactory->SetRoot(nullptr);
  return true;
}

bool CUIXmlParser::EndDocument(const TiXmlDocument& doc) {
  if (doc.Error()) {
    OnParseError(doc);
    return false;
  }
  return true;
}

void CUIXmlParser::OnParseError(const TiXmlDocument&) {}
// Called once the control knows its XML line, but before its attributes are set and before it is
// added to its parent.
void CUIXmlParser::OnControlCreated(CUIControl*, const TiXmlElement*, const TiXmlAttribute*) {}

// Returns true for every property tag, even if nothing was applied, so that callers do not go on
// to create a control for it. The descendant test also stops double work: children of a "property"
// group were applied with the group, and when the walk reaches them they are not direct children
// of the open control.
bool CUIXmlParser::ApplyIfProperty(const TiXmlElement* element) {
  if (!m_pFactory->IsPropertyTag(element->Value())) return false;
  if (m_controls.empty()) return true;
  const TiXmlElement* top = m_controls.front();
  if (skin::IsDescendantOf(top, element, m_pFactory))
    m_pFactory->ApplyProperties(m_pFactory->FindControlForElement(top), element);
  return true;
}

// Elements that were skipped were not pushed, so their end must not pop anything. Comparing with
// the front entry keeps the stack in step.
void CUIXmlParser::PopControl(const TiXmlElement* element) {
  if (m_pFactory->IsControlTag(element->Value()) && !m_controls.empty() &&
      skin::SameElement(element, m_controls.front()))
    m_controls.pop_front();
}

// Creates the control, settles its parent, records its line, sets its attributes and adds it, in
// that order. Later searches depend on the line, and AddChild depends on the position set by the
// attributes.
void CUIXmlParser::EnterElement(const TiXmlElement* element, const TiXmlAttribute* first) {
  if (m_pFactory == nullptr || element == nullptr) return;
  if (ApplyIfProperty(element)) return;
  const char* tag = element->Value();
  CUIControl* control = m_pFactory->CreateControl(tag);
  if (control == nullptr) {
    if (!IsChildrenTag(element->ValueStr()))
      skin::Report(L"unknown element <" + Wide(tag) + L"> at line " + std::to_wstring(element->Row()) + L" skipped");
    return;
  }
  CUIControl* parent = nullptr;
  // Only the innermost open container is considered as a parent.
  if (!m_containers.empty() && skin::IsDescendantOf(m_containers.front(), element, m_pFactory)) {
    parent = m_pFactory->FindControlForElement(m_containers.front());
    // The container's own control was refused by its parent and deleted, so this element is
    // dropped as well.
    if (parent == nullptr) {
      delete control;
      return;
    }
  } else if (m_pFactory->GetRoot() != nullptr) {
    skin::Report(L"<" + Wide(tag) + L"> at line " + std::to_wstring(element->Row()) + L" lies in no container; skipped");
    delete control;
    return;
  } else {
    // The first control of the document has no container and becomes the root.
    m_pFactory->SetRoot(control);
  }
  control->SetXmlLine(element->Row());
  OnControlCreated(control, element, first);
  // Reached only by controls that got a parent or became the root; the early returns above leave
  // the stacks unchanged.
  m_controls.push_front(element);
  if (m_pFactory->IsContainerTag(tag)) m_containers.push_front(element);
  for (const TiXmlAttribute* a = first; a; a = a->Next()) {
    // Names are lowered because controls such as CUISpeedClock compare them exactly with
    // lower-case words. Values keep their case.
    const std::wstring name = Wide(LowerAscii(a->Name()).c_str());
    const std::wstring value = Wide(a->Value());
    control->SetAttribute(name.c_str(), value.c_str());
  }
  if (parent != nullptr && !m_pFactory->AddChild(control, parent)) {
    // The element stays on the stacks; its control cannot be found, so nothing
    // below it is placed.
    delete control;
  }
}

void CUIXmlParser::ExitElement(const TiXmlElement* element) {
  if (m_pFactory == nullptr || element == nullptr) return;
  PopControl(element);
  if (m_pFactory->IsContainerTag(element->Value()) && !m_containers.empty() &&
      skin::SameElement(element, m_containers.front())) {
    CUIControl* c = m_pFactory->FindControlForElement(element);
    // At the end tag all children have been visited, so setting the unchanged position again gives
    // the container a chance to arrange them.
    if (c != nullptr && c->GetInterface(L"Container") != nullptr) c->SetPos(c->GetPos());
    m_containers.pop_front();
  }
}

// Unlike the base version, this keeps the factory's root, since FindControlForElement needs the
// existing tree to find the controls to change.
bool CUIChangeSkinParser::BeginDocument(const TiXmlDocument& doc) {
  if (m_pFactory == nullptr) return false;
  m_controls.clear();
  m_containers.clear();
  return doc.RootElement() != nullptr;
}

// Creates nothing and only tracks which control is open. Controls are found by line and class, so
// properties reach them only if this document has its elements on the same lines as the one the
// tree was built from.
void CUIChangeSkinParser::EnterElement(const TiXmlElement* element, const TiXmlAttribute*) {
  if (m_pFactory == nullptr || element == nullptr) return;
  if (ApplyIfProperty(element)) return;
  if (m_pFactory->IsControlTag(element->Value())) m_controls.push_front(element);
}

void CUIChangeSkinParser::ExitElement(const TiXmlElement* element) {
  if (m_pFactory != nullptr && element != nullptr) PopControl(element);
}

// ---- visitors ----

CUIXmlVisitor::~CUIXmlVisitor() { delete m_pParser; }

// Starts each walk with a fresh parser and drops one left from a walk that did not finish.
// Returning false makes TinyXML skip the document's elements.
bool CUIXmlVisitor::VisitEnter(const TiXmlDocument& doc) {
  delete m_pParser;
  m_pParser = CreateParser();
  if (m_pParser == nullptr) return false;
  return m_pParser->BeginDocument(doc);
}

// TinyXML calls this even after VisitEnter returned false, and its result becomes the result of
// Walk. Deleting the parser here also drops its stacks, whose pointers lead into the document.
bool CUIXmlVisitor::VisitExit(const TiXmlDocument& doc) {
  if (m_pParser == nullptr) return false;
  const bool result = m_pParser->EndDocument(doc);
  delete m_pParser;
  m_pParser = nullptr;
  return result;
}

// Returning true keeps TinyXML going into the children, even those of a skipped element.
bool CUIXmlVisitor::VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) {
  if (m_pParser != nullptr) m_pParser->EnterElement(&element, first);
  return true;
}

bool CUIXmlVisitor::VisitExit(const TiXmlElement& element) {
  if (m_pParser != nullptr) m_pParser->ExitElement(&element);
  return true;
}

bool CUIXmlVisitor::Walk(const TiXmlDocument& doc) { return doc.Accept(this); }

// The visitor owns the parser and deletes it when the document ends, when a new walk starts, or in
// its destructor.
CUIXmlParser* CDialogXmlVisitor::CreateParser() {
  auto* p = new CUIXmlParser();
  p->SetFactory(m_pFactory);
  return p;
}

CUIXmlParser* CChangeSkinVisitor::CreateParser() {
  auto* p = new CUIChangeSkinParser();
  p->SetFactory(m_pFactory);
  return p;
}
