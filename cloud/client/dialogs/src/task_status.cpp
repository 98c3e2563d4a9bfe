// Task status records: reference counts, the progress record's fields and equality.
#include "dialogs/task_status.h"

#include <cstring>

// Carries task status from a poster to a window's message handler in reference-counted records.
// PostTaskStatus adds a reference for the message and posts a number that stands for it, not the
// record's address. Whoever handles or drains the message gives that reference back through
// TaskStatusMessage, and the last Release deletes the record. A progress record is filled from the
// raw status bytes, and IsEqual compares two records by their contents.
int CTaskStatusInfo::AddRef() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

void CTaskStatusInfo::Release() {
  // fetch_sub returns the count before the subtraction, so 1 marks the last owner. The
  // acquire-release order makes the other owners' writes visible before the delete.
  if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool CTaskStatusInfo::IsEqual(const CTaskStatusInfo*) const { return true; }

namespace {
// Reads four bytes, lowest first, at any alignment: 10 27 00 00 (hex) gives 10000. The caller must
// have checked that offset + 3 lies inside the record.
int32_t At(const uint8_t* status, size_t offset) {
  uint32_t v = static_cast<uint32_t>(status[offset]) | static_cast<uint32_t>(status[offset + 1]) << 8 |
               static_cast<uint32_t>(status[offset + 2]) << 16 | static_cast<uint32_t>(status[offset + 3]) << 24;
  int32_t out = 0;
  std::memcpy(&out, &v, sizeof out);
  return out;
}
// Sums wrap as the engine's 32-bit counters do instead of overflowing.
int32_t Sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

bool CTaskStatusProgressInfo::FillFromStatus(const uint8_t* status, size_t size) {
  if (status == nullptr || size < kStatusRecordSize) return false;
  state = At(status, 0);
  const int32_t first = Sum(At(status, 8), At(status, 16));
  // With no positive sum only state is updated. The other fields keep their earlier values, and
  // the call still reports success.
  if (first <= 0) return true;
  percent = At(status, 28);
  firstSum = first;
  secondSum = Sum(At(status, 1108), At(status, 1112));
  value24 = At(status, 24);
  thirdSum = Sum(At(status, 12), At(status, 20));
  value20 = At(status, 20);
  value12 = At(status, 12);
  value16 = At(status, 16);
  value8 = At(status, 8);
  return true;
}

// Two records with the same percent and firstSum are equal even if value24 or the other sums
// differ. A record of another type, or null, is unequal.
bool CTaskStatusProgressInfo::IsEqual(const CTaskStatusInfo* other) const {
  const auto* p = dynamic_cast<const CTaskStatusProgressInfo*>(other);
  return p != nullptr && p->percent == percent && p->firstSum == firstSum;
}

bool CTaskStatusSyncErrorInfo::IsEqual(const CTaskStatusInfo* other) const {
  const auto* e = dynamic_cast<const CTaskStatusSyncErrorInfo*>(other);
  return e != nullptr && e->text == text;
}

bool PostTaskStatus(HWND window, WPARAM kind, CTaskStatusInfo* record) {
  if (record == nullptr) return PostMessageW(window, WM_TASK_STATUS, kind, 0) != FALSE;
  // This reference belongs to the message. The caller's own reference is untouched whether the
  // post succeeds or fails.
  record->AddRef();
  const std::uintptr_t number =
      PostedRecords<TaskStatusReference>::Hand(std::make_unique<TaskStatusReference>(record));
  if (PostMessageW(window, WM_TASK_STATUS, kind, static_cast<LPARAM>(number))) return true;
  PostedRecords<TaskStatusReference>::Take(number);  // and the reference with it
  return false;
}

size_t ReleaseQueuedTaskStatus(HWND window) {
  if (window == nullptr) return 0;  // a null filter would take other windows' messages
  size_t taken = 0;
  MSG m{};
  while (PeekMessageW(&m, window, WM_TASK_STATUS, WM_TASK_STATUS, PM_REMOVE)) {
    // The temporary takes over the message's reference and gives it back at the end of each pass.
    TaskStatusMessage dropped(m.lParam);
    ++taken;
  }
  return taken;
}
