// Window subclassing by id.
//
// Each subclassed window keeps its own procedure and a stack of (procedure, id, data); its
// procedure is replaced by Trampoline, which runs the top entry. DefSubclassProc runs the
// entry below the one running now (a per-thread depth, as messages nest), and below the
// last one the window's own procedure.
#include "bar/subclass.h"

#include <algorithm>
#include <map>
#include <vector>

namespace bar {

namespace {

struct Entry {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR data;
};
struct Chain {
  WNDPROC original = nullptr;
  std::vector<Entry> entries;  // the last is reached first
};

// Windows live on the thread that made them; the bar runs on that one thread.
std::map<HWND, Chain>& Chains() {
  static std::map<HWND, Chain> chains;
  return chains;
}

// The entry index now running per window, innermost call last.
thread_local std::vector<std::pair<HWND, size_t>> t_running;

LRESULT CallFrom(HWND hwnd, size_t index, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT Trampoline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Chains().find(hwnd);
  if (it == Chains().end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const size_t top = it->second.entries.size();
  LRESULT result = CallFrom(hwnd, top, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    auto gone = Chains().find(hwnd);
    if (gone != Chains().end()) Chains().erase(gone);
  }
  return result;
}

// Runs entry index - 1 (or the window's own procedure for index 0).
LRESULT CallFrom(HWND hwnd, size_t index, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Chains().find(hwnd);
  if (it == Chains().end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  Chain& chain = it->second;
  index = std::min(index, chain.entries.size());
  if (index == 0) return CallWindowProcW(chain.original, hwnd, msg, wParam, lParam);
  const Entry e = chain.entries[index - 1];
  t_running.emplace_back(hwnd, index - 1);
  LRESULT result = e.proc(hwnd, msg, wParam, lParam, e.id, e.data);
  t_running.pop_back();
  return result;
}

}  // namespace

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR refData) {
  if (window == nullptr || proc == nullptr || !IsWindow(window)) return FALSE;
  auto [it, added] = Chains().try_emplace(window);
  Chain& chain = it->second;
  if (added) {
    chain.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (chain.original == nullptr) {
      Chains().erase(it);
      return FALSE;
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Trampoline));
  }
  for (Entry& e : chain.entries)
    if (e.proc == proc && e.id == id) {
      e.data = refData;
      return TRUE;
    }
  chain.entries.push_back({proc, id, refData});
  return TRUE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  auto it = Chains().find(window);
  if (it == Chains().end()) return FALSE;
  auto& entries = it->second.entries;
  auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.proc == proc && x.id == id; });
  if (e == entries.end()) return FALSE;
  entries.erase(e);
  if (entries.empty()) {
    if (IsWindow(window) && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == &Trampoline)
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
    Chains().erase(it);
  }
  return TRUE;
}

LRESULT DefSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  for (auto r = t_running.rbegin(); r != t_running.rend(); ++r)
    if (r->first == window) return CallFrom(window, r->second, msg, wParam, lParam);
  return CallFrom(window, 0, msg, wParam, lParam);
}

bool HasWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  auto it = Chains().find(window);
  if (it == Chains().end()) return false;
  for (const Entry& e : it->second.entries)
    if (e.proc == proc && e.id == id) return true;
  return false;
}

}  // namespace bar
