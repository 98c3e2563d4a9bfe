// A net-disk view over the binding bound to the scripted engine, shown, with the host the
// test hands in; for the tests of the view's panes and pages.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "lists/file_list.h"
#include "netdisk/dlg_netdisk.h"
#include "win/window.h"

namespace netdisk_view_test {

// Saves the window's picture on white, as a screen shows it, as folder/name (PNG).
inline void SavePicture(HWND hwnd, const std::string& folder, const char* name) {
  const QImage surface = win::SurfaceOf(hwnd);
  QImage picture(surface.size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawImage(0, 0, surface);
  painter.end();
  picture.save(QString::fromUtf8((folder + "/" + name).c_str()), "PNG");
}

class ViewFixture : public desk::testing::BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
  }
  void CreateView(INetDiskViewHost& host) {
    dlg = std::make_unique<CDlgNetDisk>(*binding, &host, nullptr);
    ASSERT_NE(dlg->Create(nullptr, L"netdisk", WS_POPUP, 0, 0, 0, 896, 474), nullptr);
    ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);  // a hidden view gets no updates
  }
  void TearDown() override {
    if (binding) binding->Stop();
    if (dlg) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    BindingTest::TearDown();
  }
  // Lists the disk root with the items and waits until the view has taken the update.
  void ListRoot(const std::vector<skyapi::FileItemRecord>& items) {
    const size_t before = engine->Count("ViewDirectory");
    dlg->ShowFolder(root);
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));
    desk::testing::Listing l(root, items);
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof l.record, &l.record);
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));
    dlgtest::PumpOnce();
  }
  bool Visible(int id) {
    CUIControl* control = dlg->GetControl(id);
    return control != nullptr && control->IsVisible();
  }

  std::unique_ptr<CDlgNetDisk> dlg;
};

}  // namespace netdisk_view_test
