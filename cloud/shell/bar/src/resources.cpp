// skybar's string table, dialog template and picture loading.
#include "bar/resources.h"

#include <cstring>
#include <iterator>

namespace bar {

namespace {

const DialogItem kTopBandItems[] = {
    {1000, 123, 4, 134, 11, L""},
    {1001, 314, 5, 47, 8, L"立即登录"},
    {1002, 8, 6, 18, 11, L""},
    {1003, 43, 4, 44, 11, L""},
    {1004, 95, 4, 19, 11, L""},
};
const DialogTemplate kTopBand{IDD_TOPBAND, 385, 19, true, 9, 400, 134, L"微软雅黑", kTopBandItems, std::size(kTopBandItems)};

}  // namespace

const ArtImage* FindArt(int id) { return shell::FindArtIn(kArtImages, kArtImageCount, id); }

HBITMAP LoadArtBitmap(int id) { return shell::ArtBitmap(FindArt(id)); }

HBITMAP LoadPngBitmap(int id) {
  const ArtImage* art = FindArt(id);
  return art != nullptr && art->alpha ? LoadArtBitmap(id) : nullptr;
}

const wchar_t* LoadModuleString(int id) {
  switch (id) {
    case IDS_PROJNAME: return L"ZovodUvaru";
    case IDS_LOGIN_STATUS: return L"您还没登录，登录后才能进行同步";
    case IDS_NAME_FORMAT: return L"%s  ";
    default: return nullptr;
  }
}

const DialogTemplate* FindDialogTemplate(int id) { return id == IDD_TOPBAND ? &kTopBand : nullptr; }

}  // namespace bar
