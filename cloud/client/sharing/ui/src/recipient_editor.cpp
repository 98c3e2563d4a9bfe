// The recipient editor: chips, the embedded edit, layout, suggestions, mouse and paint.
#include "sharing/recipient_editor.h"

#include <algorithm>

#include "dialogs/com_skin_dialog.h"
#include "win/coolsb.h"
#include "win/frame.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

#ifndef VK_OEM_1
// Defined only where the platform headers have not already given the name, so the key switch in
// OnEditKey compiles either way.
constexpr WPARAM VK_OEM_1 = 0xBA;      // the ";" key
#endif
#ifndef VK_OEM_COMMA
constexpr WPARAM VK_OEM_COMMA = 0xBC;  // the "," key
#endif
constexpr COLORREF kFrameColour = RGB(0xB2, 0xCD, 0xDF);
constexpr COLORREF kTextColour = RGB(0x6D, 0x6D, 0x6D);
constexpr const wchar_t* kFromHistoryCaption = L"常用联系人";

// Keeps just the image pointer of what was loaded. A skin without the image gives nullptr, which
// CreateParts tests before it sets the close picture.
Gdiplus::Image* SkinImage(const wchar_t* name) {
  TUIImageInfo image;
  return CComSkinDialog::LoadImage(name, image) ? image.pImage : nullptr;
}

// The brush lives for one call, so repeated painting does not pile up GDI objects. FillRect leaves
// out the right and bottom edges, and FrameOf counts on that.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Draws four strips one pixel thick, inside r. For {0, 0, 10, 5} the bottom strip covers y 4 to 5
// and the right one x 9 to 10, so nothing falls outside the rectangle.
void FrameOf(HDC dc, const RECT& r, COLORREF colour) {
  Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

// The font is selected just for the measuring and the old one is put back, so the caller's DC
// comes back as it was. A null font measures with whatever the DC holds.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old != nullptr) SelectObject(dc, old);
  return size.cx;
}

}  // namespace

// ---- items ----

COutLookItem::COutLookItem(COutLookRichEdit* owner, const skydesk::RecipientItem& item)
    : owner_(owner), host_(this), id_(item.id), text_(item.text), kind_(item.kind) {}

// Starts from an empty host, so a second call rebuilds the parts instead of doubling them. The
// parts get no place here: SetRect finds them by id and places them.
void COutLookItem::CreateParts(HWND host) {
  host_.RemoveAll(false);
  host_.SetOwnerWindow(host);
  auto* icon = new CUIItemImage(kIconId);
  // A kind that is neither mail nor mobile gets the warning icon, so an entry of another kind
  // still shows as a chip.
  const wchar_t* iconName = kind_ == skydesk::kRecipientMail     ? L"share_link\\icon_email.png"
                            : kind_ == skydesk::kRecipientMobile ? L"share_link\\icon_mobile.png"
                                                                 : L"share_link\\icon_warning.png";
  icon->SetImage(SkinImage(iconName), false);
  icon->SetDrawMode(CUIItemImage::kNatural);
  host_.AddItem(icon);
  auto* label = new CUIItemLabel(kLabelId);
  label->SetTextColor(kTextColour);
  // DT_NOPREFIX keeps an "&" in the text from being drawn as an underline. The ellipsis serves
  // texts wider than the limit in MeasureWidth.
  label->SetText(text_, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX, false);
  host_.AddItem(label);
  auto* close = new CUIItemButton(kCloseId);
  if (Gdiplus::Image* image = SkinImage(L"share_link\\btn_close.png")) close->SetImage(image, 3, false);
  close->SetAlignment(CUIItemButton::kAlignCentre, false);
  close->SetHandCursor(true);
  host_.AddItem(close);
}

