// What the reader and the writer see of a node beyond its interfaces.
#pragma once
#include <string>
#include <vector>

#include "intro/simple_xml.h"

namespace intro::xml::detail {

class CSimpleXMLNodeData {
 public:
  virtual ~CSimpleXMLNodeData() = default;
  ISimpleXMLDOMDocument* owner = nullptr;  // no reference
  ISimpleXMLDOMNode* parent = nullptr;     // no reference
  std::wstring name;
  std::vector<com::CComPtr<ISimpleXMLDOMNode>> children;
  std::vector<com::CComPtr<ISimpleXMLDOMAttribute>> attributes;  // elements only
  bool isElement = false;
};

// The data behind any interface of a node of this model (null for anything else).
inline CSimpleXMLNodeData* DataOf(IUnknown* node) { return dynamic_cast<CSimpleXMLNodeData*>(node); }

}  // namespace intro::xml::detail
