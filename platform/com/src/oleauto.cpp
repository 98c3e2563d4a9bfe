// BSTR and VARIANT.
#include "com/oleauto.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

namespace {

// Layout: [32-bit byte count][characters][terminator]; a BSTR points at the characters.
constexpr size_t kPrefix = sizeof(std::uint32_t) > alignof(OLECHAR) ? sizeof(std::uint32_t) : alignof(OLECHAR);

BSTR AllocBytes(const void* bytes, size_t byteCount) {
  if (byteCount > std::numeric_limits<std::uint32_t>::max() - sizeof(OLECHAR) * 2) return nullptr;
  size_t total = kPrefix + byteCount + sizeof(OLECHAR) + sizeof(OLECHAR);  // room for a whole terminator
  auto* block = static_cast<char*>(std::malloc(total));
  if (!block) return nullptr;
  std::uint32_t count = static_cast<std::uint32_t>(byteCount);
  std::memcpy(block + kPrefix - sizeof(count), &count, sizeof(count));
  char* data = block + kPrefix;
  if (bytes) std::memcpy(data, bytes, byteCount);
  else std::memset(data, 0, byteCount);
  std::memset(data + byteCount, 0, sizeof(OLECHAR) * 2);
  return reinterpret_cast<BSTR>(data);
}

char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kPrefix; }

std::uint32_t ByteCount(BSTR text) {
  std::uint32_t count = 0;
  std::memcpy(&count, reinterpret_cast<char*>(text) - sizeof(count), sizeof(count));
  return count;
}

bool KnownType(VARTYPE vt) {
  if (vt & VT_BYREF) return true;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR: case VT_DISPATCH:
    case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8:
    case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// Integer value of a variant of an integer or boolean type.
bool IntegerOf(const VARIANT& v, long long& out, bool& isUnsigned64, unsigned long long& u) {
  isUnsigned64 = false;
  switch (v.vt) {
    case VT_I1: out = v.cVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_UI2: out = v.uiVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_INT: out = v.intVal; return true;
    case VT_UI4: out = v.ulVal; return true;
    case VT_UINT: out = v.uintVal; return true;
    case VT_I8: out = v.llVal; return true;
    case VT_UI8:
      u = v.ullVal;
      isUnsigned64 = true;
      out = static_cast<long long>(u);
      return true;
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    default: return false;
  }
}

template <class T>
bool Fits(long long value) {
  return value >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         value <= static_cast<long long>(std::numeric_limits<T>::max());
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  size_t n = std::wcslen(text);
  if (n > UINT_MAX) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(n));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (static_cast<size_t>(length) > (std::numeric_limits<std::uint32_t>::max() - 16) / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocBytes(bytes, length); }

INT SysReAllocString(BSTR* target, LPCOLESTR text) {
  if (!target) return FALSE;
  BSTR fresh = SysAllocString(text);
  if (text && !fresh) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

UINT SysStringLen(BSTR text) { return text ? ByteCount(text) / sizeof(OLECHAR) : 0; }
UINT SysStringByteLen(BSTR text) { return text ? ByteCount(text) : 0; }

void VariantInit(VARIANTARG* value) {
  if (!value) return;
  std::memset(value, 0, sizeof(*value));
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
  if (!value) return E_INVALIDARG;
  if (!KnownType(value->vt)) return DISP_E_BADVARTYPE;
  if (!(value->vt & VT_BYREF)) {
    switch (value->vt) {
      case VT_BSTR: SysFreeString(value->bstrVal); break;
      case VT_UNKNOWN:
        if (value->punkVal) value->punkVal->Release();
        break;
      case VT_DISPATCH:
        if (value->pdispVal) value->pdispVal->Release();
        break;
      default: break;
    }
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
  if (!target || !source) return E_INVALIDARG;
  if (!KnownType(source->vt)) return DISP_E_BADVARTYPE;
  if (target == source) return S_OK;
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if (source->vt == VT_UNKNOWN && source->punkVal) {
    source->punkVal->AddRef();
  } else if (source->vt == VT_DISPATCH && source->pdispVal) {
    source->pdispVal->AddRef();
  }
  HRESULT hr = VariantClear(target);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *target = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT, VARTYPE type) {
  if (!target || !source) return E_INVALIDARG;
  if (source->vt == type) return VariantCopy(target, source);
  VARIANT result;
  VariantInit(&result);
  long long value = 0;
  unsigned long long u = 0;
  bool isU64 = false;
  if (source->vt == VT_BSTR) {
    std::wstring text = source->bstrVal ? std::wstring(source->bstrVal, SysStringLen(source->bstrVal)) : L"";
    if (type == VT_BOOL) {
      if (text == L"True" || text == L"true" || text == L"#TRUE#") value = -1;
      else if (text == L"False" || text == L"false" || text == L"#FALSE#") value = 0;
      else {
        wchar_t* end = nullptr;
        errno = 0;
        long long n = std::wcstoll(text.c_str(), &end, 10);
        if (text.empty() || *end || errno) return DISP_E_TYPEMISMATCH;
        value = n ? -1 : 0;
      }
    } else {
      size_t start = text.find_first_not_of(L' ');
      if (start == std::wstring::npos) return DISP_E_TYPEMISMATCH;
      wchar_t* end = nullptr;
      errno = 0;
      if (type == VT_UI8) {
        if (text[start] == L'-') return DISP_E_OVERFLOW;
        u = std::wcstoull(text.c_str() + start, &end, 10);
        isU64 = true;
        value = static_cast<long long>(u);
      } else {
        value = std::wcstoll(text.c_str() + start, &end, 10);
      }
      if (end == text.c_str() + start) return DISP_E_TYPEMISMATCH;
      while (*end == L' ') ++end;
      if (*end) return DISP_E_TYPEMISMATCH;
      if (errno == ERANGE) return DISP_E_OVERFLOW;
    }
  } else if (!IntegerOf(*source, value, isU64, u)) {
    return DISP_E_TYPEMISMATCH;
  }
  // A 64-bit unsigned value above the signed range fits only VT_UI8 and text.
  bool huge = isU64 && u > static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  result.vt = type;
  switch (type) {
    case VT_BSTR: {
      std::wstring text = huge || (isU64 && source->vt == VT_UI8) ? std::to_wstring(u) : std::to_wstring(value);
      if (source->vt == VT_BOOL) text = source->boolVal ? L"True" : L"False";
      result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      if (!result.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    case VT_BOOL: result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I1: if (huge || !Fits<signed char>(value)) return DISP_E_OVERFLOW; result.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: if (huge || !Fits<BYTE>(value)) return DISP_E_OVERFLOW; result.bVal = static_cast<BYTE>(value); break;
    case VT_I2: if (huge || !Fits<SHORT>(value)) return DISP_E_OVERFLOW; result.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: if (huge || !Fits<USHORT>(value)) return DISP_E_OVERFLOW; result.uiVal = static_cast<USHORT>(value); break;
    case VT_I4: case VT_INT: if (huge || !Fits<LONG>(value)) return DISP_E_OVERFLOW; result.lVal = static_cast<LONG>(value); break;
    case VT_UI4: case VT_UINT: if (huge || !Fits<ULONG>(value)) return DISP_E_OVERFLOW; result.ulVal = static_cast<ULONG>(value); break;
    case VT_I8: if (huge) return DISP_E_OVERFLOW; result.llVal = value; break;
    case VT_UI8:
      if (!isU64 && value < 0) return DISP_E_OVERFLOW;
      result.ullVal = isU64 ? u : static_cast<unsigned long long>(value);
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  HRESULT hr = VariantClear(target);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *target = result;
  return S_OK;
}
