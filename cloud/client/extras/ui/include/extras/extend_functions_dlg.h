// The main window's panel of extra functions ("extend_functions\skin.xml"): large tiles with
// an icon, a title and a one-line description; a click starts the function.
//
// The panel holds no state of the functions it starts. What a tile does is given by the
// main window as an action per tile name (ExtendFunctionActions); a tile whose action is
// not given stays disabled, so no tile answers a click with nothing. The statistics event
// of a tile is recorded before its action runs.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/xml_dialog.h"

namespace Gdiplus {
class Bitmap;
}

namespace extras {

// One row of the function table: the control name (also the key of the texts), the title,
// the description, the icon in the skin package and the statistics event (0: none).
struct ExtendFunction {
  const wchar_t* name;
  const wchar_t* title;
  const wchar_t* description;
  const wchar_t* icon;
  int statEvent;
};

// All sixteen functions; the panel builds tiles for the eleven of ExtendTileOrder().
const std::vector<ExtendFunction>& ExtendFunctionTable();
const std::vector<std::wstring>& ExtendTileOrder();
const ExtendFunction* FindExtendFunction(const std::wstring& name);

struct ExtendFunctionActions {
  // Tile name -> what a click starts. Missing or empty: the tile is disabled.
  std::map<std::wstring, std::function<void()>> actions;
  std::function<void(int event)> recordStat;
  // "Pockle\skysync.dll" lies beside the program (the application tests it once).
  bool syncEngineInstalled = false;
  // The main window reports the group feature as available.
  bool groupAvailable = false;
};

class CExtendFunctionsDialog : public CUIXmlSkinDialog {
 public:
  // The tile button the panel draws itself ("ExtendItemUI").
  class CUIExtendItem : public CUIButton {
   public:
    CUIExtendItem();
    ~CUIExtendItem() override;
    LPCWSTR GetClass() const override { return L"ExtendItemUI"; }
    void SetPos(RECT rc) override;
    using CUIControl::SetPos;
    void DoEvent(TEventUI& event) override { CUIButton::DoEvent(event); }
    SIZE EstimateSize(SIZE) override { return SIZE{0, 80}; }
    void DoPaint(HDC dc, const RECT& paint) override;

    void SetDescription(const std::wstring& text) { description_ = text; }
    const std::wstring& GetDescription() const { return description_; }
    void SetIconImage(const TUIImageInfo& icon) { iconImage_ = icon; }
    bool HasIconImage() const { return iconImage_.pImage != nullptr; }
    // The "open" button, in the tile's own coordinates.
    RECT OpenButtonRect() const { return openRect_; }
    // Whether the last paint drew the "open" button (it shows while the mouse is over the tile).
    bool OpenButtonDrawn() const { return openDrawn_; }
    // The state flags of the last paint.
    UINT LastFlags() const { return lastFlags_; }

   private:
    UINT StateFlags() const;
    std::wstring description_;
    TUIImageInfo iconImage_, mask_, openButton_;
    TUIFontInfo titleFont_, descriptionFont_;
    std::unique_ptr<Gdiplus::Bitmap> surface_;
    RECT openRect_{0, 0, 0, 0};
    bool openDrawn_ = false;
    UINT lastFlags_ = 0;
  };

  explicit CExtendFunctionsDialog(ExtendFunctionActions actions);

  bool OnInitDialog() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HitTest(POINT client) override;

  // Shows or hides the group tile; the main window calls it with true on WM_USER+1093.
  void ShowShareGroup(bool show);
  // The tile of a name, or null (not built, or no "TileLayout" in the skin).
  CUIExtendItem* FindTile(const std::wstring& name);
  // The names of the tiles in the layout, in their order, visible ones only.
  std::vector<std::wstring> VisibleTiles();
  // Runs the click action of a name as a click on a control of that name does.
  void RunAction(const std::wstring& name);

 private:
  void BuildTiles();
  ExtendFunctionActions actions_;
  std::vector<std::wstring> order_;
  std::map<std::wstring, std::wstring> icons_, titles_, descriptions_;
};

}  // namespace extras
