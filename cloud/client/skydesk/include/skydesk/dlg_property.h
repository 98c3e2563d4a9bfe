// CDlgProperty: the modal properties window ("%s 属性") of one or more items of the cloud
// space, or of the cloud root. Each path is read once when the paths are set; a path the
// client knows nothing of is left out. The rows (type, description, opens-with, location,
// size, used space, contains, created, modified) show only when their text is not empty.
//
// Window height and separator lines by what is shown:
//   one file      437  lines after the 2nd and the 4th shown row
//   one folder    400  a line after the 4th shown row (the cloud root counts as a folder)
//   several/none  300  no lines
//
// What the items are and how they are named comes through IPropertySource, so the texts
// and the layout are the same under the application and in tests.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"

class ZErozeimpl;
namespace skydesk {
class CCloudCmdGroup;
}

namespace desk {

// What the dialog shows of one item.
struct PropertyItem {
  bool folder = false;
  uint64_t modified = 0;  // FILETIME (UTC)
  uint64_t created = 0;   // FILETIME (UTC)
  uint64_t size = 0;      // bytes
  int files = 0;          // folders: files inside
  int folders = 0;        // folders: folders inside
  std::wstring path;
};

class IPropertySource {
 public:
  virtual ~IPropertySource() = default;
  // The item of a path: a shared group's cached listing for paths in a group's local
  // cache, else what the engine knows. False when neither knows the path.
  virtual bool DescribePath(const std::wstring& path, PropertyItem& item) = 0;
  virtual std::wstring DiskRoot() = 0;
  // The path as the user reads it (a group's own display path inside a group).
  virtual std::wstring DisplayPath(const std::wstring& path) = 0;
  virtual std::wstring TypeName(const std::wstring& path, bool folder) = 0;
  // The file description of the program's version resource when the path is a local
  // file that has one; empty otherwise.
  virtual std::wstring ProgramDescription(const std::wstring& path) = 0;
  // The program the extension opens with, else the first of its open-with list; empty
  // when there is none.
  virtual std::wstring OpensWith(const std::wstring& extension) = 0;
  // The item's 48-pixel picture; the caller owns it. Null when there is none.
  virtual Gdiplus::Image* ItemPicture(const std::wstring& path, bool folder) = 0;
};

// The source over the engine binding, the group manager, the file icons and the desktop's
// file associations.
std::unique_ptr<IPropertySource> MakeBindingPropertySource(ZErozeimpl& binding, skydesk::CCloudCmdGroup& groups);
// The dialog over that source on the paths, modal over `owner`.
void RunPropertyDialog(HWND owner, ZErozeimpl& binding, skydesk::CCloudCmdGroup& groups,
                       const std::vector<std::wstring>& paths);

// "1.5 KB (1,536 字节)".
std::wstring PropertySizeText(uint64_t bytes);
// "%04d年%02d月%02d日，%02d:%02d:%02d" in local time; a zero, all-ones or pre-1970 time
// counts as the start of 1970.
std::wstring PropertyDateText(uint64_t fileTime);
// The parent folder of a display path, without trailing backslashes ("" when it has none).
std::wstring DisplayParent(const std::wstring& displayPath);

// The field texts by control id (8001 the title, 1001 the name, the value ids of the rows).
std::map<int, std::wstring> PropertyFieldTexts(const std::vector<PropertyItem>& items, IPropertySource& source);

class CDlgProperty : public CComSkinDialog {
 public:
  enum : int {
    kPicture = 1000, kName = 1001, kFirstLine = 1020, kLastLine = 1022, kClose = 1023,
  };
  static constexpr UINT kTemplateId = 153;
  static constexpr int kWidth = 396;

  struct Row {
    int labelId;
    int valueId;
    const wchar_t* caption;
  };
  // The rows in display order.
  static const std::vector<Row>& Rows();

  CDlgProperty(HWND owner, IPropertySource& source);
  ~CDlgProperty() override;

  void SetPaths(const std::vector<std::wstring>& paths);
  const std::vector<PropertyItem>& Items() const { return m_items; }
  std::wstring GetFieldText(int id) const;
  // 437, 400 or 300 by the items.
  int WindowHeight() const;

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;

 private:
  // The rows after which a separator line follows, counted among the shown rows (1-based).
  std::vector<int> SeparatorRows() const;
  void Layout();

  IPropertySource& m_source;
  std::vector<PropertyItem> m_items;
  std::map<int, std::wstring> m_texts;
  std::unique_ptr<Gdiplus::Image> m_picture;
};

}  // namespace desk
