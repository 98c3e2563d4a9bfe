// Menus: handles and their items, pop-up menus tracked as Qt menus, system menus.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <mutex>

#include "gdi_internal.h"
#include "win/error.h"
#include "win/menu.h"
#include "window_internal.h"

// Implements menus as lists of items held in a registry keyed by handle, and shows them by
// building a temporary Qt menu. The calls that edit or query items take g_mu, resolve their target
// through Find or Locate, and work on the item found. Tracking copies the items into a QMenu, runs
// its loop while still dispatching window messages, then returns the picked command or posts it to
// the window. System menus are ordinary menus remembered per window, built on first request and
// destroyed on revert or once their window is found to be gone.
struct HMENU__ {};

namespace {

constexpr DWORD ERROR_INVALID_MENU_HANDLE_VALUE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND_VALUE = 1456;

struct Item {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  HBITMAP bitmap = nullptr;
  ULONG_PTR data = 0;
  std::wstring text;
};

// The handle is the address of this object's HMENU__ base. Callers' handles are looked up in the
// registry before use, so an unknown one is refused without being dereferenced.
struct Menu : HMENU__ {
  bool popup = true;
  std::vector<Item> items;
};

// Recursive because public calls nest while holding it: GetSystemMenu calls AppendMenuW, which
// goes through InsertMenuW and locks again.
std::recursive_mutex g_mu;
std::map<HMENU, std::unique_ptr<Menu>>& Menus() {
  // Allocated once and not freed, so the map can still be used while other static objects are
  // being destroyed at exit.
  static auto* m = new std::map<HMENU, std::unique_ptr<Menu>>();
  return *m;
}
std::map<HWND, HMENU>& SystemMenus() {
  static auto* m = new std::map<HWND, HMENU>();
  return *m;
}

Menu* Find(HMENU h) {  // g_mu held
  auto it = Menus().find(h);
  return it == Menus().end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  HMENU h = m.get();
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Menus()[h] = std::move(m);
  return h;
}

// The item an (item, flags) pair names: by position in this menu, or by command id in
// this menu or any of its submenus (depth first, as the original searches).
struct Where {
  Menu* menu = nullptr;
  size_t index = 0;
};
// A command search tries all of this menu's own items before entering any submenu, so an id
// present in both places resolves to the outer one. Separators and items that open a submenu can't
// be found by id, only by position. The result holds a raw pointer and an index, so it is good
// only while g_mu is held and until items are inserted or erased.
Where Locate(HMENU h, UINT item, bool byPosition) {  // g_mu held
  Menu* m = Find(h);
  if (m == nullptr) return {};
  if (byPosition) return item < m->items.size() ? Where{m, item} : Where{};
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (it.sub == nullptr && !(it.type & MFT_SEPARATOR) && it.id == item) return {m, i};
  }
  for (auto& it : m->items) {
    if (it.sub == nullptr) continue;
    Where w = Locate(it.sub, item, false);
    if (w.menu != nullptr) return w;
  }
  return {};
}

// Returns false so that a caller can set the error and leave in one statement; the value converts
// to FALSE in the BOOL functions.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// Fills an item from MF_ flags, as AppendMenu / InsertMenu / ModifyMenu describe it.
bool ItemFromFlags(UINT flags, UINT_PTR idNewItem, LPCWSTR text, Item& out) {
  out = Item{};
  if (flags & MF_SEPARATOR) {
    out.type = MFT_SEPARATOR;
    return true;
  }
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idNewItem);
    if (Find(sub) == nullptr) return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
    out.sub = sub;
  } else {
    out.id = static_cast<UINT>(idNewItem);
  }
  // Disabled and grayed become one state here. The checked and default bits are copied unchanged,
  // which relies on the MF_ and MFS_ constants having the same values.
  out.state = (flags & (MF_GRAYED | MF_DISABLED) ? MFS_GRAYED : 0) | (flags & MF_CHECKED) | (flags & MF_DEFAULT);
  out.text = text != nullptr ? text : L"";
  return true;
}

