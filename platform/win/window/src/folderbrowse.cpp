// The folder browser on Qt's file dialog (see win/folderbrowse.h).
#include "win/folderbrowse.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <cwchar>

#include "gdi_internal.h"
#include "picker_internal.h"

namespace {

// Runs a modal directory dialog for SHBrowseForFolderW and turns the chosen path into an item ID
// list. The caller's callback is given a hidden proxy window, not the dialog: messages sent there
// reach ProxyProc, which applies them to the dialog g_current points to. So the proxy has to exist
// before the dialog, and g_current has to be set before the first callback. A driver, when one is
// set, is handed the dialog from the event loop.
std::function<void(QFileDialog&)>& Driver() {
  static std::function<void(QFileDialog&)> driver;
  return driver;
}

class BrowseDialog final : public QFileDialog {
 public:
  BrowseDialog(BROWSEINFOW* info, HWND proxy) : info_(info), proxy_(proxy) {
    win::wnd::AddPicker(this);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (info->lpszTitle != nullptr) setWindowTitle(QString::fromWCharArray(info->lpszTitle));
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
      if (info_->lpfn == nullptr) return;
      // The list lives just as long as the callback runs; a callback that wants to keep it has to
      // copy it.
      LPITEMIDLIST pidl = ILCreateFromPathW(path.toStdWString().c_str());
      info_->lpfn(proxy_, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl), info_->lParam);
      ILFree(pidl);
    });
  }
  QString chosen;

  // An existing folder ends the run through QDialog::accept, which bypasses QFileDialog's own OK
  // handling. The path is stored first, because the caller reads it once exec has returned.
  void accept() override {
    const QStringList files = selectedFiles();
    const QString path = files.isEmpty() ? QString() : files.first();
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
      chosen = QFileInfo(path).absoluteFilePath();
      QDialog::accept();
      return;
    }
    // A typed name that is no folder: the callback decides whether the browser stays.
    if (info_->lpfn != nullptr) {
      const std::wstring typed = path.toStdWString();
      // Non-zero keeps the dialog open. Zero, or having no callback, falls through to reject, and
      // the caller gets null.
      if (info_->lpfn(proxy_, BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(typed.c_str()), info_->lParam) != 0)
        return;
    }
    reject();
  }
  ~BrowseDialog() override { win::wnd::RemovePicker(this); }

 private:
  BROWSEINFOW* info_;
  HWND proxy_;
};

BrowseDialog* g_current = nullptr;

LRESULT ProxyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_current != nullptr && (msg == BFFM_SETSELECTIONW || msg == BFFM_SETEXPANDED)) {
    QString path;
    // Non-zero wParam means lParam is a wide path string, zero means it is an item ID list.
    if (wParam) {
      path = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(lParam));
    } else {
      wchar_t buffer[MAX_PATH] = {};
      if (SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), buffer)) path = QString::fromWCharArray(buffer);
    }
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
      // Expanding shows the folder's content; selecting marks the folder in its parent.
      if (msg == BFFM_SETEXPANDED) {
        g_current->setDirectory(path);
      } else {
        g_current->setDirectory(QFileInfo(path).absolutePath());
        g_current->selectFile(path);
      }
    }
    return 0;
  }
  if (g_current != nullptr && msg == BFFM_SETSTATUSTEXTW) {
    g_current->setLabelText(QFileDialog::LookIn, QString::fromWCharArray(reinterpret_cast<const wchar_t*>(lParam)));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info) {
  if (info == nullptr) return nullptr;
  win::gdi::EnsureGuiApp();
  static const ATOM cls = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ProxyProc;
    wc.lpszClassName = L"SuiteFolderBrowser";
    return RegisterClassW(&wc);
  }();
  (void)cls;
  HWND proxy = CreateWindowExW(0, L"SuiteFolderBrowser", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  BrowseDialog dialog(info, proxy);
  // A browser opened during another one's run gives g_current back to the outer one when it ends.
  BrowseDialog* previous = g_current;
  g_current = &dialog;
  if (info->lpfn != nullptr) info->lpfn(proxy, BFFM_INITIALIZED, 0, info->lParam);
  // The timer fires once exec spins the event loop, so the driver meets a running dialog.
  if (Driver()) QTimer::singleShot(0, &dialog, [&dialog] { Driver()(dialog); });
  const int result = dialog.exec();
  g_current = previous;
  DestroyWindow(proxy);
  if (result != QDialog::Accepted || dialog.chosen.isEmpty()) return nullptr;
  if (info->pszDisplayName != nullptr) {
    const std::wstring name = QFileInfo(dialog.chosen).fileName().toStdWString();
    // wcsncpy pads with zeros up to its limit, so the caller's buffer must hold MAX_PATH
    // characters however short the name is.
    std::wcsncpy(info->pszDisplayName, name.c_str(), MAX_PATH - 1);
    info->pszDisplayName[MAX_PATH - 1] = 0;
  }
  return ILCreateFromPathW(dialog.chosen.toStdWString().c_str());
}

namespace win {
void SetFolderBrowserDriver(std::function<void(QFileDialog&)> driver) { Driver() = std::move(driver); }
}  // namespace win
