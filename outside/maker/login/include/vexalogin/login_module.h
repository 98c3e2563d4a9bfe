// The maker's login library stand-in ("VexaLogin.so" beside the programs, loaded after
// the module signature check): one process-wide login module, reached through
// LoginGetModuleW, that signs an account in at the service's passport and hands back the
// credential text "Q=..;T=..;" the engine signs its requests with, and the account's own
// picture as a file.
#pragma once
#include <cstdint>

namespace vexalogin {

// Login states of the module.
enum LoginState : int32_t {
  kStateIdle = 0,
  kStateLoggingIn = 1,
  kStateFailed = 2,
  kStateSignedIn = 3,
};

// Results of Login and CheckPassword besides the service's own error numbers.
enum LoginResult : int32_t {
  kLoginOk = 0,
  kLoginBadArgument = -1,  // empty account or password, no server set
  kLoginNetwork = -2,      // the passport could not be reached
  kLoginBadReply = -3,     // the passport answered something that is not a reply
};

class ILoginModule {
 public:
  // "host:port" of the passport (the engine's login host); tls 1 for https.
  virtual int32_t SetServer(const wchar_t* hostPort, int32_t tls) = 0;
  // The file of the certificate authorities (PEM) that https to the passport and to the
  // picture's address trusts; empty or null for the system's store. Checks stay on either way.
  virtual int32_t SetCaFile(const wchar_t* path) = 0;
  // Signs the account in. 0: credential holds "Q=..;T=..;" (at most chars characters with
  // the terminator); else a LoginResult or the service's error number, with its text in
  // errorText when the service gave one.
  virtual int32_t Login(const wchar_t* account, const wchar_t* password, wchar_t* credential, uint32_t chars,
                        wchar_t* errorText, uint32_t errorChars) = 0;
  // Whether the password is the signed-in account's (the lock screen's check); 0 when it
  // is, else as Login. Changes neither the state nor the stored credential.
  virtual int32_t CheckPassword(const wchar_t* account, const wchar_t* password) = 0;
  virtual int32_t GetState() = 0;
  virtual void Logout() = 0;
  // The file of the signed-in account's picture, fetched at the sign-in from the address the
  // passport named, into "VexaLogin/pictures" of the user's data folder ($SUITE_DATA_HOME, else
  // $XDG_DATA_HOME, else ~/.local/share). 0 with the path copied (at most chars characters with
  // the terminator); with an empty text, kLoginBadArgument when the passport named no picture
  // (or nobody is signed in) and kLoginNetwork when it named one that could not be fetched.
  virtual int32_t GetAvatarPath(wchar_t* path, uint32_t chars) = 0;

 protected:
  ~ILoginModule() = default;
};

}  // namespace vexalogin

// The exported entry point: the module of the process (never freed). product names the
// caller ("skydesk").
extern "C" vexalogin::ILoginModule* LoginGetModuleW(const wchar_t* product);
