// CFolderDialog over the shell's folder browser.
#include "shell/folder_dialog.h"

CFolderDialog::CFolderDialog(const wchar_t* title, const wchar_t* startFolder, HWND owner, UINT flags)
    : title_(title != nullptr ? title : L"") {
  info_.hwndOwner = owner;
  info_.pszDisplayName = displayName_;
  info_.lpszTitle = title_.c_str();
  info_.ulFlags = flags;
  info_.lpfn = &CFolderDialog::BrowseCallbackProc;
  info_.lParam = reinterpret_cast<LPARAM>(this);
  SetStartFolder(startFolder);
}

CFolderDialog::~CFolderDialog() = default;

void CFolderDialog::SetStartFolder(const wchar_t* path) { startFolder_ = path != nullptr ? path : L""; }

INT_PTR CFolderDialog::DoModal() {
  result_.clear();
  HWND owner = info_.hwndOwner;
  const bool disable = owner != nullptr && IsWindowEnabled(owner);
  if (disable) EnableWindow(owner, FALSE);
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info_);
  if (disable) EnableWindow(owner, TRUE);
  if (chosen == nullptr) return IDCANCEL;
  wchar_t path[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListW(chosen, path);
  ILFree(chosen);
  if (!hasPath) return -1;
  result_ = path;
  return IDOK;
}

int CFolderDialog::BrowseCallbackProc(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  auto* self = reinterpret_cast<CFolderDialog*>(data);
  self->browser_ = hwnd;
  int result = 0;
  switch (msg) {
    case BFFM_INITIALIZED: self->OnInitialized(); break;
    case BFFM_SELCHANGED: self->OnSelChanged(reinterpret_cast<LPCITEMIDLIST>(lParam)); break;
    case BFFM_VALIDATEFAILEDW: result = self->OnValidateFailed(reinterpret_cast<const wchar_t*>(lParam)); break;
    case BFFM_IUNKNOWN: self->OnIUnknown(lParam); break;
    default: break;
  }
  self->browser_ = nullptr;
  return result;
}

void CFolderDialog::OnInitialized() {
  if (startFolder_.empty()) return;
  SetSelection(startFolder_.c_str());
  SetExpanded(startFolder_.c_str());
}

void CFolderDialog::OnSelChanged(LPCITEMIDLIST item) {
  if (!(info_.ulFlags & BIF_STATUSTEXT)) return;
  wchar_t path[MAX_PATH] = {};
  if (SHGetPathFromIDListW(item, path)) SetStatusText(path);
}

int CFolderDialog::OnValidateFailed(const wchar_t*) {
  MessageBeep(MB_ICONHAND);  // MB_ICONERROR
  return 1;
}

void CFolderDialog::SetSelection(const wchar_t* path) {
  if (browser_ != nullptr) SendMessageW(browser_, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path));
}
void CFolderDialog::SetStatusText(const wchar_t* text) {
  if (browser_ != nullptr) SendMessageW(browser_, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(text));
}
void CFolderDialog::SetExpanded(const wchar_t* path) {
  if (browser_ != nullptr) SendMessageW(browser_, BFFM_SETEXPANDED, TRUE, reinterpret_cast<LPARAM>(path));
}
