// The download-finished box: buttons by the items, texts, opening and showing the item.
#include "dialogs/download_finish.h"

#include <cstdio>

#include "ui/button.h"
#include "ui/label.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/shellnotify.h"

// Reports finished downloads and offers to open the item or show it in its folder. Buttons decides
// which buttons fit the items, and the layout, the skin and the default button all follow its
// order. Notify carries out the choice on the first item, ends the dialog and tells the shell that
// the item has changed. The box owns m_pIcon, whichever source it came from.
CDlgDownloadFinish::CDlgDownloadFinish(HWND parent, IconSource icons)
    : CComSkinDialog(kTemplateId, parent), m_icons(std::move(icons)) {}

// Deleting here means that the icon source must return a bitmap the box may free, not a shared
// one.
CDlgDownloadFinish::~CDlgDownloadFinish() { delete m_pIcon; }

// Asks the file system on each call. A path that is missing or cannot be read counts as not being
// a folder.
bool CDlgDownloadFinish::FirstIsFolder() const {
  if (m_items.empty()) return false;
  const DWORD attributes = GetFileAttributesW(m_items.front().localPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The first entry becomes the default button and gets the main style, so the order matters. One
// file gives three buttons; one folder gives open and close; several items or none give
// open-folder and close.
std::vector<int> CDlgDownloadFinish::Buttons() const {
  if (m_items.size() != 1) return {kOpenFolder, kClose};
  if (FirstIsFolder()) return {kOpen, kClose};
  return {kOpen, kOpenFolder, kClose};
}

BOOL CDlgDownloadFinish::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(350, 180, true);
  SetDefaultButtons(Buttons().front(), kClose);
  return TRUE;
}

void CDlgDownloadFinish::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int w = c.right - c.left;
  AddLabel(kIcon, c.left + 20, c.top + 55, c.left + 70, c.top + 105);
  if (CUILabel* name = AddLabel(kName, c.left + 80, c.top + 60, c.left + 80 + w - 100, c.top + 82))
    name->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  if (CUILabel* status = AddLabel(kStatus, c.left + 80, c.top + 85, c.left + 80 + w - 100, c.top + 107))
    status->SetTextStyle(0);
  const std::vector<int> buttons = Buttons();
  const int n = static_cast<int>(buttons.size());
  int x = c.left + (w - 80 * n - 10) / 2;
  const int top = c.bottom - 42;
  for (int id : buttons) {
    AddButton(id, x, top, x + 80, top + 27);
    // Moves on by the button's 80 pixels plus a gap of 10.
    x += 90;
  }
}

void CDlgDownloadFinish::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kStatus, L"com_dlg_gray");
  SetLabelFont(kName, L"com_dlg_bold");
  // Frees the icon of an earlier run, so that dressing the box again does not leak it.
  delete m_pIcon;
  m_pIcon = nullptr;
  if (m_items.empty()) {
    TUIImageInfo image;
    // The clone gives the box a copy of its own, which it can delete without touching the loaded
    // image.
    if (LoadImage(L"Tavelo.png", image)) m_pIcon = image.pImage->Clone();
  } else if (m_icons) {
    m_pIcon = m_icons(m_items.front().cloudPath);
  }
  // Also done when m_pIcon is null, so that the label does not keep a pointer to the icon deleted
  // above.
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon))) icon->SetImage(m_pIcon);
  bool first = true;
  for (int id : Buttons()) {
    DressButton(id, first);
    first = false;
  }
}

void CDlgDownloadFinish::InitControlTexts() {
  SetControlText(kFrameTitle, L"下载完成");
  SetControlText(kStatus, m_nPartial != 0 ? L"已经下载了部分文件。" : L"已经下载完成。");
  std::wstring name;
  if (!m_items.empty()) {
    std::wstring path = m_items.front().localPath;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    // Trailing separators are already gone, so a folder path ending in one still yields its last
    // name and not an empty string.
    const size_t cut = path.find_last_of(L"\\/");
    name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    // The number counts the named item too: three items starting with a.txt give "a.txt 等 3 项".
    if (m_items.size() > 1) {
      wchar_t more[32];
      std::swprintf(more, 32, L" 等 %d 项", static_cast<int>(m_items.size()));
      name += more;
    }
  }
  SetControlText(kName, name.c_str());
  SetControlText(kOpen, L"打开");
  SetControlToolTip(kOpen, L"直接打开该文件");
  SetControlText(kOpenFolder, L"打开文件夹");
  SetControlToolTip(kOpenFolder, L"打开所在文件夹");
  SetControlText(kClose, L"关闭");
  SetControlToolTip(kClose, L"关闭");
}

void CDlgDownloadFinish::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  const std::wstring first = m_items.empty() ? L"" : m_items.front().localPath;
  if (id == kOpen) {
    if (!m_items.empty()) {
      if (FirstIsFolder()) {
        ShellExecuteW(m_hWnd, L"open", L"explorer", first.c_str(), nullptr, SW_SHOWNORMAL);
      } else {
        // A downloaded file goes to the desktop's opener as a document, never started.
        win::OpenAsDocument(first);
      }
    }
    EndDialog(IDOK);
  } else if (id == kOpenFolder) {
    if (!m_items.empty()) {
      // The /select switch makes Explorer open the containing folder with the item highlighted.
      const std::wstring select = L"/select, " + first;
      ShellExecuteW(m_hWnd, L"open", L"explorer", select.c_str(), nullptr, SW_SHOWNORMAL);
    }
    EndDialog(IDOK);
  } else if (id == kClose || id == kFrameClose) {
    EndDialog(IDCANCEL);
  } else {
    // Other clicks leave here, so the shell is notified only when the dialog is ending.
    return;
  }
  if (!first.empty()) SHChangeNotify(SHCNE_UPDATEITEM | SHCNE_UPDATEDIR, SHCNF_PATHW, first.c_str(), nullptr);
}