// Places the parts inside an 8 pixel margin. For a chip from x 0 to 150 the icon takes 8 to 22,
// the label 27 to 128 and the close button 131 to 142. These offsets and the 50 added in
// MeasureWidth belong together.
void COutLookItem::SetRect(int left, int top, int right, int bottom) {
  rect_ = RECT{left, top, right, bottom};
  host_.SetRect(left, top, right, bottom);
  const RECT inner{left + 8, top, right - 8, bottom};
  const int midY = (top + bottom) / 2;
  auto place = [this](int id, RECT r) {
    if (CUIItem* item = host_.FindItem(id)) item->SetRect(&r, false);
  };
  place(kIconId, RECT{inner.left, midY - 7, inner.left + 14, midY + 7});
  place(kLabelId, RECT{inner.left + 14 + 5, top, inner.right - 14, bottom});
  place(kCloseId, RECT{inner.right - 11, midY - 6, inner.right, midY + 5});
}

// The 50 pixels cover the margins, the icon, the close button and the gaps: a text of 100 gives a
// chip of 150 with a label of 101. A text of 4 counts as 10 and gives 60. Layout reads this width,
// so measuring comes before layout.
int COutLookItem::MeasureWidth(HDC dc) {
  const int text = TextWidth(dc, owner_ != nullptr ? owner_->Font() : nullptr, text_);
  width_ = std::clamp(text, 10, COutLookRichEdit::kMaxItemText) + 50;
  return width_;
}

void COutLookItem::Draw(HDC dc, int dy) {
  // The parts are placed in content coordinates: moved into the window for the drawing.
  const RECT content = rect_;
  // SetRect overwrites rect_, hence the copy above. A chip at content y 60 with dy -40 is drawn at
  // 20 and then put back, because HitTest works on content coordinates.
  if (dy != 0) SetRect(content.left, content.top + dy, content.right, content.bottom + dy);
  host_.Draw(dc);
  FrameOf(dc, RECT{content.left, content.top + dy, content.right, content.bottom + dy}, kFrameColour);
  if (dy != 0) SetRect(content.left, content.top, content.right, content.bottom);
}

// A null rectangle stands for the whole chip. The rectangle is in content coordinates;
// InvalidateItems takes the scroll offset off.
void COutLookItem::InvalidateRect(const RECT* rect, BOOL) {
  if (owner_ != nullptr) owner_->InvalidateItems(rect != nullptr ? rect : &rect_);
}

// ---- the editor ----

COutLookRichEdit::COutLookRichEdit() = default;

COutLookRichEdit::~COutLookRichEdit() {
  // Both pointers refer to objects owned by items_, so they are cleared before those go and before
  // DestroyWindow sends its messages.
  hot_ = pressed_ = nullptr;
  items_.clear();
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow();
}

BOOL COutLookRichEdit::Create(HWND parent, const RECT& rect, UINT id) {
  // Created hidden: the owner shows it when its page is up. WS_CLIPCHILDREN keeps Paint from
  // drawing over the embedded edit.
  return CreateEx(0, nullptr, L"", WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

// May be called before the edit exists, since the text is stored and Layout applies it later. The
// cue is blank while there are chips.
int COutLookRichEdit::SetCueText(const std::wstring& text, int onFocus) {
  cueText_ = text;
  cueOnFocus_ = onFocus;
  if (edit_.GetSafeHwnd() != nullptr) edit_.SetCueText(items_.empty() ? cueText_ : L"", cueOnFocus_);
  return 1;
}

// Appends to out without clearing it. Text still in the edit is not included until a commit has
// made it a chip.
void COutLookRichEdit::GetRecipients(std::vector<std::wstring>& out) const {
  for (const std::wstring& text : model_.Recipients()) out.push_back(text);
}

// Has to run before a chip is freed, because the next mouse message or close command would
// otherwise use a dangling hot_ or pressed_.
void COutLookRichEdit::Forget(COutLookItem* item) {
  if (hot_ == item) hot_ = nullptr;
  if (pressed_ == item) pressed_ = nullptr;
}

// Chips and model entries describe the same list and are emptied together.
void COutLookRichEdit::ClearItems(bool relayout) {
  hot_ = pressed_ = nullptr;
  items_.clear();
  model_.Clear();
  if (relayout) Layout(true, true);
}

COutLookItem* COutLookRichEdit::Find(int id) const {
  for (const auto& item : items_)
    if (item->Id() == id) return item.get();
  return nullptr;
}

// An unknown id returns 0 and changes nothing. The layout that follows goes back to the top of the
// content, unlike the one after adding, which goes to the end.
int COutLookRichEdit::RemoveItem(int id, bool relayout) {
  COutLookItem* item = Find(id);
  if (item == nullptr) return 0;
  Forget(item);
  model_.Remove(id);
  items_.erase(std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; }));
  if (relayout) Layout(false, true);
  return 1;
}

