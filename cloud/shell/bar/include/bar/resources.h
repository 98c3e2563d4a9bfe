// skybar's resources, carried inside the module: the pictures drawn at build time
// (shell_art), the string table and the top bar's dialog template 201.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shell/art.h"
#include "win/gdi.h"

namespace bar {

enum ResourceId : int {
  IDS_PROJNAME = 100,         // "ZovodUvaru"
  IDS_LOGIN_STATUS = 101,     // the status line of an older-client account
  IDS_NAME_FORMAT = 102,      // "%s  "
  IDD_TOPBAND = 201,
  IDB_BAND_BACKGROUND = 204,  // 482 x 39
  IDB_AVATAR_FRAME = 206,     // 28 x 28
  IDB_MENU_CLOUD = 208,       // 16 x 16
  IDB_MENU_SAVE = 212,        // 16 x 16
  IDB_MENU_SMALL = 215,       // 13 x 13
  IDP_SHARE = 223,            // 16 x 16, alpha
  IDP_UPLOAD_FIRST = 224,     // 16 x 16, alpha
  IDP_UPLOAD_FIRST_SMALL = 225,
  IDP_SHARE_SMALL = 228,
  IDP_STATUS_ICON = 231,      // 14 x 14, alpha
};

using shell::ArtImage;
extern const ArtImage kArtImages[];
extern const size_t kArtImageCount;
const ArtImage* FindArt(int id);

// The picture as a 32-bit top-down DIB section (premultiplied alpha); null for an unknown id.
// The caller owns it.
HBITMAP LoadArtBitmap(int id);
// The PNG resources with their alpha, as LoadArtBitmap; null when missing.
HBITMAP LoadPngBitmap(int id);

// The string table; null for an unknown id.
const wchar_t* LoadModuleString(int id);

// Dialog template items, in dialog units.
struct DialogItem {
  int id;
  int x, y, cx, cy;
  const wchar_t* text;
};
struct DialogTemplate {
  int id;
  int cx, cy;           // dialog units
  bool setFont;         // DS_SETFONT
  int pointSize;
  int weight;
  int charset;
  const wchar_t* face;
  const DialogItem* items;
  size_t itemCount;
};
// The template of that id, or null.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace bar
