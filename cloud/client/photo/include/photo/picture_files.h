// Picture files of the album feature: telling pictures by extension, collecting those below
// a folder, the encoder of a MIME type, a reduced JPEG copy (the local thumbnails), a turn
// by a quarter, turning a picture upright by its Exif orientation (tag 274), and asking for
// the folder album photos are downloaded into.
#pragma once
#include <memory>
#include <vector>

#include "mfc/cstring.h"
#include "win/gdiplus.h"

class CUIConfig;
namespace desk {
class ZErozeimpl;
}

namespace skydesk {

// ".jpg", ".png", ".gif", ".bmp" or ".jpeg" in any case.
bool IsPictureFile(const CString& path);
// Appends every picture below the folder, depth first; entries both hidden and system are
// skipped.
void CollectFolderPictures(std::vector<CString>& out, const CString& folder);
// The encoder's index and class id; -1 when there is none of that MIME type.
int GetEncoderClsid(const wchar_t* mimeType, CLSID* clsid);

// The Exif orientation (1 to 8) of a picture file; 1 when it has none or is no Exif file.
int ReadExifOrientation(const CString& path);
// The picture turned and flipped as the orientation says, as a new 32-bit bitmap (the
// caller owns it); null for orientation 1 or a picture that cannot be read. Orientations:
// 2 mirrored, 3 half turn, 4 upside down mirrored, 5 transposed, 6 a quarter clockwise,
// 7 transversed, 8 a quarter counter-clockwise.
Gdiplus::Bitmap* OrientBitmap(Gdiplus::Bitmap* picture, int orientation);
// Replaces the picture loaded from `path` by its upright form, by the file's tag 274. (The
// layer's images carry no Exif properties, so the tag is read from the file.)
void ApplyExifOrientation(Gdiplus::Bitmap*& picture, const CString& path);

// The picture drawn scaled over an opaque white 32-bit bitmap of that size, in high
// quality; null when it cannot be drawn.
std::unique_ptr<Gdiplus::Bitmap> OnWhite(Gdiplus::Bitmap* picture, int width, int height);

// The picture made upright and reduced to fit 512 x 512 (never enlarged) on white, written
// as JPEG to the target; true when written.
bool SaveReducedJpeg(const CString& source, const CString& target);
// The picture turned a quarter (counter-clockwise when the flag is set) on opaque white, as
// a new bitmap the caller owns; null for a null picture. The given picture is left as it is.
Gdiplus::Bitmap* RotateQuarterTurn(bool counterClockwise, Gdiplus::Bitmap* picture);

// Asks for the folder album photos are downloaded into, starting at the last selected
// folder of the UI settings; a chosen folder is stored as the new last one. True with the
// folder in `folder` when one was chosen that is neither empty nor the cloud mirror's root
// or a folder under it (that one is refused with a message box).
bool PickDownloadFolder(HWND owner, CString& folder, CUIConfig& config, desk::ZErozeimpl& binding);
// The same with the mirror's root given.
bool PickDownloadFolder(HWND owner, CString& folder, CUIConfig& config, const CString& diskRoot);

}  // namespace skydesk
