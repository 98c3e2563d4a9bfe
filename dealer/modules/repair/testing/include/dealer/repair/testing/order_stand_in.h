// A repair order that records what the pickers ask of it.
#pragma once
#include "dealer/repair/order_lines.h"

namespace dealer::repair::testing {

// Keeps the order's state in plain members, so a test sets it up beforehand and reads the effects
// afterwards. A non-empty mark makes the order open for change, and car_edit_fresh hands back that
// same mark after counting the ask; OpenForChange counts nothing.
struct StandInOrder : IRepairOrder {
  QString code = "WX-1", prefix = "WX", plate = "京A12345", slip, mark;
  int itemFreshes = 0, materialFreshes = 0, editAsks = 0;
  bool startButtonsOn = true;
  QString BillCode() const override { return code; }
  QString OrderPrefix() const override { return prefix; }
  QString Plate() const override { return plate; }
  QString car_edit_fresh() override {
    ++editAsks;
    return mark;
  }
  bool OpenForChange() const override { return !mark.isEmpty(); }
  void wxxm_fresh() override { ++itemFreshes; }
  void wxll_fresh() override { ++materialFreshes; }
  QString ll_code() const override { return slip; }
  void SetLlCode(const QString& c) override { slip = c; }
  void DisableStartButtons() override { startButtonsOn = false; }
};

}  // namespace dealer::repair::testing
