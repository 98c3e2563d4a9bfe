// The skinned message box and toast of the album feature, the picture backup and the
// picture viewer. The box is modal, follows the button sets and results of the Windows
// message box and can show up to three picture previews; the toast is a non-activating
// notice near the bottom of a window that closes itself after a time (at most one exists).
// Both take their look from skin files of the default package; the skin names below are a
// contract with it. A missing control is skipped: the box still runs with what the skin has.
// User-interface thread only.
#pragma once
#include <vector>

#include "mfc/cstring.h"
#include "ui/popup_window.h"

namespace skydesk {

// Skin files and names.
inline constexpr const wchar_t* kAlbumMessageBoxSkin = L"instagram\\skin_messagebox.xml";
inline constexpr const wchar_t* kAlbumMessageBoxReverseSkin = L"instagram\\skin_messagebox_reverse.xml";
inline constexpr const wchar_t* kBackupMessageBoxSkin = L"picture_bakcup\\skin_messagebox.xml";
inline constexpr const wchar_t* kBackupMessageBoxReverseSkin = L"picture_bakcup\\skin_messagebox_reverse.xml";
inline constexpr const wchar_t* kToastSkin = L"instagram\\skin_notifywnd.xml";
inline constexpr const wchar_t* kDefaultPhotoImage = L"instagram\\photo_default.png";
inline constexpr const wchar_t* kWarningImage = L"update_sts_warning.png";

// The timer that closes a box or a toast.
inline constexpr UINT_PTR kCloseTimer = 1234;

// Results, as of the Windows message box; 0 when the box was closed without an answer.
enum MessageBoxResult : int {
  kBoxNone = 0,
  kBoxOk = 1,
  kBoxCancel = 2,
  kBoxRetry = 4,
  kBoxYes = 6,
  kBoxNo = 7,
  kBoxClose = 8,
};

class CMessageBoxSkinWnd : public CUIXmlSkinWindow {
 public:
  CMessageBoxSkinWnd() = default;
  ~CMessageBoxSkinWnd() override;

  LPCWSTR GetWindowClassName() const override { return L"Vexapellor_instagram_messagebox"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

  // Creates the box hidden from the skin file over the owner and fills it: caption, text,
  // the previews of the pictures that load (at most three; the default picture when none
  // loads unless `noDefaultPicture`), the warning picture for type & 0x30 without
  // pictures, and the buttons of the set type & 0xF. False when no window was made.
  bool Init(HWND owner, const wchar_t* skinFile, const CString& text, const CString& caption,
            const std::vector<CString>* picturePaths, int type, bool noDefaultPicture, HWND parent);
  // Runs the box modally (the owner is disabled meanwhile) and answers its result.
  int Run();
  int GetResult() const { return result_; }
  int GetType() const { return type_; }
  int GetPreviewCount() const { return static_cast<int>(images_.size()); }

  // A picture file as a GDI+ bitmap, or null when it does not decode (the caller owns it).
  static Gdiplus::Bitmap* LoadImageFile(const CString& path);

 private:
  void FreeImages();
  void SetButtons();
  // The result a key gives for this box's button set; 0 for none.
  int KeyResult(WPARAM key) const;
  void Answer(int result);

  CString caption_;
  int type_ = 0;
  int result_ = kBoxNone;
  std::vector<Gdiplus::Bitmap*> images_;
};

class CToastSkinWnd : public CUIXmlSkinWindow {
 public:
  CToastSkinWnd() = default;
  ~CToastSkinWnd() override;

  LPCWSTR GetWindowClassName() const override { return L"Toastskinwindow"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;
  // The toast places itself (Reposition); it is not centred when shown.
  DWORD GetShowFlags() override;
  void Notify(TNotifyUI&) override {}

  // A popup, disabled, non-activating tool window at the owner's client origin.
  HWND Create(HWND owner, const wchar_t* skinFile);
  // "LabelInfos" shows the text, as wide as it needs, then the toast is placed.
  void SetInfoText(HWND owner, const CString& text);
  // Centred over the owner (null: the remembered one), 60 pixels above its bottom, 42 high,
  // shown without activation.
  void Reposition(HWND owner);

 private:
  HWND owner_ = nullptr;
};

// Owner null or not a window: the application's main window (the album environment's).
int ShowAlbumMessageBox(HWND owner, const CString& text, const CString& caption, int type, bool noDefaultPicture,
                        const wchar_t* okText = nullptr, const wchar_t* cancelText = nullptr,
                        const RECT* size = nullptr, bool reverse = false);
int ShowPictureBackupMessageBox(HWND owner, const CString& text, const CString& subText, const CString& caption,
                                int type, const wchar_t* okText = nullptr, const wchar_t* cancelText = nullptr,
                                const RECT* size = nullptr, bool reverse = false);
int ShowAlbumImageMessageBox(HWND owner, const CString& text, const CString& caption,
                             const std::vector<CString>& picturePaths, int type, bool noDefaultPicture,
                             const wchar_t* okText = nullptr);
// Shows the toast over the owner for `ms`, or changes the text of the one shown and starts
// its time again.
void ShowToast(HWND owner, const CString& text, int ms);
CToastSkinWnd* FindToastWindow();

}  // namespace skydesk
