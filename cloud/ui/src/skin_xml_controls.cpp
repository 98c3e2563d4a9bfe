// The controls skins create by tag, registered under their class names and tags.
// Names another part of the program has registered already are left as they are.
#include <mutex>

#include "ui/button.h"
#include "ui/control_registry.h"
#include "ui/dialog_layout.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/skin_xml.h"
#include "ui/vscrollbar.h"

namespace {

// Gives every control type the one function shape the registry stores; the name argument is
// ignored. With std::nothrow a failed allocation yields null, which callers must expect.
template <class T>
CUIControl* Make(const char*) {
  return new (std::nothrow) T();
}

// One control type, registered twice: under its class name and under its tag.
struct Row {
  const char* className;
  const char* tag;
  ControlRegistry::Factory factory;
  bool container;
};

// An existing registration keeps its factory, but the container mark is still added to the name.
void RegisterName(const char* name, const ControlRegistry::Factory& factory, bool container) {
  if (ControlRegistry::Controls().count(name) == 0) ControlRegistry::Register(name, factory);
  if (container) ControlRegistry::RegisterContainer(name);
}

}  // namespace

// May be called repeatedly and from several threads: the table is registered once, and a caller
// that arrives meanwhile waits until it is complete.
void RegisterSkinControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    const Row rows[] = {
        {"CUILabel", "label", Make<CUILabel>, false},
        {"CUIExpandLabel", "expandlabel", Make<CUIExpandLabel>, false},
        {"CUILabelLine", "labelline", Make<CUILabelLine>, false},
        {"CUIButton", "button", Make<CUIButton>, false},
        {"CUIVScrollBar", "vscrollbar", Make<CUIVScrollBar>, false},
        {"CUIImageButton", "imagebutton", Make<CUIImageButton>, false},
        {"CUIImageTextLabel", "imagetext", Make<CUIImageTextLabel>, false},
        {"CUIAutoFixedLabel", "autofixlabel", Make<CUIAutoFixedLabel>, false},
        {"CUIAutoFixedButton", "autofixbutton", Make<CUIAutoFixedButton>, false},
        {"CUIVerticalLayout", "verticallayout", Make<CUIVerticalLayout>, true},
        {"CUIHorizontalLayout", "horizontallayout", Make<CUIHorizontalLayout>, true},
        {"CUITileLayout", "tilelayout", Make<CUITileLayout>, true},
        {"CUIContainer", "container", Make<CUIContainer>, true},
        {"CUIDialogLayout", "dialoglayout", Make<CUIDialogLayout>, true},
        {"CUIGroup", "group", Make<CUIGroup>, true},
    };
    // After both loops "CUILabel" and "label" lead to the same factory.
    for (const Row& r : rows) RegisterName(r.className, r.factory, r.container);
    for (const Row& r : rows) RegisterName(r.tag, r.factory, r.container);
  });
}