// Relies on the last chip and the last model entry being the same recipient, which holds because
// both lists grow only at the end and are cut together.
void COutLookRichEdit::RemoveLastItem() {
  if (items_.empty()) return;
  Forget(items_.back().get());
  model_.RemoveLast();
  items_.pop_back();
  Layout(true, true);
}

// The returned pointer belongs to items_. It stays good when the vector grows, since only the
// unique_ptrs move, and ends with the removal of the chip.
COutLookItem* COutLookRichEdit::MakeItem(const skydesk::RecipientItem& model, HDC dc) {
  auto item = std::make_unique<COutLookItem>(this, model);
  item->MeasureWidth(dc);
  item->CreateParts(m_hWnd);
  items_.push_back(std::move(item));
  return items_.back().get();
}

// An id of 0 from the model means no chip is made and no layout runs, yet the edit is cleared all
// the same.
int COutLookRichEdit::AddRecipient(const std::wstring& text) {
  const int id = model_.Add(text);
  if (id != 0) {
    HDC dc = GetDC(m_hWnd);
    MakeItem(model_.Items().back(), dc);
    ReleaseDC(m_hWnd, dc);
    Layout(true, true);
  }
  // Setting the text raises EN_CHANGE inside the call. The flag makes OnEditChange ignore it, so
  // the clearing is not taken for typing.
  adding_ = true;
  if (edit_.GetSafeHwnd() != nullptr) edit_.SetWindowText(L"");
  adding_ = false;
  return id;
}

void COutLookRichEdit::AddRecipients(const std::vector<std::wstring>& texts) {
  // The model may take fewer entries than it was given, so chips are made from its new tail: with
  // 2 entries before and 5 after, for indexes 2, 3 and 4. One DC and one layout serve the whole
  // paste.
  const size_t before = model_.Items().size();
  model_.AddAll(texts);
  HDC dc = GetDC(m_hWnd);
  for (size_t i = before; i < model_.Items().size(); ++i) MakeItem(model_.Items()[i], dc);
  ReleaseDC(m_hWnd, dc);
  adding_ = true;
  if (edit_.GetSafeHwnd() != nullptr) edit_.SetWindowText(L"");
  adding_ = false;
  HideSuggestions();
  Layout(true, true);
}

