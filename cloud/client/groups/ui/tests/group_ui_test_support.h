// What the group window tests share: engine bindings of both managers that record what they
// are handed, a host that records the application calls, a prompt answered from a script,
// scratch folders, pumping, and pictures of the windows when GROUPS_UI_PICTURES names a folder.
#pragma once
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/file_operate_prompt.h"
#include "dialogs_test_support.h"
#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "safebox/safebox_manager.h"
#include "win/text.h"
#include "win/window.h"

namespace groups_ui_test {

using dlgtest::PumpOnce;
using dlgtest::PumpUntil;

// The text of a dialog's control ("<none>" when the dialog has no such control).
inline std::wstring TextOf(CSkinDialog& dialog, int id) {
  CUIControl* control = dialog.GetControl(id);
  return control != nullptr ? std::wstring(control->GetText().GetData()) : L"<none>";
}

// Pumps until the window is destroyed.
inline bool Gone(HWND hwnd) {
  return PumpUntil([hwnd] { return !IsWindow(hwnd); });
}

// Saves a picture of a window when GROUPS_UI_PICTURES names a folder.
inline void Picture(HWND hwnd, const std::string& name) { dlgtest::SaveWindowPicture(hwnd, "GROUPS_UI_PICTURES", name, true); }

// A scratch folder below the system's temporary folder, removed with the object (its name holds
// no "groups": the group paths are split at the first one).
class Scratch {
 public:
  Scratch() {
    root_ = std::filesystem::temp_directory_path() /
            ("vexa_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(root_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::wstring Root() const { return win::Utf8ToWide(root_.string()); }
  // A file of `bytes` bytes at the relative path (folders made on the way).
  std::wstring File(const std::string& relative, size_t bytes) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return win::Utf8ToWide(path.string());
  }
  std::wstring Folder(const std::string& relative) {
    std::filesystem::create_directories(root_ / relative);
    return win::Utf8ToWide((root_ / relative).string());
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path root_;
};

class GroupBinding : public skydesk::IGroupEngineBinding {
 public:
  explicit GroupBinding(std::wstring root) : root_(std::move(root)) {}
  std::wstring GetDiskRoot() override { return root_; }
  void AddObserver(void*) override {}
  void RemoveObserver(void*) override {}
  // A path below the mirror root is the personal-space path after it.
  std::wstring ToCloudPath(const std::wstring& localPath) override {
    return localPath.rfind(root_ + L"/", 0) == 0 ? localPath.substr(root_.size()) : localPath;
  }
  void SetThumbSize(const std::wstring& sizeText) override { thumbSize = sizeText; }
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>& added) override {
    thumbs.insert(thumbs.end(), added.begin(), added.end());
  }
  void GroupAddDownload(const std::wstring& remotePath, const std::wstring& gid, const std::wstring&,
                        const std::wstring& localFolder) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      downloads.push_back({localFolder, gid, remotePath});
    }
    if (onDownload) onDownload(Upload{localFolder, gid, remotePath});
  }
  void GroupQueueUpload(const std::wstring& localPath, const std::wstring&, const std::wstring& gid,
                        const std::wstring& remotePath) override {
    std::lock_guard<std::mutex> hold(lock);
    uploads.push_back({localPath, gid, remotePath});
  }
  void GroupCancelUpload(const std::wstring& remotePath, const std::wstring&) override {
    std::lock_guard<std::mutex> hold(lock);
    cancelled.push_back(remotePath);
  }
  void GroupCancelDownload(const std::wstring&, const std::wstring&, int) override {}
  int GetFolderFlag(const std::wstring&) override { return -1; }

  struct Upload {
    std::wstring local, gid, remote;
  };
  std::mutex lock;
  std::vector<Upload> uploads;
  std::vector<Upload> downloads;  // local: the folder written into
  std::function<void(const Upload&)> onDownload;  // on the caller's thread, after the record
  std::vector<std::wstring> cancelled;
  std::wstring thumbSize;
  std::vector<skydesk::GroupThumbItem> thumbs;

 private:
  std::wstring root_;
};

class SafeBoxBinding : public skydesk::ISafeBoxEngineBinding {
 public:
  explicit SafeBoxBinding(std::wstring root) : root_(std::move(root)) {}
  std::wstring GetDiskRoot() override { return root_; }
  void CleanSafeBoxThumbnails() override {}
  void SetThumbSize(const std::wstring&) override {}
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>&) override {}
  std::wstring ToCloudPath(const std::wstring& localPath) override { return localPath; }
  int GetFolderFlag(const std::wstring&) override { return -1; }
  void SafeBoxAddDownload(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void SafeBoxCancelDownload(const std::wstring&, const std::wstring&, int) override {}
  void SafeBoxAddUpload(const std::wstring&, const std::wstring& remotePath, const std::wstring&) override {
    uploads.push_back(remotePath);
  }
  void SafeBoxCancelUpload(const std::wstring& remotePath) override { cancelled.push_back(remotePath); }
  std::vector<std::wstring> uploads, cancelled;

 private:
  std::wstring root_;
};

class RecordingHost : public skydesk::IGroupDialogHost {
 public:
  void SetPreventSleep(const std::wstring& key, bool on) override { sleep.push_back((on ? L"+" : L"-") + key); }
  int RefreshSyncStatus() override { return syncStatus; }
  void PostSyncState(int state) override { posted.push_back(state); }
  void OpenClientLink(const std::wstring& key) override { links.push_back(key); }
  bool IsSyncRunning() override { return syncRunning; }
  bool syncRunning = true;
  // The viewer: the call recorded, `whileViewing` run as the viewer would run its loop, then
  // `lastPicture` (or the start) given back.
  struct PictureCall {
    std::wstring gid;
    std::vector<std::wstring> keys;
    std::wstring start;
  };
  bool ViewGroupPictures(HWND, const std::wstring& gid, const std::vector<std::wstring>& keys,
                         const std::wstring& start, std::wstring& last) override {
    if (!hasViewer) return false;
    pictureCalls.push_back({gid, keys, start});
    if (whileViewing) whileViewing();
    last = lastPicture.empty() ? start : lastPicture;
    return true;
  }
  bool HasPropertiesWindow() override { return hasProperties; }
  void ShowProperties(HWND, const std::vector<std::wstring>& keys) override { properties.push_back(keys); }
  // The copy window: offered when `copyWindow`, its downloads written down.
  struct CopyToLocal {
    std::vector<FileCopyItem> items;
    std::wstring sourceFolder, target;
  };
  bool copyWindow = false;
  std::vector<CopyToLocal> copiesToLocal;
  bool CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                        const std::wstring& target) override {
    if (!copyWindow) return false;
    copiesToLocal.push_back({items, sourceFolder, target});
    return true;
  }
  std::vector<std::wstring> sleep, links;
  std::vector<int> posted;
  int syncStatus = 0;
  bool hasViewer = true, hasProperties = true;
  std::vector<PictureCall> pictureCalls;
  std::function<void()> whileViewing;
  std::wstring lastPicture;
  std::vector<std::vector<std::wstring>> properties;
};

// Answers the name-clash prompt from a script (the last answer repeats) and records it.
class ScriptedPrompt : public IFileOperatePrompt {
 public:
  int Run(HWND, const FileOperatePromptTexts& texts, bool& checked) override {
    shown.push_back(texts);
    checked = tick;
    if (answers.empty()) return 2;
    const int answer = answers.front();
    if (answers.size() > 1) answers.erase(answers.begin());
    return answer;
  }
  std::vector<FileOperatePromptTexts> shown;
  std::vector<int> answers{0};
  bool tick = false;
};

}  // namespace groups_ui_test
