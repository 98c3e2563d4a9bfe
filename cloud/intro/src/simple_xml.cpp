// The XML object model: reference-counted nodes, elements, attributes, processing
// instructions, documents and node lists.
#include <cwchar>
#include <new>
#include <vector>

#include "intro/simple_xml.h"
#include "win/text.h"
#include "xml_node.h"
#include "win/sync.h"

namespace {

using com::CComPtr;

// The reference count every object shares among its interfaces.
class CSimpleObject {
 public:
  virtual ~CSimpleObject() = default;

 protected:
  ULONG InternalAddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG InternalRelease() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) DeleteThis();
    return static_cast<ULONG>(left);
  }
  virtual void DeleteThis() { delete this; }

 private:
  volatile LONG refs_ = 1;
};

using intro::xml::detail::CSimpleXMLNodeData;

bool Matches(REFIID iid, std::initializer_list<const IID*> ids) {
  for (const IID* id : ids)
    if (IsEqualIID(iid, *id)) return true;
  return false;
}

// Node operations for the interface I (which derives from ISimpleXMLDOMNode).
template <class I>
class NodeImpl : public CSimpleObject, public I, public ISimpleXMLChildNodeExtend, public CSimpleXMLNodeData {
 public:
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (void* p = Find(iid)) {
      *out = p;
      InternalAddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  HRESULT AppendChild(ISimpleXMLDOMNode* child, ISimpleXMLDOMNode** outNew) override {
    if (outNew) *outNew = nullptr;
    if (child == nullptr) return E_INVALIDARG;
    child->SetParentNode(static_cast<I*>(this));
    children.emplace_back(child);
    return S_OK;
  }
  HRESULT GetFirstChild(ISimpleXMLDOMNode** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (children.empty() || !children.front()) return E_FAIL;
    *out = children.front();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT GetParentNode(ISimpleXMLDOMNode** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (parent == nullptr) return E_FAIL;
    *out = parent;
    parent->AddRef();
    return S_OK;
  }
  HRESULT GetOwnerDocument(ISimpleXMLDOMDocument** out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (owner == nullptr) return E_FAIL;
    *out = owner;
    owner->AddRef();
    return S_OK;
  }
  const wchar_t* GetNodeName() override { return name.c_str(); }
  HRESULT SetParentNode(ISimpleXMLDOMNode* p) override {
    parent = p;
    return S_OK;
  }

  HRESULT GetChildCount(long* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = static_cast<long>(children.size());
    return S_OK;
  }
  HRESULT GetChild(long index, ISimpleXMLDOMNode** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (index < 0 || index >= static_cast<long>(children.size())) return E_INVALIDARG;
    if (!children[index]) return E_FAIL;
    *out = children[index];
    (*out)->AddRef();
    return S_OK;
  }
  int GetDepth() override {
    int ancestors = 0;
    CComPtr<ISimpleXMLDOMNode> at;
    ISimpleXMLDOMNode* next = nullptr;
    if (SUCCEEDED(GetParentNode(&next))) {
      at.Attach(next);
      ++ancestors;
      for (;;) {
        ISimpleXMLDOMNode* up = nullptr;
        if (FAILED(at->GetParentNode(&up))) break;
        at.Attach(up);
        ++ancestors;
      }
    }
    return ancestors > 0 ? ancestors - 1 : 0;
  }

 protected:
  // The class's identifier table, most derived first.
  virtual void* Find(REFIID iid) {
    if (Matches(iid, {&IID_ISimpleXMLDOMNode})) return static_cast<ISimpleXMLDOMNode*>(static_cast<I*>(this));
    if (Matches(iid, {&IID_ISimpleXMLChildNodeExtend})) return static_cast<ISimpleXMLChildNodeExtend*>(this);
    if (Matches(iid, {&IID_IUnknown})) return static_cast<IUnknown*>(static_cast<I*>(this));
    return nullptr;
  }
};

template <class I>
class ElementImpl : public NodeImpl<I> {
 public:
  ElementImpl() { this->isElement = true; }

  HRESULT GetElementsByTagName(BSTR tag, ISimpleXMLDOMNodeList** out) override;
  HRESULT GetAttribute(BSTR attributeName, VARIANT* out) override {
    if (out == nullptr) return E_INVALIDARG;
    VariantClear(out);
    if (attributeName == nullptr) return E_INVALIDARG;
    for (auto& a : this->attributes)
      if (a && std::wcscmp(a->GetNodeName(), attributeName) == 0) return a->GetValue(out);
    return E_FAIL;
  }
  HRESULT SetAttributeNode(ISimpleXMLDOMAttribute* attribute, ISimpleXMLDOMAttribute** out) override {
    if (out) *out = nullptr;
    if (attribute == nullptr) return E_INVALIDARG;
    for (auto& a : this->attributes)
      if (a && std::wcscmp(a->GetNodeName(), attribute->GetNodeName()) == 0) {
        attribute->AddRef();
        a.Attach(attribute);  // replaced in its place
        return S_OK;
      }
    this->attributes.emplace_back(attribute);
    return S_OK;
  }

 protected:
  void* Find(REFIID iid) override {
    if (Matches(iid, {&IID_ISimpleXMLDOMElement}))
      return static_cast<ISimpleXMLDOMElement*>(static_cast<I*>(this));
    return NodeImpl<I>::Find(iid);
  }
};

class CSimpleXMLElement final : public ElementImpl<ISimpleXMLDOMElement> {};

class CSimpleXMLDOMAttribute final : public NodeImpl<ISimpleXMLDOMAttribute> {
 public:
  CSimpleXMLDOMAttribute() { VariantInit(&value_); }
  ~CSimpleXMLDOMAttribute() override { VariantClear(&value_); }
  HRESULT SetValue(VARIANT value) override {
    VariantClear(&value_);
    return VariantCopy(&value_, &value);
  }
  HRESULT GetValue(VARIANT* out) override {
    if (out == nullptr) return E_INVALIDARG;
    return VariantCopy(out, &value_);
  }

 protected:
  void* Find(REFIID iid) override {
    if (Matches(iid, {&IID_ISimpleXMLDOMAttribute})) return static_cast<ISimpleXMLDOMAttribute*>(this);
    return NodeImpl::Find(iid);
  }

 private:
  VARIANT value_;
};

class CSimpleXMLDOMProcessingInstruction final : public NodeImpl<ISimpleXMLDOMProcessingInstruction> {
 public:
  CSimpleXMLDOMProcessingInstruction() { name = L"?xml"; }
};

class CSimpleXMLDocument final : public ElementImpl<ISimpleXMLDOMDocument> {
 public:
  ~CSimpleXMLDocument() override { children.clear(); }

  HRESULT Load(VARIANT source, VARIANT_BOOL* ok) override {
    if (ok) *ok = VARIANT_FALSE;
    if (source.vt != VT_BSTR) return E_FAIL;
    const std::wstring path = source.bstrVal ? source.bstrVal : L"";
    if (!intro::xml::LoadFile(this, path)) return E_FAIL;
    if (ok) *ok = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT LoadXML(BSTR text, VARIANT_BOOL* ok) override {
    const std::wstring body = text ? std::wstring(text) : std::wstring();  // up to the first NUL
    const std::string bytes = win::WideToUtf16Le(body);
    const bool parsed = intro::xml::ParseBuffer(this, bytes.data(), bytes.size());
    if (ok) *ok = parsed ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Save(VARIANT destination) override {
    if (destination.vt != VT_BSTR) return E_INVALIDARG;
    return intro::xml::SaveFile(this, destination.bstrVal ? destination.bstrVal : L"") ? S_OK : E_FAIL;
  }
  HRESULT CreateElement(BSTR elementName, ISimpleXMLDOMElement** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (elementName == nullptr) return E_INVALIDARG;
    *out = NewSimpleXMLElement(elementName);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT CreateAttribute(BSTR attributeName, ISimpleXMLDOMAttribute** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (attributeName == nullptr) return E_INVALIDARG;
    *out = NewSimpleXMLAttribute(attributeName);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Unsupported(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT CreateProcessingInstruction(BSTR, BSTR, ISimpleXMLDOMProcessingInstruction** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = NewSimpleXMLProcessingInstruction();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT IgnoredOptionA(VARIANT_BOOL) override { return S_OK; }
  HRESULT IgnoredOptionB(VARIANT_BOOL) override { return S_OK; }

 protected:
  void* Find(REFIID iid) override {
    if (Matches(iid, {&IID_ISimpleXMLDOMDocument})) return static_cast<ISimpleXMLDOMDocument*>(this);
    return ElementImpl::Find(iid);
  }
};

class CSimpleXMLDOMNodeList final : public CSimpleObject, public ISimpleXMLDOMNodeList {
 public:
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (!Matches(iid, {&IID_ISimpleXMLDOMNodeList, &IID_IUnknown})) return E_NOINTERFACE;
    *out = static_cast<ISimpleXMLDOMNodeList*>(this);
    InternalAddRef();
    return S_OK;
  }
  HRESULT GetItem(long index, ISimpleXMLDOMNode** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (index < 0 || index >= static_cast<long>(items.size())) return E_INVALIDARG;
    if (!items[index]) return E_FAIL;
    *out = items[index];
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT GetLength(long* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = static_cast<long>(items.size());
    return S_OK;
  }

  std::vector<CComPtr<ISimpleXMLDOMNode>> items;
};

template <class I>
HRESULT ElementImpl<I>::GetElementsByTagName(BSTR tag, ISimpleXMLDOMNodeList** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (tag == nullptr) return E_INVALIDARG;
  auto* list = new (std::nothrow) CSimpleXMLDOMNodeList;
  if (list == nullptr) return E_OUTOFMEMORY;
  for (auto& child : this->children)
    if (child && std::wcsncmp(child->GetNodeName(), tag, 100) == 0) list->items.push_back(child);
  *out = list;
  return S_OK;
}

}  // namespace

ISimpleXMLDOMDocument* NewSimpleXMLDocument() { return new (std::nothrow) CSimpleXMLDocument; }

ISimpleXMLDOMElement* NewSimpleXMLElement(const wchar_t* name) {
  auto* e = new (std::nothrow) CSimpleXMLElement;
  if (e && name) e->name = name;
  return e;
}

ISimpleXMLDOMAttribute* NewSimpleXMLAttribute(const wchar_t* name) {
  auto* a = new (std::nothrow) CSimpleXMLDOMAttribute;
  if (a && name) a->name = name;
  return a;
}

ISimpleXMLDOMProcessingInstruction* NewSimpleXMLProcessingInstruction() {
  return new (std::nothrow) CSimpleXMLDOMProcessingInstruction;
}

ISimpleXMLDOMNodeList* NewSimpleXMLNodeList() { return new (std::nothrow) CSimpleXMLDOMNodeList; }

