#include "backup/commands.h"

#include "backup/batch.h"
#include "backup/file_cache.h"
#include "backup/message_window.h"
#include "foundation/file_util.h"
#include "win/user.h"

namespace backup {

namespace {

void PostToAutoBackup(UINT message, int id) {
  if (HWND target = FindMessageWindow(kAutoBackupWindowTitle)) PostMessageW(target, message, static_cast<WPARAM>(id), 0);
}

void PostToNotify(UINT message, int id, LPARAM lParam) {
  if (HWND target = FindWindowW(kNotifyWindowClass, nullptr)) PostMessageW(target, message, static_cast<WPARAM>(id), lParam);
}

}  // namespace

// ---- base ----

int CBackupCommandBase::State() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state_;
}

void CBackupCommandBase::SetState(int state) {
  std::lock_guard<std::mutex> hold(lock_);
  state_ = state;
}

void CBackupCommandBase::SetTask(std::shared_ptr<IBackupTask>) { SetState(kCmdTaskSet); }
bool CBackupCommandBase::Start() {
  SetState(kCmdStarted);
  return false;
}
bool CBackupCommandBase::Stop() {
  SetState(kCmdStopped);
  return false;
}
void CBackupCommandBase::OnTaskEnd(bool, bool failed) { SetState(failed ? kCmdFailed : kCmdEnded); }

std::wstring CBackupCommandBase::GetParam(int key) const {
  const auto it = params_.find(key);
  return it == params_.end() ? L"" : it->second;
}

bool CBackupCommandBase::Merge(const std::shared_ptr<CBackupCommandBase>&) { return false; }

void CBackupCommandBase::SetParams(const std::wstring& localPath, const std::wstring& cloudFolder) {
  params_[kParamLocal] = localPath;
  params_[kParamCloud] = cloudFolder;
}

// ---- backup ----

CBackupCommandBackup::~CBackupCommandBackup() = default;

void CBackupCommandBackup::SetTask(std::shared_ptr<IBackupTask> task) {
  CBackupCommandBase::SetTask(task);
  task_ = std::dynamic_pointer_cast<CBackupTaskItemBase>(task);
}

bool CBackupCommandBackup::Start() {
  if (!task_) return false;
  CBackupCommandBase::Start();
  return task_->Start(weak_from_this());
}

bool CBackupCommandBackup::Stop() {
  if (!task_) return false;
  CBackupCommandBase::Stop();
  return task_->Stop();
}

void CBackupCommandBackup::OnTaskEnd(bool ok, bool failed) {
  if (task_) CBackupCommandBase::OnTaskEnd(ok, failed);
}

bool CBackupCommandBackup::Merge(const std::shared_ptr<CBackupCommandBase>& other) {
  auto* backup = dynamic_cast<CBackupCommandBackup*>(other.get());
  if (!other || other->Kind() != Kind() || !backup) return false;
  if (auto* composite = dynamic_cast<CBackupCompositeTaskItem*>(task_.get())) {
    composite->Add(backup->task_);
    return true;
  }
  auto composite = std::make_shared<CBackupCompositeTaskItem>();
  composite->Add(task_);
  composite->Add(backup->task_);
  task_ = composite;
  params_.clear();
  return true;
}

// ---- automatic backup ----

void CBackupCommandAutoBackup::SetTask(std::shared_ptr<IBackupTask> task) {
  CBackupCommandBackup::SetTask(std::move(task));
  PostToAutoBackup(WM_AUTOBACKUP_STATUS, id_);
}

bool CBackupCommandAutoBackup::Start() {
  const bool ok = CBackupCommandBackup::Start();
  PostToAutoBackup(WM_AUTOBACKUP_STARTED, id_);
  return ok;
}

bool CBackupCommandAutoBackup::Stop() {
  const bool ok = CBackupCommandBackup::Stop();
  PostToAutoBackup(WM_AUTOBACKUP_STOPPED, id_);
  return ok;
}

void CBackupCommandAutoBackup::OnTaskEnd(bool ok, bool failed) {
  CBackupCommandBackup::OnTaskEnd(ok, failed);
  PostToAutoBackup(WM_AUTOBACKUP_ENDED, id_);
  if (failed) PostToAutoBackup(WM_AUTOBACKUP_FAILED, id_);
}

// ---- 3rd save and delete ----

void CBackupCommand3rdSave::OnTaskEnd(bool ok, bool failed) {
  CBackupCommandBackup::OnTaskEnd(ok, failed);
  PostToNotify(WM_BACKUP_3RDSAVE_RESULT, id_, ok ? 1 : 0);
}

void CBackupCommand3rdSave::PostFileSaved(const std::wstring& localPath) {
  HWND target = FindWindowW(kNotifyWindowClass, nullptr);
  if (!target) return;
  const WPARAM text = MakeOwnString(localPath);
  if (!PostMessageW(target, WM_IPC_FILE_SAVED, static_cast<WPARAM>(id_), static_cast<LPARAM>(text))) {
    std::wstring unused;
    TakeOwnString(text, unused);
  }
}

