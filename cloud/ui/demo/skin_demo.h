// The skinned part of the demo: the default skin package beside the program, a dialog
// built from its XML ("public\skin_demo.xml") and the skinned message box.
#pragma once
#include <string>

#include "ui/xml_dialog.h"

// Loads the default skin from the folder (the program's folder when empty) and hands
// the process-wide defaults (check and radio marks, message box looks) their images
// and styles.
bool LoadDemoSkin(const std::wstring& folder = L"");

class SkinDemoDialog : public CUIXmlSkinDialog {
 public:
  SkinDemoDialog();
  void Notify(TNotifyUI& msg) override;
  bool OnInitDialog() override;
  // The answer of the last message box the dialog opened (0 before the first).
  int LastAnswer() const { return m_lastAnswer; }

 private:
  int m_lastAnswer = 0;
};

// Draws a window as it shows on the screen (its per-pixel alpha over a light desk)
// into a PNG file.
bool SaveWindowPicture(HWND hwnd, const std::wstring& path);
