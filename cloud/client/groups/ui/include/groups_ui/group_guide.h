// CDlgGroupGuide: the join guide "加入共享群", a modal dialog shown once after start-up when the
// user belongs to no group. It offers up to five recommended groups with their logos, all
// checked, and joins the checked ones.
//
//   init: view handler registered with the engine, the manager's RequestGuideGroups
//   1329 (wParam success, lParam the number of the manager's list, taken here; any other number
//        does nothing):
//        failed or empty --> WM_CLOSE
//        else one logo request per group with a logo address ("<cache>/<gid>.jpg", size
//        "256_256"); none --> the buttons stay empty
//   OnThumbnailReady (engine's notification thread): the logo file kept; the last one in
//        --> 1330 posted
//   1330: the first five groups on buttons 1002-1006: logo, name, tooltip, check mark
//   "确定": the checked buttons' groups to JoinGroups; WM_CLOSE
//   close, Esc: WM_CLOSE. WM_CLOSE ends the dialog with result 1.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "dialogs/com_skin_dialog.h"
#include "front/thumbs.h"
#include "groups/group_records.h"

namespace desk {
class ZErozeimpl;
}

namespace skydesk {

class CCloudCmdGroup;

// What the guide needs of the engine binding: its view-handler registration and logo requests.
class IGroupGuideEngine {
 public:
  virtual ~IGroupGuideEngine() = default;
  virtual void AddObserver(desk::NetDiskViewHandler* handler) = 0;
  virtual void RemoveObserver(desk::NetDiskViewHandler* handler) = 0;
  virtual void SetThumbSize(const std::wstring& sizeText) = 0;
  virtual void AddThumbItems(const std::vector<skyapi::ThumbRequestRecord>& records) = 0;
};

// The guide's engine over skydesk's binding object.
class BindingGuideEngine : public IGroupGuideEngine {
 public:
  explicit BindingGuideEngine(desk::ZErozeimpl& binding) : m_binding(binding) {}
  void AddObserver(desk::NetDiskViewHandler* handler) override;
  void RemoveObserver(desk::NetDiskViewHandler* handler) override;
  void SetThumbSize(const std::wstring& sizeText) override;
  void AddThumbItems(const std::vector<skyapi::ThumbRequestRecord>& records) override;

 private:
  desk::ZErozeimpl& m_binding;
};

// Posted by the guide to itself once every logo is in.
constexpr UINT WM_GROUP_GUIDE_LOGOS = WM_USER + 306;

class CDlgGroupGuide : public CComSkinDialog, public desk::NetDiskViewHandler {
 public:
  enum : int { kPicture = 1001, kFirstGroup = 1002, kLastGroup = 1006, kJoin = 1007 };
  static constexpr UINT kTemplateId = 257;
  static constexpr int kWidth = 594;
  static constexpr int kHeight = 403;
  static constexpr int kButtons = kLastGroup - kFirstGroup + 1;
  // The picture area the dialog is dragged by.
  static constexpr int kDragBand = 280;

  CDlgGroupGuide(HWND parent, CCloudCmdGroup& groups, IGroupGuideEngine& engine);
  ~CDlgGroupGuide() override;

  // The group placed on a button, or null.
  const CloudGroupInfo* GroupOf(int buttonId) const;
  size_t RecommendedCount();
  bool WaitingForLogos();

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override { PostMessageW(GetHWND(), WM_CLOSE, 0, 0); }

  // NetDiskViewHandler: a requested picture is stored (the engine's notification thread).
  void OnThumbnailReady(const std::wstring& requestedPath, const std::wstring& file) override;

 protected:
  void OnClose() override;
  void OnDestroy() override;

 private:
  void OnRecommendedGroups(WPARAM success, LPARAM list);
  void OnLogosReady();
  bool m_bClosing = false;
  LRESULT HitTest(LPARAM lParam);

  CCloudCmdGroup& m_groups;
  IGroupGuideEngine& m_engine;
  bool m_bObserving = false;
  std::atomic<HWND> m_hSelf{nullptr};  // read on the notification thread
  std::map<int, CloudGroupInfo> m_buttons;
  std::vector<std::unique_ptr<Gdiplus::Image>> m_logos;  // the buttons' icons
  std::mutex m_lock;  // the waiting flag, both maps and the list
  bool m_bWaitingForLogos = false;
  std::map<std::wstring, std::wstring> m_logoPaths;  // upper-cased local path -> group id
  std::map<std::wstring, std::wstring> m_logoFiles;  // group id -> downloaded file ("" until in)
  std::vector<CloudGroupInfo> m_recommended;
};

}  // namespace skydesk