// Flows the chips into rows, puts the edit behind the last one, asks the parent for the height
// that results and then settles the scroll offset. scrollToEnd keeps the edit in view; false shows
// the top.
void COutLookRichEdit::Layout(bool scrollToEnd, bool notifyChange) {
  if (m_hWnd == nullptr) return;
  // FitScrollBar lays out again when the bar comes or goes and has to keep the same end in view.
  lastToEnd_ = scrollToEnd;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const RECT inner{client.left + margins_.left, client.top + margins_.top, client.right - margins_.right,
                   client.bottom - margins_.bottom};
  int x = inner.left, y = inner.top;
  for (const auto& item : items_) {
    const int w = item->Width();
    // A chip that would pass the right edge starts a new row: with the edge at 205, x 150 and
    // width 60 reach 210 and wrap. A chip already at the row's start stays there, however wide, or
    // it would leave an empty row above it.
    if (inner.right < x + w && x > inner.left) {
      x = inner.left;
      y += kLineHeight + kRowGap;
    }
    item->SetRect(x, y, x + w, y + kLineHeight);
    x += w + kItemGap;
  }
  if (edit_.GetSafeHwnd() != nullptr) {
    HDC dc = GetDC(m_hWnd);
    const int w = std::max(50, TextWidth(dc, font_, edit_.GetWindowText()));
    ReleaseDC(m_hWnd, dc);
    // The edit moves to a row of its own when its text, counted as 50 pixels at least, does not
    // fit behind the chips. Without chips it already stands at a row's start.
    if (!items_.empty() && inner.right < x + w) {
      x = inner.left;
      y += kLineHeight + kRowGap;
    }
    RECT er{};
    GetWindowRect(edit_.GetSafeHwnd(), &er);
    const int eh = std::max<int>(1, er.bottom - er.top);
    contentHeight_ = y + kLineHeight + margins_.bottom;
    // Set before the edit is placed, because the edit is a real window and needs the offset taken
    // off its position. Chips keep content coordinates and are shifted when drawn.
    if (scrollToEnd) scrollY_ = std::max(0, contentHeight_ - (client.bottom - client.top));
    else scrollY_ = 0;
    SetWindowPos(edit_.GetSafeHwnd(), nullptr, x, y + (kLineHeight - eh) / 2 - scrollY_,
                 std::max<int>(1, inner.right - x), eh, SWP_NOZORDER | SWP_NOACTIVATE);
    edit_.SetCueText(items_.empty() ? cueText_ : L"", cueOnFocus_);
  } else {
    contentHeight_ = y + kLineHeight + margins_.bottom;
  }
  // The rectangle wanted: the content's height and the frame, in the parent's coordinates.
  if (HWND parent = GetParent(m_hWnd)) {
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    POINT origin{window.left, window.top};
    ScreenToClient(parent, &origin);
    // The height asked for is the content plus the border above and below: content of 30 with a
    // border of 1 asks for 32.
    OutLookResizeNotify n{};
    n.hdr.hwndFrom = m_hWnd;
    n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
    n.hdr.code = OLN_REQUESTRESIZE;
    // The width stays the window's: the client, the scroll bar when it shows and the frame.
    n.rect = RECT{origin.x, origin.y, origin.x + (window.right - window.left), origin.y + contentHeight_ + 2 * borderWidth_};
    // Sent, so the parent has answered with its size before the client is read again below. The
    // change notice is posted and arrives after this layout is done.
    SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
    if (notifyChange)
      PostMessageW(parent, WM_COMMAND, MAKEWPARAM(n.hdr.idFrom, OLN_CHANGED), reinterpret_cast<LPARAM>(m_hWnd));
  }
  // The parent may have given another height: keep the offset inside the last page.
  GetClientRect(m_hWnd, &client);
  // contentHeight_ lies past the last page; ScrollTo clamps it to the largest valid offset.
  ScrollTo(scrollToEnd ? contentHeight_ : 0);
  InvalidateItems(nullptr);
}

