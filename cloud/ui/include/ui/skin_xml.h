// The skin XML loader: builds a control tree from a skin XML document through a
// control factory, and re-applies only the property elements of the same document to
// an existing tree after a theme switch.
//
// Grammar: every element whose tag the control registry knows becomes one control;
// the first becomes the root; a control element lies inside a container element when
// it is a direct child of it or of its first "children" ("Children") element; others
// are discarded. Attributes go to SetAttribute with lower-cased names. Property
// elements ("font", "fontinfo", "brush", "colorinfo", "image", "imageinfo",
// "bkimageinfo", "iconinfo", "listsubiteminfo", "property", "stretch") hand the
// control of which they are a direct child its fonts, images, colours and anchors.
#pragma once
#include <deque>
#include <map>
#include <string>

#include "ui/control.h"
#include "ui/skin_xml_records.h"

#include <tinyxml.h>

class IControlFactory {
 public:
  virtual CUIControl* CreateControl(const char* tag) = 0;
  virtual void SetRoot(CUIControl* root) = 0;
  virtual CUIControl* GetRoot() = 0;
  virtual bool IsPropertyTag(const char* tag) = 0;
  virtual bool ApplyProperties(CUIControl* control, const TiXmlElement* element) = 0;
  virtual CUIControl* FindControlForElement(const TiXmlElement* element) = 0;
  virtual bool AddChild(CUIControl* child, CUIControl* parent) = 0;
  virtual bool IsControlTag(const char* tag) = 0;
  virtual bool IsContainerTag(const char* tag) = 0;

 protected:
  ~IControlFactory() = default;
};

class CUIControlFactory : public IControlFactory {
 public:
  CUIControlFactory();
  virtual ~CUIControlFactory();

  CUIControl* CreateControl(const char* tag) override;
  void SetRoot(CUIControl* root) override { m_pRoot = root; }
  CUIControl* GetRoot() override { return m_pRoot; }
  bool IsPropertyTag(const char* tag) override;
  bool ApplyProperties(CUIControl* control, const TiXmlElement* element) override;
  CUIControl* FindControlForElement(const TiXmlElement* element) override;
  bool AddChild(CUIControl* child, CUIControl* parent) override;
  bool IsControlTag(const char* tag) override;
  bool IsContainerTag(const char* tag) override;

 private:
  bool ApplyPropertyElement(CUIControl* control, const TiXmlElement* element);
  bool ApplyStretch(CUIControl* control, const TiXmlElement* element);
  // The class name the controls of a tag answer (empty when the tag makes none).
  const std::wstring& ClassOfTag(const std::string& tag);

  CUIControl* m_pRoot = nullptr;
  std::map<std::string, std::wstring> m_classOfTag;
};

class CUIXmlParser {
 public:
  virtual ~CUIXmlParser() = default;
  virtual bool BeginDocument(const TiXmlDocument& doc);
  virtual bool EndDocument(const TiXmlDocument& doc);
  virtual void EnterElement(const TiXmlElement* element, const TiXmlAttribute* first);
  virtual void ExitElement(const TiXmlElement* element);
  virtual void OnParseError(const TiXmlDocument& doc);
  virtual void OnControlCreated(CUIControl* control, const TiXmlElement* element, const TiXmlAttribute* first);

  void SetFactory(IControlFactory* factory) { m_pFactory = factory; }

 protected:
  // Step 1 of an element: a property element is applied to the control it belongs
  // to; answers whether the element was a property element.
  bool ApplyIfProperty(const TiXmlElement* element);
  void PopControl(const TiXmlElement* element);

  std::deque<const TiXmlElement*> m_controls;
  std::deque<const TiXmlElement*> m_containers;
  IControlFactory* m_pFactory = nullptr;
};

class CUIChangeSkinParser : public CUIXmlParser {
 public:
  bool BeginDocument(const TiXmlDocument& doc) override;
  void EnterElement(const TiXmlElement* element, const TiXmlAttribute* first) override;
  void ExitElement(const TiXmlElement* element) override;
};

// A TinyXML visitor that makes one parser per walk of a document (CreateParser) and
// hands it the document and element visits.
class CUIXmlVisitor : public TiXmlVisitor {
 public:
  ~CUIXmlVisitor() override;
  bool VisitEnter(const TiXmlDocument& doc) override;
  bool VisitExit(const TiXmlDocument& doc) override;
  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) override;
  bool VisitExit(const TiXmlElement& element) override;
  virtual CUIXmlParser* CreateParser() = 0;
  // Walks the document; false when the parser refused it or it has a parse error.
  bool Walk(const TiXmlDocument& doc);

 private:
  CUIXmlParser* m_pParser = nullptr;
  bool m_bResult = false;
};

class CDialogXmlVisitor : public CUIXmlVisitor {
 public:
  explicit CDialogXmlVisitor(IControlFactory* factory) : m_pFactory(factory) {}
  CUIXmlParser* CreateParser() override;

 private:
  IControlFactory* m_pFactory;
};

class CChangeSkinVisitor : public CUIXmlVisitor {
 public:
  explicit CChangeSkinVisitor(IControlFactory* factory) : m_pFactory(factory) {}
  CUIXmlParser* CreateParser() override;

 private:
  IControlFactory* m_pFactory;
};

namespace skin {
// Whether two elements are the same (line, column, node type and tag).
bool SameElement(const TiXmlElement* a, const TiXmlElement* b);
// Whether E lies inside the container element T (see the grammar above).
bool IsDescendantOf(const TiXmlElement* top, const TiXmlElement* element, IControlFactory* factory);
// Parses skin XML bytes as UTF-8. Documents nested deeper than kMaxSkinXmlDepth are
// refused before parsing; failures are reported and give false.
constexpr int kMaxSkinXmlDepth = 200;
bool ParseSkinXml(const char* bytes, size_t size, TiXmlDocument& doc, const std::wstring& name);
// Value forms of property attributes.
RECT ParseRectValue(const char* value);
COLORREF ParseRgbValue(const char* value);
UINT ParseModeLetters(const char* value);
UINT ParseDrawModeWords(const char* value);
}  // namespace skin