bool CBackupCommandDeleteFile::Start() {
  const std::wstring path = GetParam(kParamDelete);
  if (!path.empty() && FileExistsLong(CString(path.c_str())) && !IsDirectoryLong(CString(path.c_str())))
    DeleteFileForce(CString(path.c_str()));
  PostToNotify(WM_BACKUP_3RDSAVE_RESULT, id_, 0);
  return true;
}

bool CBackupCommandDeleteFile::Merge(const std::shared_ptr<CBackupCommandBase>& other) {
  return other && other->GetId() != 0;
}

// ---- registry ----

CBackupTaskRegistry& GetBackupTaskRegistry() {
  static CBackupTaskRegistry registry;
  return registry;
}

std::shared_ptr<IBackupTask> CBackupTaskRegistry::CreateTaskItem(const std::wstring& cloudFolder,
                                                                 const std::wstring& localPath, bool desktop) {
  if (IsDirectoryLong(CString(localPath.c_str()))) {
    std::shared_ptr<CBackupFolderTaskItem> item = desktop ? std::make_shared<CBackupDesktopFolderTaskItem>()
                                                          : std::make_shared<CBackupFolderTaskItem>();
    item->SetPaths(localPath, cloudFolder);
    return item;
  }
  std::shared_ptr<CBackupSingleFileTaskItem> item = desktop ? std::make_shared<CBackupDesktopSingleFileTaskItem>()
                                                            : std::make_shared<CBackupSingleFileTaskItem>();
  item->SetPaths(localPath, cloudFolder);
  return item;
}

int CBackupTaskRegistry::CreateAutoBackupCommand(const std::wstring& cloudFolder, const std::wstring& localPath,
                                                 bool desktop) {
  auto command = std::make_shared<CBackupCommandAutoBackup>();
  const int id = ++count_;
  command->SetId(id);
  command->SetParams(localPath, cloudFolder);
  commands_[id] = command;
  command->SetTask(CreateTaskItem(cloudFolder, localPath, desktop));
  return id;
}

int CBackupTaskRegistry::CreateAutoBackupCommandMulti(const std::map<std::wstring, std::wstring>& localToCloud,
                                                      bool desktop) {
  auto command = std::make_shared<CBackupCommandAutoBackup>();
  const int id = ++count_;
  command->SetId(id);
  commands_[id] = command;
  auto composite = std::make_shared<CBackupCompositeTaskItem>();
  for (const auto& [local, cloud] : localToCloud)
    if (FileExistsLong(CString(local.c_str()))) composite->Add(CreateTaskItem(cloud, local, desktop));
  command->SetTask(composite);
  return id;
}

std::shared_ptr<CBackupCommandBase> CBackupTaskRegistry::Get(int id) const {
  const auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : it->second;
}

bool CBackupTaskRegistry::Remove(int id) {
  const auto it = commands_.find(id);
  if (it == commands_.end() || it->second->GetId() != id) return false;
  CBackupFileCache::Instance().RemoveCommand(id);
  commands_.erase(it);
  return true;
}

void CBackupTaskRegistry::StopAll() {
  for (auto it = commands_.begin(); it != commands_.end();) {
    const std::shared_ptr<CBackupCommandBase> command = it->second;
    if (command->Stop())
      it = commands_.erase(it);
    else
      ++it;
  }
  if (commands_.empty()) count_ = 0;
}

int CBackupTaskRegistry::Register(const std::shared_ptr<CBackupCommandBase>& command) {
  const int id = ++count_;
  command->SetId(id);
  commands_[id] = command;
  command->Start();
  return id;
}

bool CBackupTaskRegistry::RunInstanceRequest(const InstanceRequest& request, std::vector<int>& ids) {
  if (request.source.empty() || !FileExistsLong(CString(request.source.c_str()))) return false;
  if (!IsValidCloudName(request.destination)) return false;
  if (!request.batch) {
    auto command = std::make_shared<CBackupCommand3rdSave>();
    command->SetParams(request.source, request.destination);
    if (IsDirectoryLong(CString(request.source.c_str())))
      command->SetTask(std::make_shared<CBackupFolderTaskItem>());
    else
      command->SetTask(std::make_shared<CBackup3rdSaveSingleFileTaskItem>());
    ids.push_back(Register(command));
    return true;
  }
  std::deque<std::shared_ptr<CBackupCommandBase>> queue;
  if (!ParseBakbatFile(request.source, queue)) return false;
  while (!queue.empty()) {
    std::shared_ptr<CBackupCommandBase> first = queue.front();
    queue.pop_front();
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->Kind() == first->Kind() && first->Merge(*it))
        it = queue.erase(it);
      else
        ++it;
    }
    ids.push_back(Register(first));
  }
  return true;
}

}  // namespace backup
