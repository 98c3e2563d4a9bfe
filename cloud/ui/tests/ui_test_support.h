// Shared pieces of the framework's tests: a Qt application for the window layer and
// a message pump that pre-translates keys the way the program's loops do.
#pragma once
#include <QApplication>

#include "ui/ui_app.h"

inline void EnsureUiTestApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "cloud_ui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  InitUIApplication(nullptr);
}

inline void Pump() { PumpUIMessages(); }
