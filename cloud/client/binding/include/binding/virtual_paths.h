// The virtual folders of the file views (the category root with its four type folders,
// photos, files saved from the browser, search results, the recycle bin) and the named
// view roots of the navigation: their names, the extension lists that make the categories
// and the tests that recognise each kind of path. Virtual paths use "/" like real ones.
#pragma once
#include <string>
#include <string_view>

namespace desk {

// Virtual folder names.
inline constexpr wchar_t kCategoryRootName[] = L"资料分类";
inline constexpr wchar_t kDocumentsName[] = L"文档";
inline constexpr wchar_t kPicturesName[] = L"图片";
inline constexpr wchar_t kMusicName[] = L"音乐";
inline constexpr wchar_t kVideosName[] = L"视频";
inline constexpr wchar_t kPhotosName[] = L"照片";
inline constexpr wchar_t kFromBrowserName[] = L"来自-浏览器";
inline constexpr wchar_t kRecycleBinName[] = L"云盘回收站";
inline constexpr wchar_t kSearchResultName[] = L"搜索结果";
inline constexpr wchar_t kAllFilesName[] = L"所有文件";

// The category pattern lists, verbatim: "*.ogg " and "*.3gpp " carry a blank, so plain
// ".ogg" and ".3gpp" files have no category.
inline constexpr wchar_t kDocumentExtFilter[] =
    L"*.doc;*.docx;*.docm;*.dotx;*.dotm;*.dot;*.rtf;*.xlsx;*.xls;*.csv;*.xlsm;*.xlsb;*.ppt;*.pptx;*.pptm;*.pps;*.potx;"
    L"*.pot;*.potm;*.pdf;*.fdf;*.txt";
inline constexpr wchar_t kPictureExtFilter[] = L"*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.cdr;*.ico;*.tif;*.tiff;*.tga;*.raw";
inline constexpr wchar_t kMusicExtFilter[] =
    L"*.mp3;*.wma;*.wav;*.aac;*.ape;*.mid;*.mod;*.asf;*.arm;*.ram;*.m4a;*.ogg ;*.aif;*.aifc;*.aiff;*.amr;*.flac;";
inline constexpr wchar_t kVideoExtFilter[] =
    L"*.avi;*.rm;*.rmvb;*.wmv;*.mpg;*.mpeg;*.mkv;*.flv;*.scm;*.mov;*.3g2;*.3gp;*.3gp2;*.3gpp ;*.mp4;*.amv;*.csf;*.ivf;"
    L"*.mts;*.swf;*.vob;*.f4v;*.bhd;*.pfv;*.xv;";
inline constexpr wchar_t kPhotosExtFilter[] = L"*.bmp;*.jpg;*.jpeg;*.png;";
inline constexpr wchar_t kPlayableVideoList[] = L".rm;.rmvb;.mp4;.flv;.f4v;.mov;.mkv;.3gp;.avi;.wmv;.mpg;";

inline const wchar_t* GetAllFilesName() { return kAllFilesName; }
inline const wchar_t* GetCategoryRootName() { return kCategoryRootName; }
inline const wchar_t* GetFromBrowserName() { return kFromBrowserName; }
inline const wchar_t* GetRecycleBinName() { return kRecycleBinName; }
inline const wchar_t* GetSearchResultName() { return kSearchResultName; }
inline const wchar_t* GetDocumentExtFilter() { return kDocumentExtFilter; }
inline const wchar_t* GetPictureExtFilter() { return kPictureExtFilter; }
inline const wchar_t* GetMusicExtFilter() { return kMusicExtFilter; }
inline const wchar_t* GetVideoExtFilter() { return kVideoExtFilter; }

// The pattern list of category 0-3 (documents, pictures, music, videos); null otherwise.
const wchar_t* CategoryExtFilter(int index);
// "资料分类/文档" and so on for 0-3; "" otherwise.
std::wstring CategoryFolderPath(int index);
// The index (0 to 3) of the category folder a path names, -1 for any other path.
int CategoryFolderIndex(const std::wstring& path);

// Path tests of the view folder's kind.
bool IsCategoryOrVirtualPath(const std::wstring& path);  // one of the four category folders
bool IsPhotosFolderName(const std::wstring& path);       // "照片" without surrounding blanks
bool IsFromBrowserPath(const std::wstring& path);        // the browser root
bool IsSearchResultPath(const std::wstring& path);       // starts with '"', holds "搜索结果" later
bool IsCategoryRootPath(const std::wstring& path);       // "资料分类", trailing "/" ignored
bool IsRecycleBinPath(const std::wstring& path);         // "云盘回收站", trailing "/" ignored

// The named view roots of the navigation ("?browser", "?myshare", ...); null is no root.
bool IsBrowserRoot(const wchar_t* text);
bool IsMyShareRoot(const wchar_t* text);
bool IsRecycleRoot(const wchar_t* text);
bool IsHistoryRoot(const wchar_t* text);
bool IsSafeBoxRoot(const wchar_t* text);
bool IsViewRoot(const wchar_t* text);  // non-empty and starting with '?'
std::wstring GetViewRootDisplayName(const wchar_t* root);
// "?category" -> "资料分类"; "?document" ... "?video" -> the category folder; else "".
std::wstring GetCategoryRootPath(const std::wstring& name);

// The lower-cased extension with its dot, followed by ";", occurs in the playable list.
bool IsPlayableVideo(const std::wstring& path);

// ---- path helpers shared by the binding ----
// ASCII letters lowered (the maps' key form).
std::wstring LowerCasePath(std::wstring path);
std::wstring TrimTrailingSlashes(std::wstring path);
// Equal without regard to ASCII case.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
// a equals b, or lies below it (a '/' after b); trailing slashes and ASCII case ignored.
bool IsAtOrUnder(const std::wstring& path, const std::wstring& folder);
// The text after the last '/' (the whole text without one).
std::wstring NamePart(const std::wstring& path);
// The text before the last '/' ("" without one).
std::wstring ParentPart(const std::wstring& path);
// folder + "/" + name with one separator at the seam.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

}  // namespace desk
