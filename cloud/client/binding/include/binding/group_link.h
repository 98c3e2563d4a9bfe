// GroupEngineLink: the engine binding as the group manager needs it (IGroupEngineBinding).
//
// ZErozeimpl owns one (ZErozeimpl::GroupEngine) and hands the group manager's requests to
// skyapi's group queue and thumbnail queue. The way back runs through the same object:
//
//   CCloudCmdGroup::SetOwner(window, &binding.GroupEngine()) --AddObserver(manager)--> attached
//   engine thread:  callback 4001 --ZErozeimpl::OnTransferEvent, record read--> Deliver
//                        --> manager.OnGroupTransferEvent (every attached manager)
//   worker thread:  thumbnail notice --fan-out (a view handler of the link's own)-->
//                        manager.OnThumbnailReady (requested path, stored picture)
//   ZErozeimpl::ClearUserData (logout, account switch) --> OnSignOut --> manager.Reset
//
// Picture requests: the engine fetches only what its latest request names, so the link keeps
// every requester's pictures still awaited (the group manager's logos and thumbnails, the
// safe box's thumbnails, the group guide's logos). A requester's request replaces its own
// earlier one and names the others' awaited pictures of the same size as well; a picture
// leaves the set when the engine reports it stored, and all leave at sign-out. Pictures of
// another size are not named (the engine keeps one size and drops the rest when it changes);
// they go again with the next request of their size.
//
// An attached manager is called outside the link's lock, as the binding calls its views: a
// manager detached on one thread may still be inside an event that had started on another,
// so its owner keeps it until the engine is stopped (the process-wide manager lives until
// the process ends).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "front/thumbs.h"
#include "groups/group_engine.h"

namespace desk {

class ZErozeimpl;

// Reads the engine's 2960-byte group transfer record (callback 4001): remote path (1280
// units), group id at 2560 (64 units), percent at 2688, done flag at 2692, error category at
// 2696 and error code at 2700. False for a record that is cut short or names no file.
bool ReadGroupTransferRecord(const void* data, uint32_t length, skydesk::GroupTransferEvent& out);

// Who asks the engine for pictures through the link.
enum class PictureRequester : int { kGroups = 0, kSafeBox = 1, kGroupGuide = 2 };

class GroupEngineLink : public skydesk::IGroupEngineBinding {
 public:
  explicit GroupEngineLink(ZErozeimpl& binding);
  ~GroupEngineLink() override;
  GroupEngineLink(const GroupEngineLink&) = delete;
  GroupEngineLink& operator=(const GroupEngineLink&) = delete;

  // ---- IGroupEngineBinding ----
  std::wstring GetDiskRoot() override;
  // `manager` is the attaching manager as its skydesk::IGroupEngineObserver (SetOwner /
  // ClearOwner).
  void AddObserver(void* manager) override;
  void RemoveObserver(void* manager) override;
  std::wstring ToCloudPath(const std::wstring& localPath) override;
  void SetThumbSize(const std::wstring& sizeText) override;
  // The group manager's pictures.
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>& items) override;
  void GroupAddDownload(const std::wstring& remotePath, const std::wstring& gid, const std::wstring& host,
                        const std::wstring& localFolder) override;
  void GroupQueueUpload(const std::wstring& localPath, const std::wstring& host, const std::wstring& gid,
                        const std::wstring& remotePath) override;
  void GroupCancelUpload(const std::wstring& remotePath, const std::wstring& gid) override;
  void GroupCancelDownload(const std::wstring& remotePath, const std::wstring& gid, int deleteResume) override;
  int GetFolderFlag(const std::wstring& localPath) override;

  // ---- from the binding ----
  // Engine callback thread: one event of callback 4001, for every attached manager.
  void Deliver(const skydesk::GroupTransferEvent& event);
  // User-interface thread: the signed-in user leaves (logout or account switch).
  void OnSignOut();
  size_t AttachedCount();

  // ---- pictures of every requester ----
  void AddThumbItems(PictureRequester who, const std::vector<skydesk::GroupThumbItem>& items);
  // Replaces what `who` awaits at the engine's current size with `records` and asks the
  // engine for them together with everybody's awaited pictures of that size. The engine
  // fetches one size at a time: pictures of other sizes wait, and once the last awaited
  // picture of the current size is stored, the size asked for longest ago is asked next.
  void RequestPictures(PictureRequester who, const std::vector<skyapi::ThumbRequestRecord>& records);
  // Pictures still awaited, of every requester.
  size_t AwaitedPictureCount();

 private:
  // The link's view handler: the fan-out's thumbnail notices go to the attached managers.
  class ThumbRelay : public NetDiskViewHandler {
   public:
    explicit ThumbRelay(GroupEngineLink& link) : link_(link) {}
    void OnThumbnailReady(const std::wstring& path, const std::wstring& picture) override;

   private:
    GroupEngineLink& link_;
  };
  std::vector<skydesk::IGroupEngineObserver*> Attached();
  void PictureStored(const std::wstring& localPath);
  void WatchPictures();

  // Asks the engine for everybody's awaited pictures of `size`, `first` in front; false when
  // there were none.
  bool AskForSize(const std::wstring& size, const std::vector<skyapi::ThumbRequestRecord>& first);
  // Moves the engine on to a waiting size when nothing of the current one is awaited.
  void NextSize();
  bool AwaitingLocked() const;

  // size text -> local path asked for -> its record
  using AwaitedPictures = std::map<std::wstring, std::map<std::wstring, skyapi::ThumbRequestRecord>>;

  ZErozeimpl& binding_;
  ThumbRelay relay_{*this};
  std::mutex lock_;
  std::vector<skydesk::IGroupEngineObserver*> managers_;  // lock_
  bool relayAdded_ = false;                        // lock_
  std::mutex pictureLock_;
  std::array<AwaitedPictures, 3> awaited_;  // pictureLock_, by requester
  std::map<std::wstring, uint64_t> sinceBySize_;  // pictureLock_: when a size was first asked for
  uint64_t requestCount_ = 0;                     // pictureLock_
  std::wstring askedSize_;                        // pictureLock_: the size of the link's last request
};

}  // namespace desk
