/*
 * Carries uploads and downloads from queue to end. A transfer waits as a record, becomes a
 * numbered task in Launch, stays in tasks_ while it runs, and leaves when a later engine step
 * collects it or a cancel takes it. Tasks call back into this class while they run, so those
 * callbacks mark the task in done_, failed_ or ticking_, and DownloadAndCompareStep and
 * MaintainUploadTasks act on the marks afterwards, outside the task's own call. lock_ guards the
 * queues, the list and the marks; ownersLock_ guards the map that leads a reply to its task. The
 * remaining methods pass calls between the tasks and the engine.
 */
#include "parts/transfer_parts.h"

#include <algorithm>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "request/command_table.h"
#include "win/time.h"

namespace skyapi {

namespace {

enum ItemState : int { kItemUploading = 3, kItemDownloading = 5 };

}  // namespace

TransferParts::TransferParts(CLocalStoreMgr& engine, EngineSettings& settings) : engine_(engine), settings_(settings) {}

// Tasks are cleared explicitly so that they go while the other members, such as owners_ and
// paths_, still exist. lock_ is held meanwhile and std::mutex is not recursive, so a task's
// destructor must not call a method here that takes lock_.
TransferParts::~TransferParts() {
  std::lock_guard<std::mutex> hold(lock_);
  // Readings still on the preparer are not wanted any more.
  for (Ahead& next : ahead_)
    if (next.job) next.job->dropped.store(true);
  tasks_.clear();
}

void TransferParts::QueueUpload(const std::wstring& localPath, const CloudNode& item) {
  bool first = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Read before the push and under the same lock: of two threads that queue at the same moment,
    // just one sees the empty queue and posts the wake-up.
    first = queuedUploads_.Empty();
    queuedUploads_.Push(localPath, item);
  }
  // One wake-up for a queue that was empty: the step then starts what the slots take, and
  // every upload that ends steps the engine again (a queue of many thousand files posted
  // as many steps at once).
  if (first) engine_.PostMessage(WM_TIMER_MSG);
}

// Posts for each download, unlike QueueUpload. A signed-in step swaps out the whole queue at once,
// so surplus wake-ups simply find it empty.
void TransferParts::QueueDownload(const CloudNode& item, const std::wstring& localPath) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    queued_.push_back({true, item, localPath});
  }
  engine_.PostMessage(WM_TIMER_MSG);
}

// Moves the matching tasks out of the list and hands their ownership to the caller, so they are
// destroyed after lock_ is released. The match function runs under lock_ and must not call a
// method that takes it. logFormat must hold exactly one string placeholder, for the server path.
std::vector<std::unique_ptr<CSyncFile>> TransferParts::TakeTasks(const std::function<bool(CSyncFile&)>& match,
                                                                  const wchar_t* logFormat) {
  std::vector<std::unique_ptr<CSyncFile>> taken;
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (!match(**it)) {
      ++it;
      continue;
    }
    engine::WriteSyncLog(0, logFormat, (*it)->GetItem().serverPath);
    ForgetPath(**it);
    // Taken before Unlist, which erases the list node that the iterator stands on.
    auto next = std::next(it);
    taken.push_back(Unlist(it));
    it = next;
  }
  return taken;
}

void TransferParts::CancelDownloadTasksUnder(const std::wstring& localPath) {
  // The download progress record does not recompute for each task that leaves, only once
  // after them.
  const bool running = RunningDownloadCount() > 0;
  ProgressTracker& progress = engine_.DownloadTracker();
  // The value read before the cancel decides both the suspend and its release. Asking again
  // afterwards could give 0 and leave the tracker suspended.
  if (running) progress.Suspend(true);
  TakeDownloadsUnder(localPath);
  if (running) {
    progress.Suspend(false);
    progress.Recalculate();
  }
  // The end-of-check step: with nothing left to download the cloud check ends.
  if (engine_.State() == kStateCheckCloud && RunningDownloadCount() == 0) engine_.StepCheckCloud();
}

