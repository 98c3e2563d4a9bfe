// Task status records: the reference-counted records that carry the state of the
// transfer tasks (progress, sync errors) from the application to every window that
// shows it, and the message that carries them.
//
// One record is posted to several windows at once and each lets go of it on its own:
//   1. the maker holds the first reference and releases it once it has handed the record on;
//   2. whoever posts the record to a window adds one reference for that window first
//      (PostTaskStatus: the reference goes to PostedRecords and the message carries its number);
//   3. a window that receives WM_TASK_STATUS releases the record exactly once after
//      handling it, also when it ignores the kind (TaskStatusMessage does this);
//   4. a holder that keeps the last record holds a reference of its own and releases it
//      when a newer record replaces it.
// The count changes only atomically, so AddRef and Release may run on any thread; the
// values of a record are not changed after it has been posted.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/posted_records.h"
#include "win/user.h"

// wParam = the kind of status (the application's numbers), lParam = the number of a window's
// reference handed out by PostTaskStatus, or 0 for no record. The windows are found by other
// processes of the user too: a number this process did not hand out carries no record.
constexpr UINT WM_TASK_STATUS = WM_USER + 2001;

class CTaskStatusInfo {
 public:
  CTaskStatusInfo() = default;
  CTaskStatusInfo(const CTaskStatusInfo&) = delete;
  CTaskStatusInfo& operator=(const CTaskStatusInfo&) = delete;

  // Returns the new count.
  int AddRef();
  // Deletes the record (its subclass part included) when the count reaches 0.
  void Release();
  int RefCount() const { return m_refs.load(); }
  // The base answers true for any other record; subclasses compare records of their own class.
  virtual bool IsEqual(const CTaskStatusInfo* other) const;

 protected:
  virtual ~CTaskStatusInfo() = default;  // records live on the heap and die through Release

 private:
  std::atomic<int32_t> m_refs{1};  // the maker's reference
};

// Transfer progress, filled from the engine's 1324-byte status record.
class CTaskStatusProgressInfo : public CTaskStatusInfo {
 public:
  static constexpr size_t kStatusRecordSize = 1324;
  // A new record with one reference (the caller releases it).
  static CTaskStatusProgressInfo* Create() { return new CTaskStatusProgressInfo(); }
  // Takes the values out of a status record (little-endian 32-bit fields at fixed
  // offsets). A record shorter than kStatusRecordSize fills nothing and answers false;
  // when the count of running tasks (firstSum) is 0 or less the nine values stay 0.
  bool FillFromStatus(const uint8_t* status, size_t size);
  bool IsEqual(const CTaskStatusInfo* other) const override;

  int32_t percent = 0;    // 0..100 when published
  int32_t firstSum = 0;   // files to transfer, uploads plus downloads
  int32_t secondSum = 0;
  int32_t value24 = 0;
  int32_t thirdSum = 0;   // files done, uploads plus downloads
  int32_t value20 = 0;
  int32_t value12 = 0;
  int32_t value16 = 0;
  int32_t value8 = 0;
  int32_t state = 6;      // engine state; 6 in a fresh record

 private:
  CTaskStatusProgressInfo() = default;
};

// A sync error to show: its text, the file concerned (error code 10) and whether the
// client retries the error by itself.
class CTaskStatusSyncErrorInfo : public CTaskStatusInfo {
 public:
  static CTaskStatusSyncErrorInfo* Create() { return new CTaskStatusSyncErrorInfo(); }
  bool IsEqual(const CTaskStatusInfo* other) const override;

  std::wstring text;
  std::wstring path;
  bool retry = false;

 private:
  CTaskStatusSyncErrorInfo() = default;
};

// Adds the window's reference and posts the record; when the post fails the reference
// is taken back at once, so a dead window leaks nothing.
bool PostTaskStatus(HWND window, WPARAM kind, CTaskStatusInfo* record);

// For a status window going away, once it is no longer registered for the broadcast:
// takes the WM_TASK_STATUS messages still queued for it and releases their records (the
// window system drops a destroyed window's posted messages without a look at them).
// Answers how many were taken.
size_t ReleaseQueuedTaskStatus(HWND window);

// One window's reference to a record while its WM_TASK_STATUS travels; released with it.
struct TaskStatusReference {
  explicit TaskStatusReference(CTaskStatusInfo* held) : record(held) {}
  ~TaskStatusReference() {
    if (record != nullptr) record->Release();
  }
  TaskStatusReference(const TaskStatusReference&) = delete;
  TaskStatusReference& operator=(const TaskStatusReference&) = delete;
  CTaskStatusInfo* record;
};

// The receiving side of WM_TASK_STATUS: takes the reference of one message for the handler
// and releases it exactly once when it goes out of scope.
class TaskStatusMessage {
 public:
  explicit TaskStatusMessage(LPARAM lParam)
      : m_hold(PostedRecords<TaskStatusReference>::Take(static_cast<std::uintptr_t>(lParam))) {}
  TaskStatusMessage(const TaskStatusMessage&) = delete;
  TaskStatusMessage& operator=(const TaskStatusMessage&) = delete;
  CTaskStatusInfo* get() const { return m_hold ? m_hold->record : nullptr; }
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(get());
  }
  // The record with the window's reference, for a holder that keeps it (and releases it).
  CTaskStatusInfo* Detach() {
    if (!m_hold) return nullptr;
    CTaskStatusInfo* record = m_hold->record;
    m_hold->record = nullptr;
    m_hold.reset();
    return record;
  }

 private:
  std::unique_ptr<TaskStatusReference> m_hold;
};
