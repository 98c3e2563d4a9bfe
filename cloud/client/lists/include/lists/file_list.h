// CFileListCtrlEx: the file list of the file views. A simple list whose rows carry a
// FileListItem, with the file columns' comparisons (folders first; descending reverses
// the whole order, so folders come last), keyboard commands posted to the view, a
// context-menu notification, folder display names, and the clipboard-viewer chain that
// clears the cut look of rows once the clipboard moves on.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/posted_records.h"
#include "lists/simple_list.h"
#include "mfc/oledrop.h"
#include "netdisk/file_records.h"

// Command ids the list's keys post to its view as WM_LIST_COMMAND.
enum FileListCommand : int {
  kCmdDelete = 10018,
  kCmdCopy = 10021,
  kCmdCut = 10022,
  kCmdPaste = 10023,
  kCmdRename = 10024,
  kCmdRefresh = 10028,
};

// The list's own shell notification message, and what it posts its parent when a drag
// hovers on one folder long enough to open it (lParam: the number of the folder's path,
// handed to PostedRecords; the receiver takes it with TakeListHoverFolder).
constexpr UINT WM_LIST_SHELL_CHANGE = WM_USER + 1152;
constexpr UINT WM_LIST_DRAG_HOVER_OPEN = WM_USER + 1145;

struct ListHoverFolder {
  std::wstring path;
};

inline std::uintptr_t HandListHoverFolder(const std::wstring& path) {
  return PostedRecords<ListHoverFolder>::Hand(std::make_unique<ListHoverFolder>(ListHoverFolder{path}));
}

// The folder path posted under `number`; "" for a number no list handed out (or one taken).
inline std::wstring TakeListHoverFolder(LPARAM number) {
  const auto folder = PostedRecords<ListHoverFolder>::Take(static_cast<std::uintptr_t>(number));
  return folder != nullptr ? folder->path : std::wstring();
}

// The drag and drop of a file list (lists/file_list_dnd.h builds it over the shell's drag
// objects). Without one the list starts no drag and refuses every drop.
class IFileListDragDrop {
 public:
  virtual ~IFileListDragDrop() = default;
  virtual int BeginDrag(int row) = 0;
  virtual DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) = 0;
  virtual DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) = 0;
  virtual DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point) = 0;
  virtual void OnDragLeave() = 0;
  // True when the timer was one of the drag and drop's.
  virtual bool OnTimer(UINT_PTR id) = 0;
  virtual LRESULT OnShellChange(WPARAM wParam, LPARAM lParam) = 0;
};

class CFileListCtrlEx : public CSimpleListCtrl, public COleDropTarget {
 public:
  CFileListCtrlEx() = default;
  ~CFileListCtrlEx() override = default;

  void SetRootPath(const CString& path);
  CString GetRootPath() const { return m_strRootPath; }
  // A path keeps its first alias; a null alias removes it.
  void SetFolderAlias(const wchar_t* path, const wchar_t* alias);
  std::wstring GetFolderAlias(const wchar_t* path) const;
  struct TooltipField {
    CString label;
    int column;
  };
  void AddTooltipField(const CString& label, int column) { m_vecTooltipFields.push_back({label, column}); }
  // The row tooltip's text: each configured column's non-empty text after its label.
  CString ComposeTooltip(int row);
  void Lock() { LockItems(); }
  void Unlock() { UnlockItems(); }
  int GetSortKey();
  int IsSortDescending() const { return sortDescending; }

  void InstallClipboardViewer();
  void RemoveClipboardViewer();
  bool IsClipboardViewer() const { return m_bClipboardViewer != 0; }
  void ClearCutItems();

  static bool CompareByName(const RowInfo* a, const RowInfo* b);
  static bool CompareByLocation(const RowInfo* a, const RowInfo* b);
  static bool CompareByTime(const RowInfo* a, const RowInfo* b);
  static bool CompareByType(const RowInfo* a, const RowInfo* b);
  static bool CompareBySize(const RowInfo* a, const RowInfo* b);
  // The parts the name, time and size comparisons read, for the list's fast sort; null
  // for a comparison that has none (location and type compare two texts).
  static ListSortKeyFunc SortPartsOf(ListCompareFunc compare);
  // As the simple list's, with the parts of the comparisons above filled in.
  void SetColumnSort(int column, int sortKey, ListCompareFunc compare, int sortParam) {
    CSimpleListCtrl::SetColumnSort(column, sortKey, compare, sortParam, SortPartsOf(compare));
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The list owns its drag and drop; the list window registers as a drop target when it
  // has one (now, or when it is created later).
  void SetDragDrop(std::unique_ptr<IFileListDragDrop> dragDrop);
  IFileListDragDrop* GetDragDrop() const { return m_pDragDrop.get(); }
  int BeginDrag(int row) override { return m_pDragDrop ? m_pDragDrop->BeginDrag(row) : 0; }
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;

 private:
  void OnKeyDown(WPARAM key);
  void PostCommand(int id, const char* statLine, int statEvent);

  CString m_strRootPath;
  std::map<std::wstring, std::wstring> m_mapFolderAlias;  // lowered path -> display name
  std::vector<TooltipField> m_vecTooltipFields;
  HWND m_hNextClipboardViewer = nullptr;
  int m_bSettingClipboardViewer = 0;
  int m_bClipboardViewer = 0;
  std::unique_ptr<IFileListDragDrop> m_pDragDrop;
  bool m_bDropRegistered = false;
};