// Covers records that are not tasks yet. They have no entry in tasks_ or paths_, so removing the
// record and its requested mark is enough. The match function gets the local path and runs under
// lock_.
std::vector<std::pair<CloudNode, std::wstring>> TransferParts::TakeQueuedDownloads(
    const std::function<bool(const std::wstring&)>& match, const wchar_t* logFormat) {
  std::vector<std::pair<CloudNode, std::wstring>> taken;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = queued_.begin(); it != queued_.end();) {
      if (it->download && match(it->localPath)) {
        engine::WriteSyncLog(0, logFormat, it->item.serverPath);
        taken.emplace_back(it->item, it->localPath);
        it = queued_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& [item, path] : taken) ForgetRequestedDownload(item.serverPath);
  return taken;
}

// Returns item and local path of everything it ended, queued records first and then running tasks.
// The pairs are copies, because the task objects are destroyed when this method returns.
std::vector<std::pair<CloudNode, std::wstring>> TransferParts::TakeDownloadsUnder(const std::wstring& localPath) {
  // Downloads queued in this step and not started yet end too: a cancel that follows its
  // request at once would otherwise miss it.
  auto out = TakeQueuedDownloads([&](const std::wstring& path) { return IsUnderRoot(localPath, path); },
                                 L"[EVENT] download cancel. delete %s\r\n");
  const auto ended = TakeTasks(
      [&](CSyncFile& t) { return t.IsDownload() && IsUnderRoot(localPath, t.GetLocalFile()); },
      L"[EVENT] download cancel. delete %s\r\n");
  for (const auto& task : ended) {
    ForgetRequestedDownload(task->GetItem().serverPath);
    out.emplace_back(task->GetItem(), task->GetLocalFile());
  }
  return out;
}

// A finished download still in the list does not count, nor does the excepted item itself,
// whatever its ASCII case: with except \a\X.txt, a pending \a\x.txt is passed over. Queued records
// carry no transfer kind, so each download among them is considered.
bool TransferParts::DownloadPendingUnder(const std::wstring& serverPath, const std::wstring& except) {
  const auto counts = [&](const CloudNode& item) {
    return IsUnderRoot(serverPath, item.serverPath) && !SameIgnoringAsciiCase(item.serverPath, except);
  };
  std::lock_guard<std::mutex> hold(lock_);
  for (const Queued& q : queued_)
    if (q.download && counts(q.item)) return true;
  // The list holds started tasks only (waiting uploads are records in their own queue).
  for (const auto& task : tasks_)
    if (task->IsDownload() && task->GetKind() == kTransferSync && done_.count(task.get()) == 0 &&
        counts(task->GetItem()))
      return true;
  return false;
}

// Downloads are taken out of the list at once, while uploads that have begun are only told to
// abandon. Those stay listed until DropEndedUploads collects them from failed_.
void TransferParts::EndSyncTransfers() {
  // Downloads queued and not started yet end too: they would start at the next sign-in,
  // which may be another account's.
  TakeQueuedDownloads([](const std::wstring&) { return true; }, L"[EVENT] download cancel. cancel all %s\r\n");
  const auto downloads = TakeTasks([](CSyncFile& t) { return t.IsDownload() && t.GetKind() == kTransferSync; },
                                   L"[EVENT] download cancel. cancel all %s\r\n");
  for (const auto& task : downloads) ForgetRequestedDownload(task->GetItem().serverPath);
  std::vector<CSyncUploadFile*> abandoned;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& task : tasks_)
      if (!task->IsDownload() && task->GetKind() == kTransferSync && task->GetItem().started &&
          done_.count(task.get()) == 0)
        abandoned.push_back(static_cast<CSyncUploadFile*>(task.get()));
  }
  // Outside the lock: a failing task tells this host (UploadFailed).
  for (CSyncUploadFile* task : abandoned) task->Abandon();
}

// Number 0 means that no upload was started, so there is nothing to look for. The vector TakeTasks
// returns is not kept, which destroys the task here, after the lock is released.
void TransferParts::DropUploadTask(uint32_t taskNumber) {
  if (taskNumber == 0) return;
  TakeTasks([&](CSyncFile& t) { return !t.IsDownload() && t.GetTaskNumber() == taskNumber; },
            L"[EVENT] upload cancel. delete uploading task %s\r\n");
}

