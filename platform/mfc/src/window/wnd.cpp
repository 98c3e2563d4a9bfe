// CWnd's handle and the map from handles back to their objects.
#include <map>
#include <mutex>

#include "mfc/wnd.h"

namespace {
std::mutex g_mu;
std::map<HWND, CWnd*>& Permanent() {
  static auto* m = new std::map<HWND, CWnd*>();
  return *m;
}
}  // namespace

CWnd::~CWnd() { Detach(); }

BOOL CWnd::Attach(HWND hwnd) {
  if (m_hWnd != nullptr || hwnd == nullptr || !IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  auto [it, added] = Permanent().emplace(hwnd, this);
  if (!added) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Permanent().find(h);
  if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  m_hWnd = nullptr;
  return h;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}
