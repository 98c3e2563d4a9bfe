// The account-API manager's HTTP side: its own binding of the HTTP library, loaded before
// it sends, and the three account-API contexts it keeps (captcha, activation mail and SMS
// code requests run one at a time each).
#pragma once
#include "commands/cmd_context.h"
#include "request/http_binding.h"

namespace skydesk {

class CNewLoginMgr : public IHttpTaskSource {
 public:
  enum ContextId { kCaptchaContext = 0, kMailContext = 1, kSmsContext = 2, kContextCount = 3 };

  CNewLoginMgr();
  ~CNewLoginMgr();

  // Loads the HTTP library from GetHttpLibraryPath (once); true when it is bound.
  bool LoadHttpLibrary();
  // A library object not owned by a module (tests).
  void AttachHttpLibrary(IHttpLibrary* library) { loader_.Attach(library); }
  // Unload releases the contexts' tasks first.
  void Unload();
  IHttpTask* CreateTask() override;

  CmdContext& Context(ContextId id) { return contexts_[id]; }
  // Loads the library when needed and starts the request on that context; false when no
  // library could be bound.
  bool Send(ContextId id, HWND window, UINT message, const CSignRequest& parameters, const CSignRequest& cookies);

 private:
  cloudreq::CVexaNetULLoader loader_;
  CmdContext contexts_[kContextCount];
};

// "VexaNetUL.so" beside the program when it is there, else in the folder above.
CString GetHttpLibraryPath();
// The library's task, null when it has no library object.
IHttpTask* CreateLibraryTask(const cloudreq::CVexaNetULLoader& loader);

}  // namespace skydesk
