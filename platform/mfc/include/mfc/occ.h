// The control container: the process's manager makes, for each window that hosts
// controls, a container, and for each control a site that creates the control object by
// its class id. A program enables it once (AfxEnableControlContainer) with its own manager
// when its sites create some controls in a way of their own.
#pragma once
#include "com/objbase.h"
#include "mfc/wnd.h"

inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class COleControlContainer {
 public:
  explicit COleControlContainer(CWnd* wnd) : m_pWnd(wnd) {}
  virtual ~COleControlContainer() = default;
  CWnd* m_pWnd;
};

class COleControlSite {
 public:
  explicit COleControlSite(COleControlContainer* container) : m_pCtrlCont(container) {}
  // Releases the control object.
  virtual ~COleControlSite();
  COleControlSite(const COleControlSite&) = delete;
  COleControlSite& operator=(const COleControlSite&) = delete;

  // Makes the control of the class: an object a derived site already set in m_pObject is
  // kept, else a new in-process instance is asked of COM for IOleObject. `persist`,
  // `storage` and `license` name saved state, which no control here has.
  virtual HRESULT CreateOrLoad(REFCLSID clsid, void* persist, BOOL storage, const wchar_t* license);

  COleControlContainer* m_pCtrlCont;
  CLSID m_clsid = GUID_NULL;
  IUnknown* m_pObject = nullptr;  // the control's IOleObject
};

class COccManager {
 public:
  virtual ~COccManager() = default;
  virtual COleControlContainer* CreateContainer(CWnd* wnd) { return new COleControlContainer(wnd); }
  virtual COleControlSite* CreateSite(COleControlContainer* container) { return new COleControlSite(container); }
};

// The process's manager from now on: `manager` (kept by the caller for the process's
// life), or the framework's own when null.
void AfxEnableControlContainer(COccManager* manager = nullptr);
// Null until the container was enabled.
COccManager* AfxGetOccManager();
// Tests only: puts back the manager a test found in place (null: the container not enabled),
// so that a test that enables it leaves the process as it was.
void AfxRestoreOccManagerForTest(COccManager* found);
