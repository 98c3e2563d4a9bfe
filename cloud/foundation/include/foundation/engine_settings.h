// What the configuration store and the transfers use of the cloud engine binding and the
// login manager: the engine's per-user settings (through the cloud API interface object,
// when the application has installed one) and the protected form of a remembered password.
#pragma once
#include "mfc/cstring.h"

// The cloud API interface's per-user settings, installed by the application.
class IEngineUserSettings {
 public:
  virtual ~IEngineUserSettings() = default;
  virtual int GetUserInt(const wchar_t* key, int defaultValue) = 0;
  virtual int SetUserInt(const wchar_t* key, int value) = 0;
};

class ZErozeimpl {
 public:
  // Null removes the interface object.
  static void SetInterface(IEngineUserSettings* settings);
  // The setting, or the default while there is no interface object.
  static int GetUserInt(const wchar_t* key, int defaultValue);
  // The interface's result, or 0 (nothing stored) while there is none.
  static int SetUserInt(const wchar_t* key, int value);
};

// The password's UTF-16LE bytes sealed for this user (CryptProtectData with a fixed
// description), as lower-case hexadecimal text. Non-zero on success.
int ProtectPassword(const CString& password, CString& out);
// Turns such a text back into the password; 0 and an empty password otherwise.
int UnprotectPassword(const CString& text, CString& password);
