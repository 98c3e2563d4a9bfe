// CDlgLock: the lock screen. While the client is locked it asks for the signed-in
// account's password; the password is checked at the service's passport (through the
// login manager, on a thread of its own) and a right one unlocks the client.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "skydesk/app.h"

namespace desk {

class CDlgLockWindow;

class CDlgLock : public ILockScreen {
 public:
  // The check's answers: a wrong password, the account's, or no answer from the service.
  enum PasswordVerdict : int { kPasswordWrong = 0, kPasswordRight = 1, kPasswordUnchecked = 2 };
  // check answers a PasswordVerdict (true and false read as right and wrong); it may block:
  // it runs on a thread of its own.
  using PasswordCheck = std::function<int(const std::wstring& password)>;
  CDlgLock(CTaveloApp* app, PasswordCheck check);
  ~CDlgLock() override;
  CDlgLock(const CDlgLock&) = delete;
  CDlgLock& operator=(const CDlgLock&) = delete;

  // The signed-in account's name the prompt shows, read at each lock.
  void SetAccountSource(std::function<std::wstring()> source) { accountSource_ = std::move(source); }
  bool ShowLock(bool bringToFront) override;
  void HideLock() override;
  HWND LockWindow() override;

  // The window's unlock request; false while a check runs or for an empty password.
  bool SubmitPassword(const std::wstring& password);
  // A check ended (user-interface thread); a password the service could not check is not
  // called wrong.
  void OnChecked(int verdict);
  bool Checking() const { return checking_.load() != 0; }
  std::wstring ErrorText() const;

 private:
  void JoinThread();

  CTaveloApp* app_;
  PasswordCheck check_;
  std::function<std::wstring()> accountSource_;
  std::unique_ptr<CDlgLockWindow> window_;
  std::thread thread_;
  std::atomic<int> checking_{0};
};

}  // namespace desk
