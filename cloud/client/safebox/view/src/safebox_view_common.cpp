// The safe-box windows' shared pieces: the default host, payload freeing and path texts.
#include "safebox/safebox_view_common.h"

#include <cwctype>
#include <memory>

#include "dialogs/com_skin_dialog.h"
#include "dialogs/dlg_confirm.h"
#include "lists/simple_list.h"
#include "shell/folder_dialog.h"
#include "shell/upload_picker.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "win/shell.h"

namespace skydesk {

namespace {
constexpr const wchar_t* kDisplayRoot = L"我的文件保险箱";
}  // namespace

HWND TopLevel(HWND window) {
  HWND root = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  return root != nullptr ? root : window;
}

void ISafeBoxViewHost::OpenWebLink(const std::wstring& key) {
  // Link keys become addresses in the application; a plain address opens as it is.
  if (key.rfind(L"http:", 0) == 0 || key.rfind(L"https:", 0) == 0)
    ShellExecuteW(nullptr, L"open", key.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int ISafeBoxViewHost::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
  return UIMessageBox(TopLevel(owner), text.c_str(), caption.empty() ? L"Vexa云盘" : caption.c_str(), style);
}

void ISafeBoxViewHost::CloseShownMessage(HWND owner) {
  if (const HWND box = ShownMessageBox(TopLevel(owner)); box != nullptr) PostMessageW(box, WM_CLOSE, 0, 0);
}

bool ISafeBoxViewHost::AskWebPrompt(HWND owner, const std::wstring& text, const std::wstring& firstButton) {
  CDlgConfirm prompt(TopLevel(owner));
  prompt.SetTitle(L"Vexa云盘");
  prompt.SetMessage(text);
  prompt.SetExtraText(L"");
  prompt.SetOkText(firstButton);
  prompt.SetCancelText(L"取消");
  prompt.SetOptions(350, 180);
  return RunDialog(prompt, owner) == IDOK;
}

std::vector<std::wstring> ISafeBoxViewHost::PickUploadFiles(HWND owner) {
  CMyFileDialog dialog(TRUE, nullptr, nullptr, 0x204, L"所有文件(*.*)|*.*||", TopLevel(owner), 1);
  std::vector<std::wstring> files;
  if (dialog.DoModal() == IDOK) dialog.GetFileList(files);
  return files;
}

std::wstring ISafeBoxViewHost::PickDownloadFolder(HWND owner, const std::wstring& title) {
  return ISafeBoxViewHost::PickDownloadFolderAt(owner, title, {});
}

std::wstring ISafeBoxViewHost::PickDownloadFolderAt(HWND owner, const std::wstring& title, const std::wstring& start) {
  CFolderDialog dialog(title.c_str(), start.empty() ? nullptr : start.c_str(), TopLevel(owner), 0x41);
  return dialog.DoModal() == IDOK ? dialog.GetFolderPath() : std::wstring();
}

std::vector<std::wstring> ISafeBoxViewHost::PickCloudItems(HWND owner, const std::wstring& title,
                                                           const std::wstring& root, bool pickFiles) {
  if (pickFiles) {
    CMyFileDialog dialog(TRUE, nullptr, nullptr, 0x204, L"所有文件(*.*)|*.*||", TopLevel(owner), 0);
    std::vector<std::wstring> chosen;
    if (dialog.DoModal() == IDOK) dialog.GetFileList(chosen);
    return chosen;
  }
  CFolderDialog dialog(title.c_str(), root.c_str(), TopLevel(owner), 0x41);
  if (dialog.DoModal() != IDOK || dialog.GetFolderPath().empty()) return {};
  return {dialog.GetFolderPath()};
}

UINT ISafeBoxViewHost::TrackMenu(HWND owner, HMENU menu, POINT screen) {
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, 0, owner, nullptr));
}

void ISafeBoxViewHost::CloseShownMenu(HWND owner) {
  // TrackMenu's menu is modal: while the owner's stands, it is the one the thread tracks.
  if (IsWindow(owner)) EndMenu();
}

int ISafeBoxViewHost::RunDialog(CComSkinDialog& dialog, HWND owner) { return dialog.DoModal(TopLevel(owner)); }

ISafeBoxViewHost& DefaultSafeBoxViewHost() {
  static ISafeBoxViewHost host;
  return host;
}

