// The upload picker: the remembered folder, the choice of files and folders from the name
// box, and the rule that refuses folders where they make no sense.
#include "shell/upload_picker.h"

#include <algorithm>
#include <cwctype>

#include "foundation/file_util.h"
#include "foundation/ui_config.h"
#include "win/filepick.h"

namespace {

std::wstring Trim(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  const size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder == L"/" ? L"/" + name : folder + L"/" + name;
}

}  // namespace

CMyFileDialog::CMyFileDialog(BOOL, const wchar_t*, const wchar_t*, DWORD, const wchar_t* filter, HWND parent,
                             int foldersRefused, CUIConfig* config)
    : m_bFoldersRefused(foldersRefused), m_filter(filter != nullptr ? filter : L""), m_hParent(parent), m_pConfig(config) {
  if (config != nullptr) {
    const CString remembered = config->GetLastSelectFolder();
    if (!remembered.IsEmpty() && PathExists(remembered)) m_initialFolder = remembered.GetString();
  }
}

std::vector<std::wstring> CMyFileDialog::CollectSelection(const std::wstring& folder, const std::wstring& names,
                                                          int& noFolder) {
  noFolder = 1;
  std::vector<std::wstring> collected;
  if (folder.empty()) return collected;
  std::vector<std::wstring> entries;
  bool listed = false;
  size_t start = 0;
  while (start <= names.size()) {
    const size_t quote = names.find(L'"', start);
    const std::wstring piece = Trim(names.substr(start, quote == std::wstring::npos ? std::wstring::npos : quote - start));
    start = quote == std::wstring::npos ? names.size() + 1 : quote + 1;
    if (piece.empty()) continue;
    std::wstring path;
    if (piece[0] == L'/') {
      path = piece;  // a full path stands as it is
    } else {
      if (!listed) {
        entries = ListFolderNames(folder);
        listed = true;
      }
      for (const std::wstring& entry : entries) {
        if (!StartsWithNoCase(entry, piece)) continue;
        const size_t dot = entry.find_last_of(L'.');
        if (entry.size() == piece.size() || (dot != std::wstring::npos && dot == piece.size())) {
          path = Join(folder, entry);
          break;
        }
      }
      // A name beginning with "::" that no entry has (names may hold colons here) would be
      // an item of the Windows shell's namespace (a phone's pictures, say), which this
      // system does not have: it is left out of the choice, never taken as a file name.
      if (path.empty() && piece.rfind(L"::", 0) == 0) continue;
      if (path.empty()) path = Join(folder, piece);
    }
    if (std::find(collected.begin(), collected.end(), path) == collected.end()) collected.push_back(path);
  }
  for (const std::wstring& path : collected)
    if (IsDirectory(CString(path.c_str()))) noFolder = 0;
  return collected;
}

bool CMyFileDialog::OnOk(const std::wstring& folder, const std::wstring& names) {
  m_currentFolder = folder;
  m_chosen = CollectSelection(folder, names, m_bNoFolder);
  if (m_chosen.empty() || (!m_bNoFolder && m_bFoldersRefused == 1)) {
    m_chosen.clear();
    return false;
  }
  if (m_pConfig != nullptr) m_pConfig->SetLastSelectFolder(CString(folder.c_str()));
  return true;
}

INT_PTR CMyFileDialog::DoModal() {
  FilePickRequest request;
  request.owner = m_hParent;
  request.initialFolder = m_initialFolder;
  request.filter = m_filter;
  request.okText = m_okText;
  // The picker's own caption in the program's language (the toolkit's would be "Open").
  request.title = m_bFoldersRefused == 1 ? L"选择要上传的文件" : L"选择要上传的文件和文件夹";
  request.onOk = [this](const std::wstring& folder, const std::wstring& names) { return OnOk(folder, names); };
  request.onFolderChange = [this](const std::wstring& folder) { m_currentFolder = folder; };
  return RunFilePicker(request) ? IDOK : IDCANCEL;
}
