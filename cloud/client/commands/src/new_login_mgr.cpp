// The account-API manager's binding of the HTTP library and its three contexts.
#include "commands/new_login_mgr.h"

#include "foundation/path_util.h"

namespace skydesk {

CString GetHttpLibraryPath() { return FindBesideOrAbove(L"VexaNetUL.so"); }

IHttpTask* CreateLibraryTask(const cloudreq::CVexaNetULLoader& loader) {
  IHttpLibrary* library = loader.Library();
  return library ? library->CreateTask() : nullptr;
}

CNewLoginMgr::CNewLoginMgr() {
  for (CmdContext& context : contexts_) context.SetTaskSource(this);
}

CNewLoginMgr::~CNewLoginMgr() { Unload(); }

bool CNewLoginMgr::LoadHttpLibrary() {
  if (loader_.Library()) return true;
  return loader_.Load(GetHttpLibraryPath().GetString());
}

void CNewLoginMgr::Unload() {
  // The contexts' tasks go before the library that made them.
  for (CmdContext& context : contexts_) context.Reset();
  loader_.Unload();
}

IHttpTask* CNewLoginMgr::CreateTask() { return CreateLibraryTask(loader_); }

bool CNewLoginMgr::Send(ContextId id, HWND window, UINT message, const CSignRequest& parameters,
                        const CSignRequest& cookies) {
  if (!LoadHttpLibrary()) return false;
  contexts_[id].Request(window, message, parameters, cookies);
  return contexts_[id].Task() != nullptr;
}

}  // namespace skydesk