// Touches only the fields whose mask bit is set, so the same code fills a new item and edits an
// existing one. A null text differs by mask: MIIM_TYPE keeps the old text, while MIIM_STRING
// clears it.
void Apply(const MENUITEMINFOW& info, Item& it) {
  if (info.fMask & MIIM_FTYPE) it.type = info.fType;
  if (info.fMask & MIIM_TYPE) {
    it.type = info.fType;
    if (!(info.fType & MFT_SEPARATOR) && info.dwTypeData != nullptr) it.text = info.dwTypeData;
  }
  if (info.fMask & MIIM_STRING) it.text = info.dwTypeData != nullptr ? info.dwTypeData : L"";
  if (info.fMask & MIIM_STATE) it.state = info.fState;
  if (info.fMask & MIIM_ID) it.id = info.wID;
  if (info.fMask & MIIM_SUBMENU) it.sub = info.hSubMenu;
  if (info.fMask & MIIM_CHECKMARKS) {
    it.checked = info.hbmpChecked;
    it.unchecked = info.hbmpUnchecked;
  }
  if (info.fMask & MIIM_DATA) it.data = info.dwItemData;
  if (info.fMask & MIIM_BITMAP) it.bitmap = info.hbmpItem;
}

// Puts the item before the one named (by position in m, or by command anywhere below
// it); a position past the end, or a command not found, appends to m.
void InsertBefore(Menu* m, UINT item, bool byPosition, Item it) {  // g_mu held
  Menu* target = m;
  size_t at = m->items.size();
  if (byPosition) {
    // Clamped to the end: in a menu of 3 items, position 1 inserts before the second item and
    // position 7 gives 3, which appends.
    at = std::min<size_t>(item, m->items.size());
  } else if (Where w = Locate(m, item, false); w.menu != nullptr) {
    // The command may have been found in a submenu; the new item then goes into that submenu, not
    // into m.
    target = w.menu;
    at = w.index;
  }
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
}