// An upload in one of the three states below has a request on its way to the service, and the
// answer is then no. With no listed task for the path, for example while the upload is still a
// queued record, the answer is yes. The path is compared exactly.
bool TransferParts::UploadCancellable(const std::wstring& serverPath) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& task : tasks_) {
    if (task->IsDownload() || task->GetItem().serverPath != serverPath) continue;
    const int state = task->State();
    if (state == kUploadAddrSent || state == kUploadCommitSent || state == kUploadAddSent) return false;
  }
  return true;
}

// launching_ covers transfers that have left a queue and are not in tasks_ yet. One queued
// download counts as 1 in queued_, then 1 in launching_, then 1 in tasks_; without the middle term
// the sum would drop to 0 for a moment and look idle. Finished tasks count until a step removes
// them.
size_t TransferParts::RunningTasks() {
  std::lock_guard<std::mutex> hold(lock_);
  return tasks_.size() + queued_.size() + queuedUploads_.Size() + ahead_.size() + launching_;
}

// Uploads in ahead_ are only being prepared and still wait for a slot, so they count as queued.
size_t TransferParts::QueuedUploads() {
  std::lock_guard<std::mutex> hold(lock_);
  return queuedUploads_.Size() + ahead_.size();
}

size_t TransferParts::QueuedUploadBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return queuedUploads_.PackedBytes();
}

// A user value of 0 selects the configured limit, which is raised to at least 1 so that uploads
// cannot stall completely. Paused uploads remain in runningUploads_, so their number is added:
// with tasks_up 3 and 2 paused the result is 5, which leaves three for uploads that move. A user
// value of 50 is cut to 20.
uint32_t TransferParts::UploadSlots() {
  const int64_t user = std::clamp<int64_t>(settings_.user.Get(L"tasks_up"), 0, 20);
  const uint32_t slots = user != 0 ? static_cast<uint32_t>(user) : std::max<uint32_t>(settings_.maxUploadReq, 1);
  return slots + engine_.GetPausedUploads();
}

// The caller holds lock_. listed_ keeps an iterator for each task so that it can be found and
// removed without a search; TaskList must therefore be a container whose iterators survive the
// insertion and removal of other elements.
CSyncFile* TransferParts::Enlist(std::unique_ptr<CSyncFile> task) {
  CSyncFile* raw = task.get();
  tasks_.push_back(std::move(task));
  listed_[raw] = std::prev(tasks_.end());
  ++(raw->IsDownload() ? runningDownloads_ : runningUploads_);
  return raw;
}

// The way out of the list for a single task; the caller holds lock_ and has already called
// ForgetPath. The pointer must leave each of the mark sets too, or a later step would use a
// destroyed task. A new set of task pointers needs its erase here.
std::unique_ptr<CSyncFile> TransferParts::Unlist(TaskList::iterator it) {
  std::unique_ptr<CSyncFile> task = std::move(*it);
  tasks_.erase(it);
  CSyncFile* raw = task.get();
  listed_.erase(raw);
  done_.erase(raw);
  failed_.erase(raw);
  ticking_.erase(raw);
  unstarted_.erase(raw);
  prioritised_.erase(raw);
  --(raw->IsDownload() ? runningDownloads_ : runningUploads_);
  return task;
}

// Called from within the task's own call, so the task is only marked here. DropEndedUploads
// removes it later.
void TransferParts::UploadFailed(CSyncFile& task) {
  std::lock_guard<std::mutex> hold(lock_);
  // Group and safe-box tasks have lists of their own.
  if (listed_.count(&task) != 0) failed_.insert(&task);
}

// The mark stays until DownloadAndCompareStep finds that the task no longer awaits a tick.
void TransferParts::TickWanted(CSyncFile& task) {
  std::lock_guard<std::mutex> hold(lock_);
  if (listed_.count(&task) != 0) ticking_.insert(&task);
}

