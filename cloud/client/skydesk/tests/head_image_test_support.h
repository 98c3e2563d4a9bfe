// Driving the main window's head-image dialog as a person does: a click on the portrait,
// steps run once the modal dialog shows, the file picker answered by typing a name.
#pragma once
#include <gtest/gtest.h>

#include <QColor>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <string>

#include "dialogs_test_support.h"
#include "skydesk/dlg_modify_head_image.h"
#include "skydesk/main_dlg.h"
#include "ui/label.h"
#include "ui_test_support.h"
#include "win/filepick.h"
#include "win/text.h"

namespace desk::headtest {

// What the test does once the dialog shows: run by a thread timer of the dialog's modal loop.
inline std::function<void(CDlgModifyHeadImage&)> g_act;
inline CTaveloDlg* g_window = nullptr;
inline bool g_acted = false;

inline void ActOnHeadImageDialog(HWND, UINT, UINT_PTR id, DWORD) {
  CDlgModifyHeadImage* dialog = g_window != nullptr ? g_window->HeadImageDialog() : nullptr;
  if (dialog == nullptr || !IsWindowVisible(dialog->GetHWND())) return;
  KillTimer(nullptr, id);
  g_acted = true;
  g_act(*dialog);
  // A dialog the steps left open is closed, so that the test goes on (a result already
  // recorded stays).
  if (IsWindow(dialog->GetHWND())) PostMessageW(dialog->GetHWND(), WM_CLOSE, 0, 0);
}

// A click of the left button in the middle of a control of a shown window, through the
// window layer, after the check that a person can click it.
inline void ClickIn(CSkinDialog& window, int id) {
  CUIControl* control = window.GetControl(id);
  ASSERT_NE(control, nullptr) << id;
  if (!uitest::ExpectClickable(window.GetPaintManager(), control, dlgtest::ControlPlace(window, id))) return;
  const RECT r = control->GetPos();
  MoveThroughTheWindow(window.GetHWND(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ClickThroughTheWindow(window.GetHWND(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Clicks the window's portrait; `act` runs on the dialog once it shows. False when none
// showed.
inline bool ClickPortraitAnd(CTaveloDlg& window, std::function<void(CDlgModifyHeadImage&)> act) {
  g_window = &window;
  g_act = std::move(act);
  g_acted = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, ActOnHeadImageDialog);
  EXPECT_NE(timer, 0u);
  ClickIn(window, CTaveloDlg::kHeadImage);  // returns once the modal dialog ended
  if (!g_acted) KillTimer(nullptr, timer);
  g_window = nullptr;
  g_act = nullptr;
  return g_acted;
}

// The file picker, when it opens, chooses the file as a person does: the folder, the name
// typed, the OK button.
inline void PickerChooses(const std::wstring& path) {
  win::SetFilePickerDriver([path](QFileDialog& picker) {
    const std::filesystem::path p(win::WideToUtf8(path));
    picker.setDirectory(QString::fromStdString(p.parent_path().string()));
    if (auto* edit = picker.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(QString::fromStdString(p.filename().string()));
    static_cast<QDialog&>(picker).accept();
    if (picker.isVisible()) picker.reject();
  });
}

// A square picture file: its top half `top`, its bottom half `bottom`.
inline std::wstring WriteTwoColourPicture(const std::wstring& path, Qt::GlobalColor top, Qt::GlobalColor bottom) {
  QImage picture(120, 120, QImage::Format_RGB32);
  picture.fill(top);
  QPainter painter(&picture);
  painter.fillRect(0, 60, 120, 60, bottom);
  painter.end();
  EXPECT_TRUE(picture.save(QString::fromStdWString(path), "PNG"));
  return path;
}

inline QRgb PixelOf(Gdiplus::Image* image, int x, int y) {
  Gdiplus::Color c;
  EXPECT_EQ(static_cast<Gdiplus::Bitmap*>(image)->GetPixel(x, y, &c), Gdiplus::Ok);
  return qRgb(c.GetR(), c.GetG(), c.GetB());
}

inline Gdiplus::Image* ImageOf(CSkinDialog& window, int id) {
  auto* label = dynamic_cast<CUILabel*>(window.GetControl(id));
  return label != nullptr ? label->GetImage() : nullptr;
}

}  // namespace desk::headtest
