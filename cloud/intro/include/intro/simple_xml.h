// skyintro's own XML object model: a tree of reference-counted objects behind COM-style
// interfaces (slot order as listed), made by plain factory functions and registered
// nowhere. A document holds top-level nodes; an element holds child nodes and attributes;
// an attribute holds one VARIANT; name lookups give node lists. Text between tags is never
// stored. The text format of Load, LoadXML and Save is in simple_xml_text.cpp.
//
// Ownership: a node holds counted references to its children, an element to its
// attributes, a list to its items; parent and owner-document links are plain back
// pointers, so a tree lives as long as someone holds its document (or its top node).
// AppendChild does not detach a child from an earlier parent.
#pragma once
#include <string>
#include <vector>

#include "com/atlbase.h"
#include "com/oleauto.h"

struct ISimpleXMLDOMDocument;
struct ISimpleXMLDOMNodeList;

struct ISimpleXMLDOMNode : IUnknown {
  virtual HRESULT AppendChild(ISimpleXMLDOMNode* newChild, ISimpleXMLDOMNode** outNewChild) = 0;
  virtual HRESULT GetFirstChild(ISimpleXMLDOMNode** out) = 0;
  virtual HRESULT GetParentNode(ISimpleXMLDOMNode** out) = 0;
  virtual HRESULT GetOwnerDocument(ISimpleXMLDOMDocument** out) = 0;
  // The node's own name buffer: no copy, valid while the node lives and keeps its name.
  virtual const wchar_t* GetNodeName() = 0;
  virtual HRESULT SetParentNode(ISimpleXMLDOMNode* parent) = 0;
};

struct ISimpleXMLChildNodeExtend : IUnknown {
  virtual HRESULT GetChildCount(long* out) = 0;
  virtual HRESULT GetChild(long index, ISimpleXMLDOMNode** out) = 0;
  // Ancestors reached by GetParentNode, minus one, never below 0 (a top-level node: 0).
  virtual int GetDepth() = 0;
};

struct ISimpleXMLDOMAttribute;

struct ISimpleXMLDOMElement : ISimpleXMLDOMNode {
  // Direct children whose names equal name in their first 100 characters.
  virtual HRESULT GetElementsByTagName(BSTR name, ISimpleXMLDOMNodeList** out) = 0;
  virtual HRESULT GetAttribute(BSTR name, VARIANT* out) = 0;
  // An attribute of the same name is replaced in its place; otherwise appended.
  virtual HRESULT SetAttributeNode(ISimpleXMLDOMAttribute* attribute, ISimpleXMLDOMAttribute** out) = 0;
};

struct ISimpleXMLDOMAttribute : ISimpleXMLDOMNode {
  virtual HRESULT SetValue(VARIANT value) = 0;
  virtual HRESULT GetValue(VARIANT* out) = 0;
};

struct ISimpleXMLDOMProcessingInstruction : ISimpleXMLDOMNode {};

struct ISimpleXMLDOMDocument : ISimpleXMLDOMElement {
  virtual HRESULT Load(VARIANT source, VARIANT_BOOL* ok) = 0;
  virtual HRESULT LoadXML(BSTR text, VARIANT_BOOL* ok) = 0;
  virtual HRESULT Save(VARIANT destination) = 0;
  virtual HRESULT CreateElement(BSTR name, ISimpleXMLDOMElement** out) = 0;
  virtual HRESULT CreateAttribute(BSTR name, ISimpleXMLDOMAttribute** out) = 0;
  virtual HRESULT Unsupported(VARIANT a, BSTR b) = 0;
  virtual HRESULT CreateProcessingInstruction(BSTR target, BSTR data, ISimpleXMLDOMProcessingInstruction** out) = 0;
  virtual HRESULT IgnoredOptionA(VARIANT_BOOL value) = 0;
  virtual HRESULT IgnoredOptionB(VARIANT_BOOL value) = 0;
};

struct ISimpleXMLDOMNodeList : IUnknown {
  virtual HRESULT GetItem(long index, ISimpleXMLDOMNode** out) = 0;
  virtual HRESULT GetLength(long* out) = 0;
};

// Interface identifiers. Five are the platform's identifiers of its own XML DOM
// interfaces; here they select this model's interfaces.
inline constexpr IID IID_ISimpleXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_ISimpleXMLChildNodeExtend = {0x0EFD9AC6, 0xCE63, 0x4721, {0xBD, 0xF4, 0xFD, 0xD2, 0xDF, 0xF9, 0x22, 0x31}};
inline constexpr IID IID_ISimpleXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_ISimpleXMLDOMAttribute = {0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_ISimpleXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_ISimpleXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// The platform's processing-instruction identifier: a processing instruction here does
// not answer it.
inline constexpr IID IID_IXMLDOMProcessingInstruction = {0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Factories: each makes one object and hands its first reference to the caller.
ISimpleXMLDOMDocument* NewSimpleXMLDocument();
ISimpleXMLDOMElement* NewSimpleXMLElement(const wchar_t* name);
ISimpleXMLDOMAttribute* NewSimpleXMLAttribute(const wchar_t* name);
ISimpleXMLDOMProcessingInstruction* NewSimpleXMLProcessingInstruction();
ISimpleXMLDOMNodeList* NewSimpleXMLNodeList();

namespace intro::xml {

// Deepest element nesting a parse accepts; deeper text fails the parse (the document is
// left empty), so no later walk of the tree can run out of stack.
constexpr int kMaxDepth = 256;
// Largest file that Load reads (the tour's slide list is a few kilobytes).
constexpr long long kMaxFileBytes = 16ll * 1024 * 1024;

// The text reader and writer behind the document operations.
bool LoadFile(ISimpleXMLDOMDocument* document, const std::wstring& path);
// data: UTF-16LE bytes; an odd last byte is not read.
bool ParseBuffer(ISimpleXMLDOMDocument* document, const void* data, size_t sizeBytes);
bool SaveFile(ISimpleXMLDOMDocument* document, const std::wstring& path);
// The document's text as Save writes it (without the byte-order mark).
std::wstring WriteDocument(ISimpleXMLDOMDocument* document);

// What the parser keeps of a run of UTF-16 units: the text of every tag, without its
// angle brackets, cut at its first NUL.
std::vector<std::wstring> Tokenize(const char16_t* units, size_t count);

// Attribute values: read form to value and value to written form.
std::wstring UnescapeValue(std::wstring value);
std::wstring FormatValue(const VARIANT& value);

}  // namespace intro::xml