void DestroyTree(HMENU h) {  // g_mu held
  Menu* m = Find(h);
  if (m == nullptr) return;
  // The submenu handles are copied out first because erasing the entry frees the items. Erasing
  // before descending also means that a menu reached a second time is no longer found, which ends
  // the recursion there.
  std::vector<HMENU> subs;
  for (auto& it : m->items)
    if (it.sub != nullptr) subs.push_back(it.sub);
  Menus().erase(h);
  for (HMENU s : subs) DestroyTree(s);
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (Find(menu) == nullptr) return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
  DestroyTree(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  return Find(menu) != nullptr ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Menu* m = Find(menu);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE_VALUE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, static_cast<UINT>(pos), true);
  // An item that opens a submenu has no command id to report, so it gives the same -1 as a
  // position out of range.
  if (pos < 0 || w.menu == nullptr || w.menu->items[w.index].sub != nullptr) return static_cast<UINT>(-1);
  return w.menu->items[w.index].id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, static_cast<UINT>(pos), true);
  return pos >= 0 && w.menu != nullptr ? w.menu->items[w.index].sub : nullptr;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Menu* m = Find(menu);
  if (m == nullptr) return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
  // Checked before anything is inserted, so a refused call leaves the menu unchanged. A null
  // submenu handle is accepted and means a plain item.
  if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != nullptr && Find(info->hSubMenu) == nullptr)
    return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
  Item it;
  Apply(*info, it);
  InsertBefore(m, item, byPosition != FALSE, std::move(it));
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, item, byPosition != FALSE);
  if (w.menu == nullptr) return Fail(ERROR_MENU_ITEM_NOT_FOUND_VALUE);
  Apply(*info, w.menu->items[w.index]);
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, item, byPosition != FALSE);
  if (w.menu == nullptr) return Fail(ERROR_MENU_ITEM_NOT_FOUND_VALUE);
  const Item& it = w.menu->items[w.index];
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it.type;
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  if (info->fMask & MIIM_ID) info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
  if (info->fMask & MIIM_CHECKMARKS) {
    info->hbmpChecked = it.checked;
    info->hbmpUnchecked = it.unchecked;
  }
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // The text is copied into the caller's buffer (cch in: capacity); cch out: its length.
    if (info->dwTypeData != nullptr && info->cch > 0) {
      // One place is kept for the terminator. With the text "Open" and a capacity of 3, n is 2:
      // the buffer gets "Op" and cch comes back as 4. A caller can therefore pass a null buffer to
      // learn the length, then allocate one character more.
      const size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
      std::wmemcpy(info->dwTypeData, it.text.data(), n);
      info->dwTypeData[n] = 0;
    }
    info->cch = static_cast<UINT>(it.text.size());
  }
  return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Menu* m = Find(menu);
  if (m == nullptr) return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
  Item it;
  if (!ItemFromFlags(flags, idNewItem, text, it)) return FALSE;
  InsertBefore(m, position, (flags & MF_BYPOSITION) != 0, std::move(it));
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  // As an unsigned position, -1 is the largest UINT, which InsertBefore clamps to the end of the
  // menu.
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, text);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
  if (w.menu == nullptr) return Fail(ERROR_MENU_ITEM_NOT_FOUND_VALUE);
  Item it;
  if (!ItemFromFlags(flags, idNewItem, text, it)) return FALSE;
  Item& old = w.menu->items[w.index];
  // The new item was built from blank, so the check-mark bitmaps and the caller's data must be
  // carried over from the old one before it is overwritten.
  it.checked = old.checked;
  it.unchecked = old.unchecked;
  it.data = old.data;
  old = std::move(it);
  return TRUE;
}

