// Shell change notifications within the process and across the message bus (see
// win/shellnotify.h). A note travels as: u32 event, then two items of u8 kind (0 none),
// u32 byte length and the UTF-8 path.
#include "win/shellnotify.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/text.h"
#include "window_internal.h"

namespace win::wnd {
namespace {

// Routes change events to the windows that registered for them, within the process and between
// processes. SHChangeNotify turns its arguments into Items, passes them to Deliver for the local
// windows, then encodes and broadcasts them. A note arriving over the bus is decoded by OnBusNote
// and takes the same Deliver path. Deliver keeps one Note in a map for each message it posts; a
// receiver reads it with SHChangeNotification_Lock and drops it with SHChangeNotification_Unlock.
// One mutex guards the registrations, the notes and both counters.
constexpr size_t kNewDeliveryKept = 1024;
// Old-style receivers are given no handle to unlock, so their notes end by being pushed out once
// more than 256 are held.
constexpr size_t kOldDeliveryKept = 256;

struct Item {
  char kind = 0;  // 0 none, 'P' path, 'D' the "Computer" folder
  std::wstring path;
};

struct Registration {
  HWND hwnd;
  UINT msg;
  LONG events;
  bool newDelivery;
  std::vector<std::pair<Item, bool>> folders;  // folder, recursive
};

// A delivered note, alive until unlocked (or pushed out by newer ones).
struct Note {
  LONG event = 0;
  PIDLIST_ABSOLUTE pidls[2] = {nullptr, nullptr};
  bool newDelivery = false;
  // A Note owns both lists, so copying one would free them twice; the map holds notes through
  // unique_ptr.
  ~Note() {
    ILFree(pidls[0]);
    ILFree(pidls[1]);
  }
};

// Not recursive: code already holding it must not call Deliver or the public functions that lock
// it.
std::mutex g_mu;
std::map<ULONG, Registration>& Registrations() {
  static auto* m = new std::map<ULONG, Registration>();
  return *m;
}
std::map<uintptr_t, std::unique_ptr<Note>>& Notes() {  // by handle value, oldest first
  static auto* m = new std::map<uintptr_t, std::unique_ptr<Note>>();
  return *m;
}
ULONG g_nextRegistration = 1;
// Handles grow by 4 with each note, so map order is also age order, which the trimming in Deliver
// relies on.
uintptr_t g_nextNote = 0x51000;

Item ItemOf(LPCITEMIDLIST pidl) {
  Item item;
  item.kind = win::PidlKind(pidl);
  if (item.kind == 'P') item.path = win::PidlPath(pidl);
  return item;
}

Item ItemFrom(UINT flags, LPCVOID data) {
  if (data == nullptr) return {};
  switch (flags & SHCNF_TYPE) {
    case SHCNF_IDLIST: return ItemOf(static_cast<LPCITEMIDLIST>(data));
    case SHCNF_PATHW: return Item{'P', static_cast<LPCWSTR>(data)};
    case SHCNF_PATHA: return Item{'P', Utf8ToWide(static_cast<const char*>(data))};
    default: return {};
  }
}

// A folder covers itself and its direct children, or its whole subtree when recursive. For folder
// /home/a the prefix is /home/a/, so /home/ab does not match, /home/a/x does, and /home/a/x/y
// matches only when recursive because another slash follows the prefix.
bool Covers(const Item& folder, bool recursive, const Item& item) {
  if (item.kind == 0) return false;
  if (folder.kind == 'D') return item.kind == 'D' || (recursive && item.kind == 'P');
  if (item.kind != 'P') return false;
  if (item.path == folder.path) return true;
  // The root already ends in a slash; a second one would make the prefix // and lose its children.
  const std::wstring prefix = folder.path == L"/" ? folder.path : folder.path + L"/";
  if (item.path.compare(0, prefix.size(), prefix) != 0) return false;
  return recursive || item.path.find(L'/', prefix.size()) == std::wstring::npos;
}

// Posts the note to every registration of this process that wants it.
void Deliver(LONG event, const Item& a, const Item& b) {
  std::lock_guard<std::mutex> lock(g_mu);
  for (auto& [id, r] : Registrations()) {
    if ((r.events & event) == 0) continue;
    bool wanted = a.kind == 0 && b.kind == 0;  // events about no item reach everyone who asked for them
    for (const auto& [folder, recursive] : r.folders) wanted = wanted || Covers(folder, recursive, a) || Covers(folder, recursive, b);
    if (!wanted) continue;
    auto note = std::make_unique<Note>();
    note->event = event;
    note->newDelivery = r.newDelivery;
    if (a.kind != 0) note->pidls[0] = win::MakePidl(a.kind, a.path);
    if (b.kind != 0) note->pidls[1] = win::MakePidl(b.kind, b.path);
    const uintptr_t handle = g_nextNote;
    g_nextNote += 4;
    // The lists sit inside the heap-allocated Note, so this pointer stays good when the unique_ptr
    // moves into the map. New delivery sends the handle and process id that
    // SHChangeNotification_Lock takes; old delivery sends the lists and the event themselves.
    const WPARAM wParam = r.newDelivery ? static_cast<WPARAM>(handle) : reinterpret_cast<WPARAM>(note->pidls);
    const LPARAM lParam = r.newDelivery ? static_cast<LPARAM>(getpid()) : static_cast<LPARAM>(event);
    Notes()[handle] = std::move(note);
    PostMessageW(r.hwnd, r.msg, wParam, lParam);
  }
  // Bound the notes nobody unlocked (new delivery) and the old-style ones.
  size_t fresh = 0, old = 0;
  for (auto it = Notes().rbegin(); it != Notes().rend(); ++it) (it->second->newDelivery ? fresh : old)++;
  // Walks from the oldest note and erases one only while its own kind is over its limit. With 1025
  // new-delivery and 10 old-style notes, the oldest new-delivery note goes and the old-style ones
  // stay.
  for (auto it = Notes().begin(); it != Notes().end() && (fresh > kNewDeliveryKept || old > kOldDeliveryKept);) {
    size_t& count = it->second->newDelivery ? fresh : old;
    if (count > (it->second->newDelivery ? kNewDeliveryKept : kOldDeliveryKept)) {
      --count;
      it = Notes().erase(it);
    } else {
      ++it;
    }
  }
}

void PutItem(std::vector<char>& out, const Item& item) {
  const std::string bytes = WideToUtf8(item.path);
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  out.push_back(item.kind);
  // Lowest byte first: a length of 300 is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool TakeItem(const std::vector<char>& in, size_t& at, Item& item) {
  if (at + 5 > in.size()) return false;
  item.kind = in[at];
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + 1 + i])) << (8 * i);
  at += 5;
  // The first check keeps the advanced position within the buffer, so this subtraction cannot wrap
  // below zero.
  if (n > in.size() - at || (item.kind != 0 && item.kind != 'P' && item.kind != 'D')) return false;
  item.path = Utf8ToWide(std::string(in.data() + at, n));
  at += n;
  return true;
}

