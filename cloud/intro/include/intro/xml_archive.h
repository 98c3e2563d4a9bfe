// Typed reading of an XML file by slash paths: CXMLArchive opens a document and selects
// element lists by path, CXMLArchiveItemList and CXMLArchiveItem read attributes as text
// or integers with defaults. All three are small values holding counted references into
// one document; an operation that cannot deliver gives the empty list or item.
#pragma once
#include <memory>
#include <string>

#include "intro/simple_xml.h"

namespace intro {

class CXMLArchiveItem {
 public:
  CXMLArchiveItem() = default;
  CXMLArchiveItem(com::CComPtr<ISimpleXMLDOMDocument> document, com::CComPtr<ISimpleXMLDOMElement> element)
      : document_(std::move(document)), element_(std::move(element)) {}
  virtual ~CXMLArchiveItem() = default;

  bool IsValid() const { return document_ && element_; }
  bool GetAttribute(const std::wstring& name, VARIANT* out) const;
  // out := default; a present text attribute gives its value (blank or empty: 0). True.
  bool ReadInt(const std::wstring& name, int* out, int defaultValue) const;
  // A present text attribute gives its value and true; else the default and false. An
  // empty name answers false and leaves out alone.
  bool ReadString(const std::wstring& name, std::wstring* out, const std::wstring& defaultText) const;
  class CXMLArchiveItemList GetChildList(const std::wstring& name) const;

 private:
  com::CComPtr<ISimpleXMLDOMDocument> document_;
  com::CComPtr<ISimpleXMLDOMElement> element_;
};

class CXMLArchiveItemList {
 public:
  CXMLArchiveItemList() = default;
  CXMLArchiveItemList(com::CComPtr<ISimpleXMLDOMNodeList> list, long count) : count_(count), list_(std::move(list)) {}
  virtual ~CXMLArchiveItemList() = default;

  long GetCount() const { return count_; }
  bool IsValid() const { return list_ && count_ > 0; }
  CXMLArchiveItem GetItem(long index) const;
  CXMLArchiveItemList GetChildList(long index, const std::wstring& name) const;

 private:
  long count_ = 0;
  com::CComPtr<ISimpleXMLDOMNodeList> list_;
};

class CXMLArchive {
 public:
  // Mode 0 reads the existing file at path; any other mode starts a new document that
  // holds only a declaration.
  CXMLArchive(const std::wstring& path, int mode, const std::wstring& declaration);
  virtual ~CXMLArchive() = default;

  bool IsOpen() const { return static_cast<bool>(document_); }
  // "Root/Child/Grandchild...", slashes or backslashes; 1 to 2048 characters.
  CXMLArchiveItemList SelectNodes(const std::wstring& path) const;

 private:
  com::CComPtr<ISimpleXMLDOMDocument> document_;
  std::shared_ptr<const std::wstring> path_;
  std::shared_ptr<const std::wstring> declaration_;
  int mode_ = 0;
};

// Integer attribute text: leading blanks skipped; "0x" + hexadecimal digits when 3 to 10
// characters long, else the C library's decimal conversion.
int ParseIntValue(const wchar_t* text, int length, int defaultValue);

}  // namespace intro