// Keeps the offset between 0 and the content's overhang: content of 200 on a page of 80 allows up
// to 120, so a request for 500 ends at 120. Content shorter than the page stays at 0.
void COutLookRichEdit::ScrollTo(int y) {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int page = client.bottom - client.top;
  const int limit = std::max(0, contentHeight_ - page);
  const int next = std::clamp(y, 0, limit);
  if (edit_.GetSafeHwnd() != nullptr && next != scrollY_) {
    RECT er{};
    GetWindowRect(edit_.GetSafeHwnd(), &er);
    POINT at{er.left, er.top};
    ScreenToClient(m_hWnd, &at);
    // Moves the edit by the difference of the two offsets: from 40 to 60 it goes up by 20. This
    // has to come before scrollY_ takes the new value.
    SetWindowPos(edit_.GetSafeHwnd(), nullptr, at.x, at.y + scrollY_ - next, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  }
  scrollY_ = next;
  FitScrollBar();
  InvalidateItems(nullptr);
}

// Shows the bar when the content is higher than the page. Its coming or going changes the client
// width and thereby the wrapping, so the rows are laid out again.
void COutLookRichEdit::FitScrollBar() {
  if (m_hWnd == nullptr || !CoolSB_IsCoolScrollEnabled(m_hWnd)) return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int page = client.bottom - client.top;
  const bool overflow = contentHeight_ > page && page > 0;
  if (overflow != barShown_ && !fitting_) {
    // Recorded before the bar is switched, so that a WM_SIZE arriving during the call leads back
    // here and finds nothing left to switch.
    barShown_ = overflow;
    CoolSB_ShowScrollBar(m_hWnd, SB_VERT, overflow ? TRUE : FALSE);
    // The rows wrap at the new width; a bar that would toggle again inside stays as it is.
    fitting_ = true;
    Layout(lastToEnd_, false);
    fitting_ = false;
    return;
  }
  if (!barShown_) return;
  // The range is inclusive, hence the minus one. Content of 200 and a page of 80 give the range 0
  // to 199 and a last position of 120, the same limit that ScrollTo uses.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, contentHeight_ - 1), static_cast<UINT>(std::max(0, page)), scrollY_,
                scrollY_};
  CoolSB_SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void COutLookRichEdit::OnVScroll(WPARAM code) {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // At least one row, so the page commands still move in a very low window.
  const int page = std::max<int>(kLineHeight, client.bottom - client.top);
  switch (LOWORD(code)) {
    case SB_LINEUP: ScrollTo(scrollY_ - kLineHeight); break;
    case SB_LINEDOWN: ScrollTo(scrollY_ + kLineHeight); break;
    case SB_PAGEUP: ScrollTo(scrollY_ - page); break;
    case SB_PAGEDOWN: ScrollTo(scrollY_ + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message carries just 16 bits of the thumb position; the scroll info gives the full
      // value.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      CoolSB_GetScrollInfo(m_hWnd, SB_VERT, &si);
      ScrollTo(si.nTrackPos);
      break;
    }
    default: break;
  }
}

// Takes content coordinates, or null for the whole client. No erase is asked for, because Paint
// fills the background itself.
void COutLookRichEdit::InvalidateItems(const RECT* rect) {
  if (m_hWnd == nullptr) return;
  if (rect == nullptr) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  RECT moved = *rect;
  OffsetRect(&moved, 0, -scrollY_);
  ::InvalidateRect(m_hWnd, &moved, FALSE);
}

// Right and bottom edges are outside, so neighbouring chips never both match. A point in a gap or
// beside the rows gives nullptr.
COutLookItem* COutLookRichEdit::HitTest(POINT content) const {
  for (const auto& item : items_) {
    const RECT& r = item->Rect();
    if (content.x >= r.left && content.x < r.right && content.y >= r.top && content.y < r.bottom) return item.get();
  }
  return nullptr;
}

// ---- typing ----

void COutLookRichEdit::OnEditChange() {
  // Skips changes made by the editor's own clearing and those that come while the window is
  // hidden.
  if (adding_ || !IsWindowVisible(m_hWnd)) return;
  const std::wstring text = edit_.GetWindowText();
  std::vector<std::wstring> pasted = skydesk::SplitPastedRecipients(text);
  // A typed "," or ";" reaches the edit as a character after its key has committed: the
  // entry before it is complete (it must not become "name,@domain" by a suggestion).
  if (pasted.empty() && text.find_first_of(L",;\uFF0C\uFF1B") != std::wstring::npos) pasted = {text};
  if (!pasted.empty()) {
    AddRecipients(pasted);
    return;
  }
  if (skydesk::TrimBlanks(text).empty()) {
    HideSuggestions();
    return;
  }
  ShowSuggestions(skydesk::SuggestionPrefix(text));
}

// Returns 1 for keys the editor takes for itself and 0 for those left to the edit.
LRESULT COutLookRichEdit::OnEditKey(WPARAM key) {
  switch (key) {
    case VK_BACK:
      // With text present the edit deletes a character itself; in an empty edit Backspace takes
      // away the last chip.
      if (edit_.GetWindowText().empty()) RemoveLastItem();
      return 0;
    case VK_TAB:
    case VK_RETURN:
    case VK_OEM_1:
    case VK_OEM_COMMA:
      // Posted, so the commit replaces the edit's text after this key message is finished rather
      // than in the middle of it.
      PostMessageW(m_hWnd, WM_RECIPIENT_COMMIT, key, 0);
      return 1;
    case VK_ESCAPE:
      HideSuggestions();
      return 1;
    case VK_SPACE:
      // Space picks a suggestion while the list shows and is an ordinary character otherwise.
      if (!SuggestionsShown()) return 0;
      PostMessageW(m_hWnd, WM_RECIPIENT_COMMIT, key, 0);
      return 1;
    case VK_UP:
    case VK_DOWN:
      if (list_.GetSafeHwnd() == nullptr) return 0;
      if (SuggestionsShown()) {
        const int id = list_.GetSelectedId();
        list_.SelectItem(key == VK_DOWN ? list_.NextId(id) : list_.PreviousId(id));
      }
      return 1;
    default:
      return 0;
  }
}

// The selected suggestion wins over the typed text. The row's text is copied before the list is
// hidden, and AddRecipient then clears the edit.
void COutLookRichEdit::Commit() {
  std::wstring text = edit_.GetWindowText();
  if (SuggestionsShown())
    if (CDropDownListItem* row = list_.FindItem(list_.GetSelectedId())) text = row->GetText();
  HideSuggestions();
  AddRecipient(text);
}

// ---- suggestions ----

bool COutLookRichEdit::SuggestionsShown() const {
  return list_.GetSafeHwnd() != nullptr && IsWindowVisible(list_.GetSafeHwnd());
}

void COutLookRichEdit::FillSuggestions(const std::wstring& prefix) {
  // Remembered so that the list can be filled again for the same prefix after a history row is
  // deleted.
  lastPrefix_ = prefix;
  list_.RemoveAll(false);
  for (const skydesk::Suggestion& s : store_.Suggest(prefix, skydesk::kSuggestionsShown)) {
    auto* row = new CDropDownListItem();
    row->SetText(s.text);
    if (s.fromHistory) {
      row->SetStyle(CDropDownListItem::kStyleWithSecondText);
      row->SetSecondText(kFromHistoryCaption);
    }
    list_.AddItem(row, false);
  }
  // Done once after the last row and before ShowSuggestions reads the height.
  list_.RecalcLayout();
}

// The list window is made on first use and kept for later calls. If it cannot be created, typing
// goes on without suggestions.
void COutLookRichEdit::ShowSuggestions(const std::wstring& prefix) {
  if (list_.GetSafeHwnd() == nullptr) {
    if (!list_.Create()) return;
    list_.SetNotifyWindow(m_hWnd);
    list_.SetMaxRows(static_cast<int>(skydesk::kSuggestionsShown));
  }
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  list_.SetWidth(window.right - window.left);
  FillSuggestions(prefix);
  if (list_.GetHeight() <= 0) {
    HideSuggestions();
    return;
  }
  // One pixel up, so the list's top edge lies on the editor's bottom frame line.
  list_.ShowAt(window.left, window.bottom - 1);
  // The timer compares this rectangle with the window's current one every 50 ms and hides the list
  // once the editor has moved, changed size or been hidden.
  listAnchor_ = window;
  SetTimer(m_hWnd, kSuggestTimer, 50, nullptr);
}

void COutLookRichEdit::HideSuggestions() {
  if (m_hWnd != nullptr) KillTimer(m_hWnd, kSuggestTimer);
  listAnchor_ = RECT{};
  if (list_.GetSafeHwnd() != nullptr) list_.Hide();
}

// ---- painting ----

void COutLookRichEdit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // Everything is drawn into a bitmap and copied in one step, so the white fill never flashes on
  // the screen. WM_ERASEBKGND can therefore skip the erasing.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<int>(1, client.right), std::max<int>(1, client.bottom));
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  Fill(mem, client, RGB(255, 255, 255));
  SetBkMode(mem, TRANSPARENT);
  HGDIOBJ oldFont = font_ != nullptr ? SelectObject(mem, font_) : nullptr;
  for (const auto& item : items_) {
    const RECT& r = item->Rect();
    // Chips wholly above or below the view are not drawn.
    if (r.bottom - scrollY_ > client.top && r.top - scrollY_ < client.bottom) item->Draw(mem, -scrollY_);
  }
  if (oldFont != nullptr) SelectObject(mem, oldFont);
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(m_hWnd, &ps);
}