// Fills the free slots, taking prepared uploads first because they left the queue earlier; this
// keeps the queue's order. With 3 slots and 1 upload running, two are launched. Launch takes lock_
// itself and so has to run outside the block.
void TransferParts::StartQueuedUploads() {
  const uint32_t slots = UploadSlots();
  for (;;) {
    Queued next{false, CloudNode{}, std::wstring()};
    {
      std::lock_guard<std::mutex> hold(lock_);
      // The clamp protects the cast: a count of -1 would become 4294967295 as unsigned and block
      // every start.
      if (static_cast<uint32_t>(std::max(runningUploads_.load(), 0)) >= slots) break;
      if (!ahead_.empty()) {
        Ahead& first = ahead_.front();
        next.localPath = std::move(first.localPath);
        next.item = std::move(first.item);
        next.prepared = std::move(first.job);
        next.preparedTick = first.tick;
        ahead_.pop_front();
      } else if (!queuedUploads_.Pop(next.localPath, next.item)) {
        break;
      }
      // Tells Launch to take back the launching_ count raised on the next line. The two must go
      // together, or RunningTasks stays wrong.
      next.fromQueue = true;
      ++launching_;
    }
    Launch(next);
  }
  // Comes after the slots are filled, so that preparation goes to uploads that still have to wait.
  PrepareAhead();
}

// Moves records from the queue to ahead_ until kPreparedAhead of them are there. Without a running
// preparer they stay in the queue and start unprepared.
void TransferParts::PrepareAhead() {
  FilePreparer* preparer = FilePreparation();
  if (!preparer || !preparer->Running()) return;
  for (;;) {
    std::shared_ptr<PreparedFile> job;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (ahead_.size() >= kPreparedAhead || queuedUploads_.Empty()) return;
      Ahead next;
      queuedUploads_.Pop(next.localPath, next.item);
      // Runs with lock_ held, so it must not come back into a method that takes lock_. It may
      // yield no job; the record then still moves to ahead_ and is launched without a preparation.
      next.job = CSyncUploadFile::NewPreparation(*this, next.localPath, next.item);
      next.tick = GetTickCount();
      // A second reference, since the record is moved away. The job is shared by ahead_ and the
      // preparer, which is why the destructor sets a flag in it instead of deleting it.
      job = next.job;
      ahead_.push_back(std::move(next));
    }
    if (job) preparer->Submit(std::move(job));
  }
}

// The order matters: failed and finished tasks leave first and free their slots, waiting tasks are
// ticked, then new transfers start. Before sign-in, or in the stop state, the cleaning up still
// happens but nothing is launched, and queued records stay where they are.
void TransferParts::DownloadAndCompareStep() {
  std::vector<Queued> starting;
  std::vector<std::unique_ptr<CSyncFile>> finished;
  std::vector<CSyncFile*> ticking;
  const uint32_t state = engine_.State();
  const bool signedIn = state >= kStateLoginOk && state != kStateStop;
  DropEndedUploads();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Transfers wait for the sign-in.
    if (signedIn) {
      starting.swap(queued_);
      for (Queued& q : starting) q.fromQueue = true;
      // Raised under the same lock as the swap, so RunningTasks does not miss these records on
      // their way to the list.
      launching_ += starting.size();
    }
    // Finished tasks leave the list here, outside their calls.
    const std::vector<CSyncFile*> done(done_.begin(), done_.end());
    for (CSyncFile* task : done) {
      auto it = listed_.find(task);
      if (it == listed_.end()) continue;
      ForgetPath(*task);
      finished.push_back(Unlist(it->second));
    }
    done_.clear();
    // Copied after the finished tasks are unlisted, so none of those is ticked. Tick runs without
    // the lock because a task may call back into TickWanted or OnTransferFinished, which take it.
    ticking.assign(ticking_.begin(), ticking_.end());
  }
  // Destroys the finished tasks outside lock_ and before replacements start.
  finished.clear();
  // Tasks waiting to ask again; the list only changes on this thread, in this step.
  const uint32_t now = GetTickCount();
  for (CSyncFile* task : ticking) {
    task->Tick(now);
    if (!task->AwaitsTick()) {
      std::lock_guard<std::mutex> hold(lock_);
      ticking_.erase(task);
    }
  }
  for (Queued& q : starting) Launch(q);
  if (signedIn) StartQueuedUploads();
}

