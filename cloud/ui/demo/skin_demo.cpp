/*
 * Connects the demo to the default skin: it hands the skin's images and fonts to the check boxes,
 * radio buttons and message box, runs a dialog described by a skin file, and saves windows as
 * pictures. LoadDemoSkin has to succeed before the dialog is created, since both draw on the one
 * skin manager. The dialog reacts to notifications by control name, ending with a result code or
 * writing to its status text.
 */
#include "skin_demo.h"

#include <QImage>
#include <QPainter>

#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "win/text.h"
#include "win/window.h"

namespace {

TUIImageInfo SkinImage(LPCWSTR path, RECT styleBox = RECT{0, 0, 0, 0}) {
  // The style box is set after the lookup, so it replaces whatever GetImage put there, with zeros
  // when the caller gives none.
  TUIImageInfo image;
  GetSkinManager()->GetImage(path, image);
  image.rcStyleBox = styleBox;
  return image;
}

TUIFontInfo SkinFont(LPCWSTR name) {
  TUIFontInfo font;
  GetSkinManager()->GetFont(name, font);
  return font;
}

}  // namespace

bool LoadDemoSkin(const std::wstring& folder) {
  CSkinManager* skin = GetSkinManager();
  skin->LoadSkin(folder.c_str(), L"");
  TUIImageInfo probe;
  // One image that the skin must have serves as the test of the load. On failure the function
  // returns before any default is changed.
  if (!skin->GetImage(L"public\\dlg_bg.png", probe)) return false;
  SetDefaultCheckBoxImage(SkinImage(L"public\\checkbox.png"));
  SetDefaultRadioImage(SkinImage(L"public\\radiobox.png"));
  SetMessageBoxFrameImage(SkinImage(L"public\\dlg_bg.png", RECT{12, 48, 12, 12}));
  SetMessageBoxCloseImage(SkinImage(L"public\\btn_close.png"));
  SetMessageBoxIcon(SkinImage(L"public\\icon_app.png"));
  SetMessageBoxButton1Image(SkinImage(L"public\\btn_gray.png", RECT{4, 4, 4, 4}));
  SetMessageBoxButton2Image(SkinImage(L"public\\btn_blue.png", RECT{4, 4, 4, 4}));
  SetMessageBoxTitleStyle(SkinFont(L"title"));
  SetMessageBoxTextStyle(SkinFont(L"text"));
  const TUIFontInfo button = SkinFont(L"button"), hot = SkinFont(L"button_hot"),
                    primary = SkinFont(L"button_primary"), disabled = SkinFont(L"button_disabled");
  // The hot font fills both middle slots of the first button; the second keeps its primary font in
  // all but the disabled one.
  SetMessageBoxButton1TextStyles(button, hot, hot, disabled);
  SetMessageBoxButton2TextStyles(primary, primary, primary, disabled);
  return true;
}

SkinDemoDialog::SkinDemoDialog() { SetSkinFile(L"public\\skin_demo.xml"); }

bool SkinDemoDialog::OnInitDialog() {
  // The base class goes first, and a failure there ends the setup before any control is looked up.
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  CStdString title;
  // The title is replaced only if the skin has this text; otherwise it stays as it was.
  if (GetSkinManager()->GetText(L"demo_title", title)) SetText(L"title", title);
  if (CUILabel* spinner = FindLabel(L"spinner")) {
    spinner->SetFrameCount(12);
    spinner->StartAnimation(80);
  }
  return true;
}

void SkinDemoDialog::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  if (msg.Type == NotifyLink && name == L"intro") {
    SetText(L"status", L"Help was asked for.");
    return;
  }
  if (msg.Type != NotifyClick) return;
  if (name == L"BtnClose" || name == L"cancel") {
    EndDialog(IDCANCEL);
  } else if (name == L"ok") {
    EndDialog(IDOK);
  } else if (name == L"BtnMin") {
    ShowWindow(false, false);
  } else if (name == L"BtnMsg") {
    // The call waits for the answer, so the status text is set after the box has closed. Any
    // result other than IDYES gives the second text.
    m_lastAnswer = UIMessageBox(m_hWnd, L"Keep the local copies of files that were removed from the cloud space?",
                                L"skydesk", MB_YESNO | MB_ICONQUESTION);
    SetText(L"status", m_lastAnswer == IDYES ? L"Local copies are kept." : L"Local copies go with the cloud.");
  }
}

bool SaveWindowPicture(HWND hwnd, const std::wstring& path) {
  const QImage surface = win::SurfaceOf(hwnd);
  if (surface.isNull()) return false;
  QImage picture(surface.size(), QImage::Format_ARGB32);
  // The opaque fill lies under the surface, so pixels that are transparent there take this colour
  // instead of leaving holes in the PNG.
  picture.fill(QColor(0xE6, 0xEA, 0xEF));
  {
    // The inner block ends the painter before the picture is saved.
    QPainter p(&picture);
    p.drawImage(0, 0, surface);
  }
  return picture.save(QString::fromStdWString(path), "PNG");
}
