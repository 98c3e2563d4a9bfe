// skybar's context-menu handler (a different class from skyshell's of the same name).
//
// It offers its commands only while the older sync client runs: a window of class
// "VexaCLOUDMSGCENTER" and the cloud-bar window "{BCAF2C68-...}" must both exist (no program
// of this suite makes the first, so with the suite alone nothing is added), and skysync must
// answer its sync folder over the pipe. Inside the sync folder: a "Vexa云盘" submenu with
// upload-first (one file waiting to upload), share (two or more items, or one synced item),
// open-web and recover; outside it the single "保存到Vexa云盘". Each command goes to the
// cloud-bar window as its bar-protocol code.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "com/atlbase.h"
#include "com/shlobj.h"
#include "win/gdi.h"

namespace bar {

inline constexpr CLSID CLSID_SkybarContextMenu = {0x143B1A70, 0x77D9, 0x4398, {0xA4, 0x94, 0x14, 0x63, 0x24, 0xFF, 0x40, 0xE8}};
inline constexpr IID IID_IShellContextMenu = {0xC6FA73DD, 0x5BC5, 0x4748, {0xA4, 0x7B, 0xC2, 0xFA, 0x7C, 0x6B, 0xA9, 0x72}};
inline constexpr const wchar_t* kMessageCenterClass = L"VexaCLOUDMSGCENTER";

enum MenuItemId : int {
  kItemRoot = 2,         // "Vexa云盘", the submenu holder
  kItemShare = 3,        // "分享给好友"
  kItemOpenWeb = 4,      // "打开云盘网页版"
  kItemRecover = 5,      // "找回误删的文件"
  kItemSave = 6,         // "保存到Vexa云盘", outside the sync folder
  kItemUploadFirst = 7,  // "优先上传到Vexa云盘"
};

// Shell states of the pipe that the menu asks for.
constexpr int32_t kStateSynced = 2;
constexpr int32_t kStateWaitingUpload = 3;

struct IShellContextMenu : IDispatch {};

class CShellContextMenu : public com::CComObjectRoot,
                          public IShellContextMenu,
                          public IShellExtInit,
                          public IContextMenu {
 public:
  CShellContextMenu() = default;
  ~CShellContextMenu();

  HRESULT FinalConstruct();
  HRESULT InternalQueryInterface(REFIID iid, void** out);
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) override;
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) override;
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override;
  HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, LPSTR buffer, UINT capacity) override;

  // The senders, each to the cloud-bar window.
  HRESULT SendShare();
  // E_FAIL unless skydesk took the request (no window, or the send timed out or failed).
  HRESULT SendOpenWeb();
  HRESULT SendRecoverDeleted();
  HRESULT SendSaveToCloud();
  HRESULT SendUploadFirst();

  const std::vector<std::wstring>& Selection() const { return m_selection; }
  const std::wstring& SyncRoot() const { return m_syncRoot; }
  bool InSyncFolder() const;

 private:
  struct Item {
    std::wstring text;
    HBITMAP bitmap = nullptr;
  };
  bool InsertItem(HMENU menu, UINT position, int item, bool enabled, HMENU submenu);
  HRESULT InsertCloudSubmenu(HMENU menu, UINT index);
  HRESULT InsertSaveItem(HMENU menu, UINT index);
  bool ShareEnabled() const;
  bool UploadFirstEnabled() const;
  HRESULT Dispatch(int item);

  std::map<int, Item> m_items;
  std::map<int, int> m_commands;  // command offset -> item id
  std::vector<std::wstring> m_selection;
  std::wstring m_background;
  UINT m_firstId = 0, m_lastId = 0, m_highestId = 0;
  std::wstring m_syncRoot;
  uint64_t m_cursorWindow = 0;
};

}  // namespace bar