// Draws in window coordinates, where the frame lies in the border that WM_NCCALCSIZE took away
// from the client.
void COutLookRichEdit::PaintFrame() {
  HDC dc = GetWindowDC(m_hWnd);
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  FrameOf(dc, RECT{0, 0, window.right - window.left, window.bottom - window.top}, kFrameColour);
  ReleaseDC(m_hWnd, dc);
}

// ---- the mouse ----

void COutLookRichEdit::OnMouse(UINT message, WPARAM keys, POINT point) {
  const POINT content{point.x, point.y + scrollY_};
  COutLookItem* under = HitTest(content);
  const UINT k = static_cast<UINT>(keys);
  switch (message) {
    case WM_MOUSEMOVE:
      // Windows reports the leaving once per request, so tracking is asked for again after
      // WM_MOUSELEAVE has cleared the flag.
      if (!tracking_) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tracking_ = TrackMouseEvent(&tme) != FALSE;
      }
      if (under != hot_) {
        // The old chip hears that the mouse left before the new one hears of the move, so two
        // chips are not highlighted together.
        if (hot_ != nullptr) hot_->Parts().OnMouseLeave();
        hot_ = under;
      }
      if (hot_ != nullptr) hot_->Parts().OnMouseMove(k, content.x, content.y);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      ::SetFocus(m_hWnd);
      if (under != pressed_ && pressed_ != nullptr) pressed_->Parts().OnMouseLeave();
      pressed_ = under;
      int handled = 0;
      if (pressed_ != nullptr) {
        if (message == WM_LBUTTONDOWN) pressed_->Parts().OnLButtonDown(k, content.x, content.y);
        else pressed_->Parts().OnLButtonDblClk(k, content.x, content.y, &handled);
      }
      return;
    }
    case WM_LBUTTONUP: {
      int handled = 0;
      // pressed_ is kept after the release: the close command in WindowProc reads from it which
      // chip is meant.
      if (pressed_ != nullptr) pressed_->Parts().OnLButtonUp(k, content.x, content.y, &handled);
      return;
    }
    default:
      return;
  }
}