// A note from another process: checked before it is delivered.
void OnBusNote(const std::vector<char>& note) {
  if (note.size() < 4) return;
  uint32_t event = 0;
  for (int i = 0; i < 4; ++i) event |= static_cast<uint32_t>(static_cast<unsigned char>(note[i])) << (8 * i);
  size_t at = 4;
  Item a, b;
  // Both items must parse and use up the note exactly; one leftover byte discards it whole.
  if (!TakeItem(note, at, a) || !TakeItem(note, at, b) || at != note.size()) return;
  Deliver(static_cast<LONG>(event), a, b);
}

}  // namespace
}  // namespace win::wnd

using namespace win::wnd;

ULONG SHChangeNotifyRegister(HWND hwnd, int sources, LONG events, UINT msg, int entries,
                             const SHChangeNotifyEntry* items) {
  DWORD owner = 0;  // the notes go to a window of this process
  if (GetWindowThreadProcessId(hwnd, &owner) == 0 || owner != static_cast<DWORD>(getpid()) || entries <= 0 ||
      items == nullptr)
    return 0;
  Registration r{hwnd, msg, events, (sources & SHCNRF_NewDelivery) != 0, {}};
  for (int i = 0; i < entries; ++i) {
    Item folder = ItemOf(items[i].pidl);
    // One entry without a usable kind refuses the entire registration, before an id is taken.
    if (folder.kind == 0) return 0;
    r.folders.emplace_back(std::move(folder), items[i].fRecursive != FALSE);
  }
  SetBusNoteHandler(OnBusNote);
  std::lock_guard<std::mutex> lock(g_mu);
  const ULONG id = g_nextRegistration++;
  Registrations()[id] = std::move(r);
  return id;
}

BOOL SHChangeNotifyDeregister(ULONG id) {
  std::lock_guard<std::mutex> lock(g_mu);
  return Registrations().erase(id) > 0 ? TRUE : FALSE;
}

void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2) {
  const Item a = ItemFrom(flags, item1), b = ItemFrom(flags, item2);
  Deliver(event, a, b);
  std::vector<char> note;
  for (int i = 0; i < 4; ++i) note.push_back(static_cast<char>(static_cast<uint32_t>(event) >> (8 * i)));
  PutItem(note, a);
  PutItem(note, b);
  BroadcastBusNote(note);
}

extern "C" __attribute__((visibility("default"))) void WinLayerSHChangeNotify(LONG event, UINT flags, LPCVOID item1,
                                                                           LPCVOID item2) {
  SHChangeNotify(event, flags, item1, item2);
}

HANDLE SHChangeNotification_Lock(HANDLE change, DWORD processId, PIDLIST_ABSOLUTE** pidls, LONG* event) {
  if (processId != static_cast<DWORD>(getpid())) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Notes().find(reinterpret_cast<uintptr_t>(change));
  if (it == Notes().end()) return nullptr;
  // Hands out the Note's own array, not a copy, so it is valid only until the note is unlocked or
  // pushed out.
  if (pidls != nullptr) *pidls = it->second->pidls;
  if (event != nullptr) *event = it->second->event;
  return change;
}

BOOL SHChangeNotification_Unlock(HANDLE lock) {
  std::lock_guard<std::mutex> guard(g_mu);
  return Notes().erase(reinterpret_cast<uintptr_t>(lock)) > 0 ? TRUE : FALSE;
}
