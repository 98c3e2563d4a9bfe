// The component categories manager of the platform: which categories a class implements,
// kept under HKCR\CLSID\{clsid}\Implemented Categories (and Required Categories).
#include "com/atlbase.h"
#include "win/error.h"
#include "win/registry.h"

namespace com::detail {
namespace {

// Turns each ICatRegister call on a class into registry work: the four class methods all go
// through Write, which gets the list name to use and whether to add or remove. No category data is
// cached in the object, so any two instances act on the same registry keys. CategoriesFactory
// below makes the instances, and GetCategoriesFactory hands out that factory.
class CategoriesManager final : public ICatRegister {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICatRegister)) {
      *out = static_cast<ICatRegister*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_ref); }
  ULONG Release() override { return detail::ReleaseRef(this, m_ref); }
  // Category descriptions are not kept: nothing here reads them.
  HRESULT RegisterCategories(ULONG, CATEGORYINFO*) override { return E_NOTIMPL; }
  HRESULT UnRegisterCategories(ULONG, CATID*) override { return E_NOTIMPL; }
  HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return Write(clsid, L"Implemented Categories", count, ids, true);
  }
  HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return Write(clsid, L"Implemented Categories", count, ids, false);
  }
  HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return Write(clsid, L"Required Categories", count, ids, true);
  }
  HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return Write(clsid, L"Required Categories", count, ids, false);
  }

 private:
  // A class registered per user keeps its categories there too, as in the merged view of
  // the classes on Windows.
  static HRESULT Write(REFCLSID clsid, const wchar_t* kind, ULONG count, CATID* ids, bool add) {
    // A null array is accepted when count is 0. Adding then writes nothing, while removing still
    // drops a list key that is already empty.
    if (count && !ids) return E_POINTER;
    HKEY root = HKEY_CLASSES_ROOT;
    std::wstring base = L"CLSID\\" + GuidText(clsid);
    HKEY probe = nullptr;
    // The class's own key decides the root, so it must exist before its categories are added and
    // still be there when they are removed; without a per-user key the work goes to
    // HKEY_CLASSES_ROOT.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + base).c_str(), 0, KEY_READ, &probe) ==
        ERROR_SUCCESS) {
      RegCloseKey(probe);
      root = HKEY_CURRENT_USER;
      base = L"Software\\Classes\\" + base;
    }
    base += L"\\";
    base += kind;
    for (ULONG i = 0; i < count; ++i) {
      std::wstring key = base + L"\\" + GuidText(ids[i]);
      if (add) {
        HKEY k = nullptr;
        // Creating a key that exists just opens it, so adding a category twice succeeds. An error
        // ends the loop, with the categories before it already written.
        LSTATUS s = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        if (s != ERROR_SUCCESS) return HRESULT_FROM_WIN32(s);
        RegCloseKey(k);
      } else {
        // The result is ignored: removing a category that was not registered still ends in S_OK.
        RegDeleteKeyW(root, key.c_str());
      }
    }
    if (!add) {
      // The list key goes with its last category.
      HKEY k = nullptr;
      if (RegOpenKeyExW(root, base.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        wchar_t name[64];
        DWORD len = 64;
        // Index 0 asks for the first remaining category. Only ERROR_NO_MORE_ITEMS counts as empty;
        // any other result leaves the list key alone.
        bool empty = RegEnumKeyExW(k, 0, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
        RegCloseKey(k);
        if (empty) RegDeleteKeyW(root, base.c_str());
      }
    }
    return S_OK;
  }

  // Starts at zero, so the creator must take a reference before it uses the object.
  std::atomic<LONG> m_ref{0};
};

class CategoriesFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      // No AddRef here, since this object's counts are constants.
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // one per process, never freed
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* manager = new CategoriesManager();
    // This temporary reference spans the query. On success the caller's reference is left; on
    // failure the Release below brings the count back to zero.
    manager->AddRef();
    HRESULT hr = manager->QueryInterface(iid, out);
    manager->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

HRESULT GetCategoriesFactory(REFIID iid, void** out) {
  // Built on the first call and shared by all later ones; its lifetime does not depend on
  // references.
  static CategoriesFactory factory;
  return factory.QueryInterface(iid, out);
}

}  // namespace com::detail