LRESULT COutLookRichEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LOGFONTW lf{};
      lf.lfHeight = -12;
      font_ = CreateFontIndirectW(&lf);
      // The history is read here, so its file name has to be set before Create.
      if (!historyFile_.empty()) store_.Load(historyFile_);
      InitializeCoolSB(m_hWnd);
      CoolSB_ShowScrollBar(m_hWnd, SB_VERT, FALSE);
      CoolSB_ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
      if (edit_.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, RECT{0, 0, 50, 20}, this, kEditId)) {
        SendMessageW(edit_.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        FitHeightToFont(edit_.GetSafeHwnd());
        // A pasted list of thousands of addresses arrives whole, not cut inside an address.
        edit_.SetLimitText(0);
      }
      // The edit takes its place and its width (the cue shows whole) before anything is typed.
      Layout(true, true);
      break;
    }
    case WM_DESTROY:
      KillTimer(m_hWnd, kSuggestTimer);
      // The list and the font end with the window. font_ becomes null afterwards, which TextWidth
      // and Paint accept.
      if (list_.GetSafeHwnd() != nullptr) list_.DestroyWindow();
      if (font_ != nullptr) DeleteObject(font_);
      font_ = nullptr;
      break;
    case WM_SIZE:
      if (edit_.GetSafeHwnd() != nullptr) {
        // A new height only moves the view; the rows stay as laid out.
        ScrollTo(scrollY_);
        InvalidateItems(nullptr);
      }
      break;
    case WM_NCCALCSIZE: {
      // wParam tells which structure lParam points to. In both cases the rectangle is shrunk in
      // place to leave the border.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      InflateRect(r, -borderWidth_, -borderWidth_);
      return 0;
    }
    case WM_NCPAINT:
      PaintFrame();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_GETDLGCODE:
      // Keeps the dialog manager from using Tab, Enter and Esc for itself, since they commit an
      // entry or close the list here.
      return DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
      // Focus given to the editor goes on to the embedded edit, so other code may simply focus the
      // outer window.
      if (edit_.GetSafeHwnd() != nullptr && IsWindowVisible(edit_.GetSafeHwnd())) ::SetFocus(edit_.GetSafeHwnd());
      return 0;
    case WM_VSCROLL:
      OnVScroll(wParam);
      return 0;
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // One notch is a delta of 120 and scrolls three rows; a positive delta goes up.
      ScrollTo(scrollY_ - (delta / WHEEL_DELTA) * 3 * kLineHeight);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      OnMouse(message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      if (hot_ != nullptr) hot_->Parts().OnMouseLeave();
      hot_ = nullptr;
      return 0;
    case WM_TIMER:
      if (wParam == kSuggestTimer) {
        RECT window{};
        GetWindowRect(m_hWnd, &window);
        if (!IsWindowVisible(m_hWnd) || !EqualRect(&window, &listAnchor_)) HideSuggestions();
        return 0;
      }
      break;
    case WM_EMBEDEDIT_KEYDOWN:
      return OnEditKey(wParam);
    case WM_RECIPIENT_COMMIT:
      Commit();
      return 0;
    case WM_DROPDOWN_ITEMCLICK:
      if (CDropDownListItem* row = list_.FindItem(static_cast<int>(wParam))) {
        // Copied before the list is hidden and the recipient added, so it no longer depends on the
        // row.
        const std::wstring text = row->GetText();
        HideSuggestions();
        AddRecipient(text);
      }
      ::SetFocus(m_hWnd);
      return 0;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const DropDownNotify*>(lParam);
      if (n != nullptr && n->hdr.code == kDropDownDeleteCode && n->commandId == kDropDownDeleteId) {
        if (CDropDownListItem* row = list_.FindItem(n->rowId)) {
          store_.Forget(row->GetText());
          // The same prefix is used again, so the deleted row disappears while the list stays
          // open.
          FillSuggestions(lastPrefix_);
        }
        return 0;
      }
      break;
    }
    case WM_COMMAND: {
      const WORD code = HIWORD(wParam), id = LOWORD(wParam);
      if (id == kEditId && code == EN_CHANGE) {
        OnEditChange();
        return 0;
      }
      if (id == kEditId && code == EN_UPDATE) return 0;
      if (id == kEditId && code == EN_KILLFOCUS) {
        // What was typed becomes an item once the focus leaves the editor and its list.
        HWND to = ::GetFocus();
        // Focus moving to the editor or its list does not count as leaving. The commit is sent, so
        // the chip exists before this message returns, for instance when Send was clicked.
        if (to != m_hWnd && to != list_.GetSafeHwnd() && !edit_.GetWindowText().empty())
          SendMessageW(m_hWnd, WM_RECIPIENT_COMMIT, VK_RETURN, 0);
        return 0;
      }
      // The chip is not removed here. The parent gets its id in OLN_ITEMCOMMAND and decides, and
      // the dialog answers with RemoveItem.
      if (id == COutLookItem::kCloseId && lParam == 0 && pressed_ != nullptr) {
        OutLookItemNotify n{};
        n.hdr.hwndFrom = m_hWnd;
        n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
        n.hdr.code = OLN_ITEMCOMMAND;
        n.itemId = pressed_->Id();
        n.commandId = COutLookItem::kCloseId;
        if (HWND parent = GetParent(m_hWnd)) SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