// Shared by DeleteMenu and RemoveMenu, which differ only in the fate of a submenu. After
// RemoveMenu its handle stays registered, so it can be attached elsewhere or destroyed by the
// caller.
static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroySub) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
  if (w.menu == nullptr) return Fail(ERROR_MENU_ITEM_NOT_FOUND_VALUE);
  // Read before the erase, which destroys the item holding the handle.
  HMENU sub = w.menu->items[w.index].sub;
  w.menu->items.erase(w.menu->items.begin() + static_cast<std::ptrdiff_t>(w.index));
  if (destroySub && sub != nullptr) DestroyTree(sub);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int capacity, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (w.menu == nullptr) return 0;
  const std::wstring& s = w.menu->items[w.index].text;
  // Without a usable buffer the full length is returned. Otherwise the result is the number of
  // characters copied: "Save" with a capacity of 3 stores "Sa" and returns 2.
  if (text == nullptr || capacity <= 0) return static_cast<int>(s.size());
  const int n = std::min(static_cast<int>(s.size()), capacity - 1);
  std::wmemcpy(text, s.data(), n);
  text[n] = 0;
  return n;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, item, (check & MF_BYPOSITION) != 0);
  // Not found is reported as -1, since 0 already means that the item was unchecked.
  if (w.menu == nullptr) return static_cast<DWORD>(-1);
  UINT& state = w.menu->items[w.index].state;
  const DWORD old = state & MF_CHECKED;
  state = (state & ~MFS_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, item, (enable & MF_BYPOSITION) != 0);
  if (w.menu == nullptr) return -1;
  UINT& state = w.menu->items[w.index].state;
  const BOOL old = static_cast<BOOL>(state & MFS_GRAYED);
  state = (state & ~MFS_GRAYED) | ((enable & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0);
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  const bool byPos = (flags & MF_BYPOSITION) != 0;
  Where w = Locate(menu, check, byPos);
  if (w.menu == nullptr) return FALSE;
  // Works only in the menu where the item to check was found; submenus are not entered. With ids
  // 10 to 12 as the range and 11 to check, 10 and 12 lose their mark and 11 gets it along with the
  // radio style. Both ends of the range are inclusive.
  for (size_t i = 0; i < w.menu->items.size(); ++i) {
    Item& it = w.menu->items[i];
    const UINT key = byPos ? static_cast<UINT>(i) : it.id;
    if (key < first || key > last || it.sub != nullptr) continue;
    if (i == w.index) {
      it.state |= MFS_CHECKED;
      it.type |= MFT_RADIOCHECK;
    } else {
      it.state &= ~MFS_CHECKED;
    }
  }
  return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
  if (w.menu == nullptr) return Fail(ERROR_MENU_ITEM_NOT_FOUND_VALUE);
  w.menu->items[w.index].checked = checked;
  w.menu->items[w.index].unchecked = unchecked;
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Where w = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (w.menu == nullptr) return static_cast<UINT>(-1);
  const Item& it = w.menu->items[w.index];
  UINT out = (it.state & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT)) | (it.type & MFT_SEPARATOR);
  // For a submenu the item count sits above the low eight bits: 5 items add 0x500 to the flags.
  if (it.sub != nullptr) out |= MF_POPUP | (static_cast<UINT>(Find(it.sub)->items.size()) << 8);
  return out;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Menu* m = Find(menu);
  if (m == nullptr) return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
  // An item that is not found leaves the default as it was.
  Where w{};
  if (item != static_cast<UINT>(-1)) {
    w = Locate(menu, item, byPosition != 0);
    // A command search may end in a submenu, but the default must be an item of this very menu, so
    // such a match is refused. This comes before the loop below, which clears the old default.
    if (w.menu != m) return Fail(ERROR_MENU_ITEM_NOT_FOUND_VALUE);
  }
  for (auto& it : m->items) it.state &= ~MFS_DEFAULT;
  // Passing -1 means no default item, so clearing was the whole job.
  if (item == static_cast<UINT>(-1)) return TRUE;
  m->items[w.index].state |= MFS_DEFAULT;
  return TRUE;
}

// ---- tracking -------------------------------------------------------------------------------------