void FreeSafeBoxResult(UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  if (lParam == 0) return;
  switch (message) {
    case WM_SAFEBOX_LISTING:
    case WM_SAFEBOX_LISTING_FAILED:
    case WM_SAFEBOX_UPLOAD_LISTED:
    case WM_SAFEBOX_DELETE_RESULT:
    case WM_SAFEBOX_TRANSPORT_RESULT:
    case WM_SAFEBOX_MOVE_RESULT:
      TakeSafeBoxResult<std::wstring>(lParam);
      break;
    case WM_SAFEBOX_SUBFOLDERS:
      TakeSafeBoxResult<std::vector<std::wstring>>(lParam);
      break;
    case WM_SAFEBOX_MKDIR_RESULT:
    case WM_SAFEBOX_RENAME_RESULT:
      TakeSafeBoxResult<SafeBoxNameRequest>(lParam);
      break;
    case WM_SAFEBOX_TRANSFER_PROGRESS:
      TakeSafeBoxResult<GroupTransferItem>(lParam);
      break;
    default:
      break;
  }
}

std::wstring SkinText(const wchar_t* key, const std::wstring& value) {
  CStdString text;
  if (CComSkinDialog::Skin() == nullptr || !CComSkinDialog::Skin()->GetText(key, text)) return {};
  std::wstring out = text.GetData();
  const size_t at = out.find(L"%s");
  if (at != std::wstring::npos) out.replace(at, 2, value);
  return out;
}

std::wstring RemoteToDisplayPath(const std::wstring& remote) {
  std::wstring rest = remote;
  while (!rest.empty() && rest.front() == L'/') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == L'/') rest.pop_back();
  if (rest.empty()) return kDisplayRoot;
  for (auto& c : rest)
    if (c == L'/') c = L'\\';
  return std::wstring(kDisplayRoot) + L"\\" + rest;
}

std::wstring DisplayPathToRemote(const std::wstring& display) {
  std::wstring text = display;
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  if (text == kDisplayRoot) return L"/";
  const size_t root = std::wstring(kDisplayRoot).size();
  std::wstring rest = text.size() > root ? text.substr(root) : std::wstring();
  for (auto& c : rest)
    if (c == L'\\') c = L'/';
  while (rest.size() > 1 && rest.back() == L'/') rest.pop_back();
  return rest.empty() ? L"/" : rest;
}

std::wstring RemoteParent(const std::wstring& remote) {
  const size_t slash = remote.find_last_of(L'/');
  if (slash == std::wstring::npos || slash == 0) return L"/";
  return remote.substr(0, slash);
}

std::wstring LastComponent(const std::wstring& path) {
  std::wstring text = path;
  while (text.size() > 1 && (text.back() == L'/' || text.back() == L'\\')) text.pop_back();
  const size_t cut = text.find_last_of(L"/\\");
  return cut == std::wstring::npos ? text : text.substr(cut + 1);
}

std::wstring LowerText(const std::wstring& text) {
  std::wstring out = text;
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) { return LowerText(a) == LowerText(b); }

std::wstring WithoutLnk(const std::wstring& name) {
  if (name.size() > 4 && LowerText(name.substr(name.size() - 4)) == L".lnk") return name.substr(0, name.size() - 4);
  return name;
}

void SkinFilePageList(CSimpleListCtrl& list, int iconSize) {
  if (list.GetSafeHwnd() == nullptr) return;
  list.SetTextColor(0x777777);  // the names in black, the other cells grey
  list.SetColumnTextColor(0, 0);
  if (CSkinManager* skin = CComSkinDialog::Skin()) LoadListSkinImages(list, *skin);
  TUIImageInfo image;
  if (CComSkinDialog::LoadImage(L"list_scroll_v.png", image) && image.pImage != nullptr) {
    list.SetScrollBarSize(17, 18);
    list.SetScrollBarImage(image.pImage);
  }
  ApplyFilePageIconImages(list, iconSize);
}

void ApplyFilePageIconImages(CSimpleListCtrl& list, int iconSize) {
  if (list.GetSafeHwnd() == nullptr) return;
  const std::wstring suffix = iconSize <= 48 ? L"48" : std::to_wstring(iconSize);
  const int inset = iconSize == 48 ? 4 : iconSize == 96 ? 7 : iconSize == 256 ? 14 : 0;
  TUIImageInfo image;
  if (CComSkinDialog::LoadImage((L"btn_item_cancel_" + suffix + L".png").c_str(), image, 4))
    list.SetItemCancelButtonImage(image);
  if (CComSkinDialog::LoadImage(L"btn_item_romove.png", image, 3)) list.SetItemRemoveButtonImage(image);
  if (CComSkinDialog::LoadImage((L"prg_file_sync_info_" + suffix + L".png").c_str(), image, 2)) {
    image.rcStyleBox.left = image.rcStyleBox.right = inset;
    list.SetItemProgressImage(image);
  }
  if (CComSkinDialog::LoadImage((L"btn_upload_" + suffix + L".png").c_str(), image, 3))
    list.SetItemUploadButtonImage(image);
}

}  // namespace skydesk
