// The file manager's folder window for a person: the folder's entries, one row each, with
// a file or folder square and the overlay that the registered identifiers give it, asked
// again every second so that the overlays follow the engine; a right-click on a row opens
// that entry's context menu and runs the picked command.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "filemanager/host.h"
#include "win/gdiplus.h"
#include "win/user.h"

namespace filemanager {

// An icon file as the overlay identifiers name it (the 32-bit images of an .ico file;
// the first one is taken). Null when the file is missing or not such an icon.
std::unique_ptr<Gdiplus::Bitmap> LoadIconFile(const std::wstring& path);

class FolderView {
 public:
  static constexpr int kRowHeight = 22;
  static constexpr int kWidth = 420;

  explicit FolderView(std::wstring folder);
  // Reads the entries and asks the overlays again.
  void Refresh();
  void Paint(Gdiplus::Graphics& g, int width, int height);
  // The entry's full path at a client y, or empty.
  std::wstring PathAt(int y) const;
  // The row at a client y, or -1.
  int RowAt(int y) const;
  // Selects a row (with `add`, toggles it and keeps the others); -1 clears the selection.
  void Select(int row, bool add);
  std::vector<std::wstring> SelectedPaths() const;
  const std::wstring& Folder() const { return m_folder; }
  // Shows another folder (the selection is cleared).
  void SetFolder(std::wstring folder);
  bool IsFolderRow(int row) const;
  int Height() const { return static_cast<int>(m_rows.size()) * kRowHeight + 8; }
  // Draws the view into a PNG file.
  bool SavePicture(const std::wstring& file);

 private:
  struct Row {
    std::wstring name;
    bool folder = false;
    const OverlayHandler* overlay = nullptr;
    bool selected = false;
  };
  Gdiplus::Bitmap* IconFor(const OverlayHandler& h);

  std::wstring m_folder;
  OverlaySet m_overlays;
  std::vector<Row> m_rows;
  std::vector<std::pair<std::wstring, std::unique_ptr<Gdiplus::Bitmap>>> m_icons;
};

// Shows the window and runs its message loop until it is closed; the exit code.
int RunFolderWindow(const std::wstring& folder);
// Listens, as the folder window does, for the shell change notes about the folder and its
// entries, and prints for each note "<name>\t<icon file>,<index>" (or "<name>\t-") with the
// overlay the entry has then; first "watching <folder>" once listening. Runs until ended.
int WatchFolder(const std::wstring& folder);

}  // namespace filemanager