namespace {

// Set while this thread has a menu open. TrackPopupMenuEx reads it to refuse a second menu and
// EndMenu to find the one to close, so EndMenu has no effect on a menu tracked by another thread.
thread_local QPointer<QMenu> t_tracking;
constexpr int kMenuPumpMs = 10;  // how often an open menu dispatches window messages

// An item's bitmap as the menu's icon. A 32-bit bitmap carries its see-through parts in
// its alpha; one whose alpha is zero throughout (written without any, as 24-bit pictures
// are) is shown opaque rather than not at all.
QIcon IconOf(HBITMAP bmp) {
  auto* b = win::gdi::AsBitmap(bmp);
  if (b == nullptr || b->image.isNull()) return QIcon();
  const QImage& image = b->image;
  bool anyAlpha = false;
  for (int y = 0; y < image.height() && !anyAlpha; ++y) {
    // Each pixel is read as a 32-bit value. The scan stops at the first one with a nonzero alpha,
    // so only a picture without any is read to the end.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width() && !anyAlpha; ++x) anyAlpha = qAlpha(row[x]) != 0;
  }
  if (anyAlpha) return QIcon(QPixmap::fromImage(image));
  // The same bytes read without their alpha (a conversion would take the colours away with it).
  const QImage opaque(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
  return QIcon(QPixmap::fromImage(opaque.copy()));
}

// Settings of one tracking call, copied by value into each submenu's handler. notify is false
// under TPM_NONOTIFY, and system makes the pick arrive as WM_SYSCOMMAND instead of WM_COMMAND.
struct Track {
  HWND hwnd;
  bool notify;
  bool system;
};

// Fills the Qt menu from the menu's items as they are now. Submenus are filled when they
// open, after the window has had WM_INITMENUPOPUP for them.
void Fill(QMenu* qm, HMENU h, const Track& t) {
  qm->clear();
  // The items are copied under the lock and the Qt menu is built from the copy, so g_mu isn't held
  // through the Qt calls. A handle that is no longer registered just gives an empty menu.
  std::vector<Item> items;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (Menu* m = Find(h)) items = m->items;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.type & MFT_SEPARATOR) {
      qm->addSeparator();
      continue;
    }
    const QString text = QString::fromStdWString(it.text);
    QAction* a;
    if (it.sub != nullptr) {
      auto* sub = new QMenu(text, qm);
      const HMENU subHandle = it.sub;
      const UINT pos = static_cast<UINT>(i);
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subHandle, pos, t] {
        // Runs each time the submenu is about to open, possibly long after tracking began, so the
        // window is checked again. The message is sent before Fill, so that changes the window
        // makes to the submenu in response are already shown.
        if (t.notify && IsWindow(t.hwnd))
          SendMessageW(t.hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subHandle), MAKELPARAM(pos, 0));
        Fill(sub, subHandle, t);
      });
      a = sub->menuAction();
      qm->addAction(a);
      // An empty Qt menu does not open: a placeholder lets the submenu's own handler fill it.
      sub->addAction(QString());
    } else {
      a = qm->addAction(text);
      // The command id travels with the action and is read back after exec. Submenu entries and
      // the placeholder carry no data, which reads as 0 and counts as nothing picked.
      a->setData(QVariant::fromValue<uint>(it.id));
    }
    a->setEnabled(!(it.state & MFS_GRAYED));
    const bool checked = (it.state & MFS_CHECKED) != 0;
    // The bitmap for the current check state comes first, then the item's own bitmap, and only an
    // item with neither gets Qt's check mark.
    const HBITMAP mark = checked ? it.checked : it.unchecked;
    if (mark != nullptr) a->setIcon(IconOf(mark));
    else if (it.bitmap != nullptr) a->setIcon(IconOf(it.bitmap));
    else if (checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    if (it.state & MFS_DEFAULT) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
  }
}

