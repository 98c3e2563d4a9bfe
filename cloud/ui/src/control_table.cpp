#include "ui/control_table.h"

#include <new>

#include "ui/animation.h"
#include "ui/button.h"
#include "ui/calendar.h"
#include "ui/combo.h"
#include "ui/control_registry.h"
#include "ui/dialog_layout.h"
#include "ui/disk_list.h"
#include "ui/edit_ctrl.h"
#include "ui/ext_button.h"
#include "ui/image_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/page_sheet.h"
#include "ui/path_ctrl.h"
#include "ui/progress_bar.h"
#include "ui/search_ctrl.h"
#include "ui/slider.h"
#include "ui/speed_clock.h"
#include "ui/tree_ctrl.h"
#include "ui/vscrollbar.h"

// The registry's source unit takes this symbol's address, so that linking the
// registry always links the table with it.
extern const int g_uiControlTableLinked = 1;

namespace {

template <class T>
CUIControl* Make(const char*) {
  // A throwing constructor frees the memory; a failed allocation gives null.
  try {
    return new (std::nothrow) T();
  } catch (...) {
    return nullptr;
  }
}

struct Entry {
  UIControlClassRow row;
  ControlRegistry::Factory factory;
};

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {{"CUILabel", "label", false}, Make<CUILabel>},
      {{"CUIExpandLabel", "expandlabel", false}, Make<CUIExpandLabel>},
      {{"CUILabelLine", "labelline", false}, Make<CUILabelLine>},
      {{"CUIButton", "button", false}, Make<CUIButton>},
      {{"CUIEdit", "edit", false}, Make<CUIEdit>},
      {{"CUIProgressBar", "progressbar", false}, Make<CUIProgressBar>},
      {{"CUIAnimation", "animation", false}, Make<CUIAnimation>},
      {{"CUIAnimationBar", "animationbar", false}, Make<CUIAnimationBar>},
      {{"CUISliderctrl", "sliderctrl", false}, Make<CUISliderctrl>},
      {{"CUIVScrollBar", "vscrollbar", false}, Make<CUIVScrollBar>},
      {{"CUICalendar", "calendar", false}, Make<CUICalendar>},
      {{"CUISearchCtrl", "searchctrl", false}, Make<CUISearchCtrl>},
      {{"CUIButtonExt", "buttonext", false}, Make<CUIButtonExt>},
      {{"CUIImage", "imagectrl", false}, Make<CUIImage>},
      {{"CUISpeedClock", "speedclock", false}, Make<CUISpeedClock>},
      {{"CUIImageButton", "imagebutton", false}, Make<CUIImageButton>},
      {{"CUIListHeaderItem", "listheaderitem", false}, Make<CUIListHeaderItem>},
      {{"CUIListElement", "listelement", false}, Make<CUIListElement>},
      {{"CUIListTextElement", "listtextelement", false}, Make<CUIListTextElement>},
      {{"CUIImageTextLabel", "imagetext", false}, Make<CUIImageTextLabel>},
      {{"CUIProgressBarEx", "progressbarex", false}, Make<CUIProgressBarEx>},
      {{"CUIAutoFixedLabel", "autofixlabel", false}, Make<CUIAutoFixedLabel>},
      {{"CUIPhotoSet", "photoset", false}, Make<CUIPhotoSet>},
      {{"CUIAutoFixedButton", "autofixbutton", false}, Make<CUIAutoFixedButton>},
      {{"CUIVerticalLayout", "verticallayout", true}, Make<CUIVerticalLayout>},
      {{"CUIHorizontalLayout", "horizontallayout", true}, Make<CUIHorizontalLayout>},
      {{"CUITileLayout", "tilelayout", true}, Make<CUITileLayout>},
      {{"CUIContainer", "container", true}, Make<CUIContainer>},
      {{"CUIDialogLayout", "dialoglayout", true}, Make<CUIDialogLayout>},
      {{"CUIPageSheet", "pagesheet", true}, Make<CUIPageSheet>},
      {{"CUIGroup", "group", true}, Make<CUIGroup>},
      {{"CUIComboBox", "combobox", true}, Make<CUIComboBox>},
      {{"CUIFilePathCtrl", "filepathctrl", true}, Make<CUIFilePathCtrl>},
      {{"CUIDiskList", "disklist", true}, Make<CUIDiskList>},
      {{"CUITree", "tree", true}, Make<CUITree>},
      {{"CUIList", "list", true}, Make<CUIList>},
      {{"CUIFileList", "filelist", true}, Make<CUIFileList>},
      {{"CUIListHeader", "listheader", true}, Make<CUIListHeader>},
      {{"CUITreeTimeline", "treetimeline", true}, Make<CUITreeTimeline>},
      {{"CUIMenuButton", "menubutton", true}, Make<CUIMenuButton>},
  };
  return entries;
}

// Controls by class name, then by tag; then containers by class name, then by tag.
bool RegisterTable() {
  const auto& entries = Entries();
  for (bool byTag : {false, true})
    for (const Entry& e : entries)
      if (!e.row.container) ControlRegistry::Register(byTag ? e.row.tag : e.row.className, e.factory);
  for (bool byTag : {false, true})
    for (const Entry& e : entries)
      if (e.row.container) {
        const char* name = byTag ? e.row.tag : e.row.className;
        ControlRegistry::Register(name, e.factory);
        ControlRegistry::RegisterContainer(name);
      }
  return true;
}

[[maybe_unused]] const bool g_registered = RegisterTable();

}  // namespace

const std::vector<UIControlClassRow>& GetControlClassTable() {
  static const std::vector<UIControlClassRow> rows = [] {
    std::vector<UIControlClassRow> out;
    for (const Entry& e : Entries()) out.push_back(e.row);
    return out;
  }();
  return rows;
}