// Removes uploads marked by UploadFailed and reports each to UploadEnded. The report runs without
// lock_, while the local vector still keeps the tasks alive.
void TransferParts::DropEndedUploads() {
  std::vector<std::unique_ptr<CSyncFile>> ended;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A copy, because Unlist erases from failed_ during the loop. A task that is also in done_
    // keeps its mark until the finished ones are unlisted.
    const std::vector<CSyncFile*> failed(failed_.begin(), failed_.end());
    for (CSyncFile* task : failed) {
      // A finished task leaves with the other finished ones.
      if (done_.count(task) != 0) continue;
      auto it = listed_.find(task);
      if (it == listed_.end()) continue;
      engine::WriteSyncLog(0, L"[upload][%u] Del DirtyTask\r\n", task->GetTaskNumber());
      ForgetPath(*task);
      ended.push_back(Unlist(it->second));
    }
  }
  // In the order the tasks began (their numbers grow).
  std::sort(ended.begin(), ended.end(),
            [](const auto& a, const auto& b) { return a->GetTaskNumber() < b->GetTaskNumber(); });
  for (const auto& task : ended) UploadEnded(task->GetItem(), task->GetLocalFile());
}

// Starts uploads that Launch listed but that had not begun.
void TransferParts::MaintainUploadTasks() {
  DropEndedUploads();
  std::vector<CSyncUploadFile*> waiting;
  bool prioritised = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    prioritised = !prioritised_.empty();
    // The cast holds because Launch inserts nothing but uploads into unstarted_.
    for (CSyncFile* task : unstarted_) waiting.push_back(static_cast<CSyncUploadFile*>(task));
  }
  std::sort(waiting.begin(), waiting.end(),
            [](const CSyncFile* a, const CSyncFile* b) { return a->GetTaskNumber() < b->GetTaskNumber(); });
  // The list changes only on this thread, so the pointers stay good.
  for (CSyncUploadFile* task : waiting) {
    if (!task->GetItem().started) {
      // While a prioritised upload exists, the others wait. Skipping the erase below keeps them in
      // unstarted_ for the next call.
      if (prioritised && !task->IsPriority()) continue;
      CacheUpdate(SyncLocalPath(task->GetItem().serverPath), task->GetItem(), kItemUploading);
      task->DoSync();
    }
    std::lock_guard<std::mutex> hold(lock_);
    unstarted_.erase(task);
  }
}

// Turns a record into a listed task and starts it. For a download whose local target is already
// being written, the running task is returned instead of a new one. A finished task still in the
// list does not block a new download.
CSyncFile* TransferParts::Launch(const Queued& q) {
  if (q.download) {
    // One target has one running download: a second would write the same partial file and
    // fail the first (or itself) with a data error for a download that succeeds.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& task : tasks_)
      if (task->IsDownload() && done_.count(task.get()) == 0 && task->GetLocalFile() == q.localPath) {
        engine::WriteSyncLog(0, L"[download] already running, not started again: %s\r\n", q.item.serverPath);
        // This early exit must lower launching_ as well, since no task will be listed for the
        // record.
        if (q.fromQueue) --launching_;
        return task.get();
      }
  }
  std::unique_ptr<CSyncFile> task;
  if (q.download)
    task = std::make_unique<CSyncDownloadFile>(*this, engine_.EngineThreadId(), q.item);
  else {
    auto upload = std::make_unique<CSyncUploadFile>(*this, engine_.EngineThreadId(), q.item);
    if (q.baseHash) upload->SetBase(*q.baseHash);
    if (q.prepared) upload->TakePreparation(q.prepared, q.preparedTick);
    task = std::move(upload);
  }
  task->SetLocalFile(q.localPath);
  // Set before the path is registered, because paths_ stores the number and ForgetPath later
  // compares it.
  task->SetTaskNumber(Commands().NextSeq());
  CSyncFile* raw = task.get();
  if (q.download) paths_.AddDownloadingPath(q.item.serverPath);
  else paths_.AddUploadingPath(q.item.serverPath, raw->GetTaskNumber());
  {
    std::lock_guard<std::mutex> hold(lock_);
    Enlist(std::move(task));
    // Under the same lock as Enlist, so the transfer is counted exactly once at each moment.
    if (q.fromQueue) --launching_;
  }
  // Controls asked for earlier are applied once the task is listed and before it starts. An ended
  // task is merely marked, so raw can still be read after StartTask.
  if (!TakeAskedControls(*raw)) StartTask(raw);
  if (!q.download && !raw->GetItem().started) {
    // Paused before it began: MaintainUploadTasks starts it.
    std::lock_guard<std::mutex> hold(lock_);
    unstarted_.insert(raw);
  }
  return raw;
}

