// The windows of the application that carry a pointer to their owner object: made with
// the class registered on first use, and unhooked from the owner before they go.
#pragma once
#include "win/user.h"

namespace desk {

// A window of the calling thread whose GWLP_USERDATA is owner; parent HWND_MESSAGE makes
// it message-only, null a hidden top-level window that other processes find by class.
HWND CreateOwnedWindow(const wchar_t* className, WNDPROC proc, void* owner, HWND parent);
// Unhooks the owner, destroys the window and clears the handle.
void DestroyOwnedWindow(HWND& hwnd);

template <class Owner>
Owner* OwnerOf(HWND hwnd) {
  return reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace desk