bool IsSystemMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  for (auto& [w, m] : SystemMenus())
    if (m == h) return true;
  return false;
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS) {
  if (!IsMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE_VALUE);
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // Comes before the thread test and the QMenu below, since a Qt widget can't be created without
  // an application object.
  win::gdi::EnsureGuiApp();
  if (!win::wnd::OnGuiThread() || t_tracking) return Fail(ERROR_ACCESS_DENIED);  // one menu at a time
  const Track t{hwnd, !(flags & TPM_NONOTIFY), IsSystemMenu(menu)};
  if (t.notify) {
    SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    // Sent before Fill, so the window can still enable, check or add items for this opening. The
    // high word of the last argument is 1 for a system menu.
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, t.system ? 1 : 0));
  }
  QMenu qm;
  Fill(&qm, menu, t);
  QPoint at(x, y);
  // Measured after filling, as the size depends on the items. With x at 500 and a width of 200,
  // right alignment opens the menu at 300 and centering at 400.
  const QSize size = qm.sizeHint();
  if (flags & TPM_RIGHTALIGN) at.rx() -= size.width();
  else if (flags & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
  if (flags & TPM_BOTTOMALIGN) at.ry() -= size.height();
  else if (flags & TPM_VCENTERALIGN) at.ry() -= size.height() / 2;
  t_tracking = &qm;
  // The menu's loop goes on dispatching the thread's window messages, as the system's menu
  // loop does: paints, timers and posted messages (what the press that opened the menu changed,
  // a selection and its status line, is drawn while the menu is open). Input goes to the menu.
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, &qm, [&qm] {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {  // for the loop outside: the menu closes
        // PeekMessageW has already taken the quit message off the queue, so it is posted again
        // with its exit code; otherwise the outer loop would not see it.
        PostQuitMessage(static_cast<int>(m.wParam));
        qm.close();
        break;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  });
  pump.start(kMenuPumpMs);
  QAction* picked = qm.exec(at);
  pump.stop();
  // Cleared by hand because qm lives until the function returns. The window can then open another
  // menu from its WM_EXITMENULOOP handler without being refused.
  t_tracking = nullptr;
  const UINT id = picked != nullptr ? picked->data().toUInt() : 0;
  // Messages were dispatched while the menu was open, so the window may have been destroyed in the
  // meantime.
  if (t.notify && IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
  // With TPM_RETURNCMD the command is the return value, 0 if nothing was picked, and no message is
  // posted. Otherwise it is posted rather than sent, so the window handles it from its queue and
  // not inside this call.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id != 0 && t.notify) PostMessageW(hwnd, t.system ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL EndMenu() {
  if (!t_tracking) return FALSE;
  t_tracking->close();
  return TRUE;
}

// ---- system menu ----------------------------------------------------------------------------------

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  auto& map = SystemMenus();
  // Nothing here is told when a window goes away, so each call sweeps the whole map. erase returns
  // the next entry, which keeps the loop valid while removing.
  for (auto it = map.begin(); it != map.end();) {  // forget menus of windows gone
    if (!IsWindow(it->first)) {
      DestroyTree(it->second);
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  auto found = map.find(hwnd);
  // Reverting only discards the window's menu along with any changes made to it; the next call
  // without revert builds a fresh one.
  if (revert) {
    if (found != map.end()) {
      DestroyTree(found->second);
      map.erase(found);
    }
    return nullptr;
  }
  // The same handle is returned each time, so items the program added or grayed stay that way.
  if (found != map.end()) return found->second;
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, SC_RESTORE, L"还原(&R)");
  AppendMenuW(m, MF_STRING, SC_MOVE, L"移动(&M)");
  AppendMenuW(m, MF_STRING, SC_SIZE, L"大小(&S)");
  AppendMenuW(m, MF_STRING, SC_MINIMIZE, L"最小化(&N)");
  AppendMenuW(m, MF_STRING, SC_MAXIMIZE, L"最大化(&X)");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, SC_CLOSE, L"关闭(&C)\tAlt+F4");
  map[hwnd] = m;
  return m;
}

namespace win::wnd {
// SC_MOUSEMENU / SC_KEYMENU: the system menu at the window's top-left corner, its entries
// grayed as the window's state and styles allow, the pick sent as WM_SYSCOMMAND.
void ShowSystemMenu(HWND hwnd) {
  HMENU m = GetSystemMenu(hwnd, FALSE);
  if (m == nullptr) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const bool zoomed = (style & WS_MAXIMIZE) != 0, iconic = (style & WS_MINIMIZE) != 0;
  auto gray = [&](UINT id, bool off) { EnableMenuItem(m, id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
  // For a maximized window this enables Restore and grays Move, Size and Maximize; for a normal
  // one Restore is gray and the rest follow the styles. Close isn't touched, so a program that
  // grayed it keeps that setting.
  gray(SC_RESTORE, !zoomed && !iconic);
  gray(SC_MOVE, zoomed);
  gray(SC_SIZE, zoomed || iconic || !(style & WS_THICKFRAME));
  gray(SC_MINIMIZE, iconic || !(style & WS_MINIMIZEBOX));
  gray(SC_MAXIMIZE, zoomed || !(style & WS_MAXIMIZEBOX));
  RECT r{};
  GetWindowRect(hwnd, &r);
  // TPM_RETURNCMD brings the pick back here, and TPM_NONOTIFY keeps the menu-loop messages from
  // the window. The command is then sent directly, if the window still exists.
  const UINT id = static_cast<UINT>(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, r.left, r.top, hwnd, nullptr));
  if (id != 0 && IsWindow(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, id, 0);
}
}  // namespace win::wnd