// Bypasses the queue and the slot limit, yet the task counts as running, so queued uploads hold
// back until the count falls below the limit again. The returned number is the one DropUploadTask
// accepts.
uint32_t TransferParts::StartUploadNow(const std::wstring& localPath, const CloudNode& item,
                                      const std::wstring* baseHash) {
  return Launch(Queued{false, item, localPath, baseHash})->GetTaskNumber();
}

void TransferParts::StartTask(CSyncFile* raw) {
  if (raw->IsDownload()) {
    auto* download = static_cast<CSyncDownloadFile*>(raw);
    const int started = download->Start();
    // A result of 0 means the download goes on and will report its end later. Otherwise it ended
    // inside Start, 1 being success, and the engine is told here before the task is marked for
    // removal.
    if (started != 0) {
      FinishedTransfer finished{true, raw->GetItem(), raw->GetLocalFile(), raw->GetTaskNumber(), 0};
      engine_.OnTransferFinished(finished, started == 1 ? kErrOk : download->StartErrorType(), 0, std::wstring());
      std::lock_guard<std::mutex> hold(lock_);
      done_.insert(raw);
    }
  } else {
    static_cast<CSyncUploadFile*>(raw)->DoSync();
  }
}

// The tree object is created on the first request and reused by later ones, so its settings are
// read once.
void TransferParts::RequestCloudTree() {
  if (!tree_) {
    int pageSize = 2000;
    tree_ = std::make_unique<CloudTree>(*this, settings_.nodePagePath, pageSize);
  }
  tree_->ReqGetAllNodes();
}

// A reply that arrives before a tree was ever requested is ignored.
void TransferParts::OnTreeReply(CmdContext* context) {
  if (tree_) tree_->OnCommand(*context);
}

// An upload removes the path entry only if the entry still carries its own number. If paths_ names
// task 15 for a path and the older task 12 leaves, the entry stays, so the running upload is not
// forgotten.
void TransferParts::ForgetPath(const CSyncFile& task) {
  if (task.IsDownload()) paths_.RemoveDownloadingPath(task.GetItem().serverPath);
  else if (paths_.UploadTaskOf(task.GetItem().serverPath) == task.GetTaskNumber())
    paths_.RemoveUploadingPath(task.GetItem().serverPath);
}

CSyncFile* TransferParts::OwnerOf(uint32_t sequence) {
  std::lock_guard<std::mutex> hold(ownersLock_);
  auto it = owners_.find(sequence);
  return it == owners_.end() ? nullptr : it->second;
}

// The owner map has a lock of its own, so a task can register or forget commands even while lock_
// is held.
void TransferParts::CommandOwned(CSyncFile& task, uint32_t sequence) {
  std::lock_guard<std::mutex> hold(ownersLock_);
  owners_[sequence] = &task;
}

void TransferParts::CommandsForgotten(CSyncFile& task, const std::vector<uint32_t>& sequences) {
  std::lock_guard<std::mutex> hold(ownersLock_);
  for (uint32_t sequence : sequences) {
    auto it = owners_.find(sequence);
    // The owner is compared too, so a task cannot remove a sequence that now belongs to another
    // one.
    if (it != owners_.end() && it->second == &task) owners_.erase(it);
  }
}

void TransferParts::GroupTransferStep() {
  // The cache folder is asked for only when there is group work: before the sync starts the
  // configured root may still be being set by the client thread.
  if (groups_.Idle() && !groups_.HasRequests()) return;
  groups_.Step(engine_.GetCacheDir() + L"/groups", engine_.EngineThreadId(), [this] { return Commands().NextSeq(); });
}

std::wstring TransferParts::SafeBoxCacheFolder() { return engine_.GetCacheDir() + L"/safebox"; }

// Without a host configuration apiHost stays empty and the step runs all the same.
void TransferParts::SafeBoxStep() {
  std::wstring apiHost;
  if (auto config = engine_.Environment().HostConfig()) apiHost = config->api.http;
  safeBox_.Step(apiHost, engine_.EngineThreadId(), [this] { return Commands().NextSeq(); });
}

