/*
 * Creates the COM object behind a control site, releases it when the site goes, and keeps the
 * process-wide pointer to the control container manager.
 */
#include "mfc/occ.h"

namespace {
COccManager g_defaultManager;
COccManager* g_manager = nullptr;
}  // namespace

COleControlSite::~COleControlSite() {
  if (m_pObject != nullptr) m_pObject->Release();
}

HRESULT COleControlSite::CreateOrLoad(REFCLSID clsid, void* /*persist*/, BOOL /*storage*/, const wchar_t* /*license*/) {
  m_clsid = clsid;
  // A derived site may set m_pObject before calling this; that object is kept and COM is not
  // asked.
  if (m_pObject != nullptr) return S_OK;
  void* object = nullptr;
  const HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IOleObject, &object);
  if (FAILED(hr)) return hr;
  m_pObject = static_cast<IUnknown*>(object);
  return S_OK;
}

void AfxEnableControlContainer(COccManager* manager) { g_manager = manager != nullptr ? manager : &g_defaultManager; }

COccManager* AfxGetOccManager() { return g_manager; }

void AfxRestoreOccManagerForTest(COccManager* found) { g_manager = found; }