// False tells the caller that no task owns the sequence and the reply is not consumed here.
bool TransferParts::OnTransferReply(CmdContext* context) {
  CSyncFile* owner = OwnerOf(context->sequence);
  if (!owner) return false;
  owner->OnCommand(*context);
  return true;
}

bool TransferParts::DropProtectedTransfer(uint32_t sequence) {
  // A corrupt reply to a task's own command goes to the task, which asks again or ends with
  // the failure; dropped, it would leave the task waiting for ever. Replies that no task
  // owns are dropped.
  return OwnerOf(sequence) == nullptr;
}

void TransferParts::OnBlockProgress(uint32_t, uint32_t sequence, uint32_t bytesDone) {
  if (CSyncFile* owner = OwnerOf(sequence)) owner->OnBlockProgress(sequence, bytesDone);
}

// Both callers of the download hooks report a failed move themselves ("file in use" as the
// download's end, or the engine's 3001 path), so the rules here do not report it again.
ConflictHost TransferParts::Conflicts() {
  return ConflictHost{engine_.Journal(), [this](const std::wstring& serverPath) { return SyncLocalPath(serverPath); },
                      nullptr, conflictTime_,
                      [this](const std::wstring& from, const std::wstring& to) { MovedAside(from, to); }};
}

// Fills the report hook that Conflicts leaves empty, because here a file in use has to be reported
// from within the move.
bool TransferParts::MoveConflictAside(const std::wstring& localPath) {
  ConflictHost host = Conflicts();
  host.reportInUse = [this](const std::wstring& path) { HandleSyncError(kErrFileUsing, 0, path); };
  return RenameConflictCopy(localPath, host);
}

bool TransferParts::ResolveDownloadConflict(const CloudNode& item, const std::wstring& localPath) {
  ConflictHost host = Conflicts();
  // The qualified name selects the free function; unqualified, the lookup would stop at this
  // member, which takes other parameters.
  return skyapi::ResolveDownloadConflict(localPath, item, host);
}

std::wstring TransferParts::FindLocalCopy(const CloudNode& item) {
  ConflictHost host = Conflicts();
  return FindLocalCopySource(item, host);
}

void TransferParts::CacheUpdate(const std::wstring& path, const CloudNode& item, int state) {
  // The base class is named explicitly, since a plain CacheUpdate would call this method again
  // without end. The same holds for CacheProgress below.
  NoEngineParts::CacheUpdate(path, item, state);
}

void TransferParts::CacheProgress(const CloudNode& item, uint64_t bytes, int state) {
  NoEngineParts::CacheProgress(item, bytes, state);
}

CmdMgr& TransferParts::Commands() { return engine_.Commands(); }
bool TransferParts::IsStopEvent() { return engine_.IsStopEvent(); }

void TransferParts::ReportTaskEvent(int kind, const CloudNode& item, int event) {
  // Group and safe-box transfers report to the client as callbacks 4001 and 4501: queued,
  // progress and the successful end (ended 1); failures come through their finish step.
  const uint32_t ended = event == kEventDownloadEnded || event == kEventUploadEnded ? 1 : 0;
  // Checked before the kind, so an item with a group context is reported as a group transfer
  // whatever its kind is.
  if (!item.groupContext.empty()) {
    engine_.NotifyGroupEvent(item.serverPath, item.groupContext, ended, static_cast<uint32_t>(item.percent), 0, 0);
    return;
  }
  if (kind == kTransferSafeBox) {
    engine_.NotifySafeBoxEvent(item.serverPath, item.nid, ended, static_cast<uint32_t>(item.percent), 0, 0);
    return;
  }
  // For the remaining transfers just the two progress events reach the status cache; the end is
  // handled through OnTransferFinished.
  if (event == kEventDownloadProgress) CacheProgress(item, item.transferred, kItemDownloading);
  if (event == kEventUploadProgress) CacheProgress(item, item.transferred, kItemUploading);
}

// The task is still inside its own call, so its data is copied for the engine and the task is only
// marked. The engine is called before lock_ is taken because it may come back into methods that
// lock.
void TransferParts::OnTransferFinished(CSyncFile* task, int type, int code, const std::wstring& text) {
  FinishedTransfer finished{task->IsDownload() != 0, task->GetItem(), task->GetLocalFile(), task->GetTaskNumber(),
                            task->GetNewVersion()};
  engine_.OnTransferFinished(finished, type, code, text);
  std::lock_guard<std::mutex> hold(lock_);
  // Needs no listed_ check, as UploadFailed does: the step skips pointers that are not listed.
  done_.insert(task);
}

void TransferParts::NotifySafeBoxEvent(const std::wstring& serverPath, const std::wstring&, const std::wstring& nid,
                                       int finished, int value, int type, int code) {
  engine_.NotifySafeBoxEvent(serverPath, nid, static_cast<uint32_t>(finished), static_cast<uint32_t>(value),
                             static_cast<uint32_t>(type), static_cast<uint32_t>(code));
}

void TransferParts::NotifyGroupEvent(const std::wstring& serverPath, const std::wstring&,
                                     const std::wstring& groupContext, int finished, int value, int type, int code) {
  engine_.NotifyGroupEvent(serverPath, groupContext, static_cast<uint32_t>(finished), static_cast<uint32_t>(value),
                           static_cast<uint32_t>(type), static_cast<uint32_t>(code));
}

void TransferParts::NotifyTaskInfo(CSyncFile*) { engine_.NotifyTaskInfo(); }
void TransferParts::AddPausedTask(bool download) { engine_.AddPausedTask(download ? 1 : 0); }
void TransferParts::RemovePausedTask(bool download) { engine_.RemovePausedTask(download ? 1 : 0); }

int TransferParts::RunningUploadCount() { return runningUploads_.load(); }

int TransferParts::RunningDownloadCount() { return runningDownloads_.load(); }

// Each instant upload enters both pairs of counters, and the notification follows once all four
// are up to date.
void TransferParts::AddInstantUpload(uint64_t bytes) {
  FinishCounters& stats = engine_.FinishStats();
  ++stats.fastCount;
  ++stats.unsavedCount;
  stats.fastBytes += bytes;
  stats.unsavedBytes += bytes;
  engine_.NotifyFastUploadStats();
}

void TransferParts::AddSavedBytes(uint64_t bytes) {
  // The rate counter takes a signed 32-bit number, so a larger amount is capped: 3221225472 bytes
  // count as 2147483647 instead of turning negative.
  engine_.UploadRate().AddBytes(static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX)));
}

bool TransferParts::IsSyncPath(const std::wstring& localPath) { return engine_.IsSyncPath(localPath); }
std::wstring TransferParts::FilesDir() { return engine_.GetCacheDir() + L"/files"; }

// Server paths use backslashes, while GetLocalPath is given forward slashes: \docs\a.txt is passed
// as /docs/a.txt.
std::wstring TransferParts::SyncLocalPath(const std::wstring& serverPath) {
  std::wstring relative = serverPath;
  for (wchar_t& c : relative)
    if (c == L'\\') c = L'/';
  return engine_.GetLocalPath(relative);
}

void TransferParts::HandleSyncError(int kind, int code, const std::wstring& path) {
  engine_.HandleSyncError(static_cast<uint32_t>(kind), static_cast<uint32_t>(code), path, nullptr);
}

int TransferParts::EngineState() { return static_cast<int>(engine_.State()); }
void TransferParts::ChangeState(int state) { engine_.ChangeState(static_cast<uint32_t>(state)); }
void TransferParts::HandleSyncError(int kind, int code) { HandleSyncError(kind, code, std::wstring()); }

void TransferParts::CompareCloud(NodeMap& nodes) {
  if (compare_) compare_(nodes);
}

void TransferParts::ArmVersionTimer(uint32_t tick) { engine_.VersionTimer().tick = tick; }
void TransferParts::ArmPollTimer(uint32_t tick) { engine_.PollTimer().tick = tick; }
int TransferParts::CometMode() { return engine_.CometMode(); }
uint32_t TransferParts::KnownServerVersion() { return static_cast<uint32_t>(engine_.UserDetail().ver); }
void TransferParts::RequestUserInfo(int flag) { engine_.RequestUserInfo(flag); }
void TransferParts::OnServerTime(uint32_t serverTime) { engine_.OnServerTime(serverTime); }
void TransferParts::CountStat(int event, int value, int state) {
  engine_.Stats().Count(event, value, static_cast<uint32_t>(state), nullptr);
}

}  // namespace skyapi
