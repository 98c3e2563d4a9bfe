/*
 * Calls the drag-and-drop COM objects directly, with no drag loop running, and checks their
 * answers. The drop source cases feed it button and escape states, then cursor positions with the
 * compositor forced on or off. The data object cases follow a format from SetData through GetData
 * and the enumerator. Lifetimes are checked by the count that Release returns, so the order of
 * AddRef, QueryInterface and Release calls in each test is part of what it checks.
 */
#include "shell/drag_objects.h"

#include <gtest/gtest.h>

#include "com/objbase.h"
#include "shell/clipboard.h"
#include "win/compositor.h"

namespace {

// An index of -1 asks for the whole content rather than one numbered piece.
FORMATETC Fe(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}
// The caller owns the returned block until it calls ReleaseStgMedium or gives it away through
// SetData with TRUE.
STGMEDIUM Text(const std::string& bytes) {
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  return m;
}
std::string Bytes(HGLOBAL block) {
  const auto b = win::GlobalBytes(block);
  return std::string(b.begin(), b.end());
}

TEST(DropSources, EndTheDragAsTheirButtonsSay) {
  auto* s = new CIDropSource();
  // The object starts with no references, so this AddRef is the one that the last Release brings
  // back to 0.
  s->AddRef();
  EXPECT_EQ(s->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  // A held right button alone keeps this drag going; the drop comes only once no button is down.
  EXPECT_EQ(s->QueryContinueDrag(FALSE, MK_RBUTTON), S_OK);
  EXPECT_FALSE(s->Dropped());
  EXPECT_EQ(s->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_TRUE(s->Dropped());
  IDropSourceNotify* notify = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_IDropSourceNotify, reinterpret_cast<void**>(&notify)), S_OK);
  EXPECT_EQ(notify->DragEnterTarget(nullptr), S_OK);
  // QueryInterface added a reference, which has to go before the final count can be 0.
  notify->Release();
  EXPECT_EQ(s->QueryInterface(IID_IDropSource, nullptr), E_POINTER);
  EXPECT_EQ(s->Release(), 0u);

  // Button 0 drags with the left button and 1 with the right: letting go of it drops, and pressing
  // the other one as well cancels. The unknown button 7 does not drop even with no key down, but
  // escape still cancels it.
  struct Case {
    int button;
    BOOL escape;
    DWORD keys;
    HRESULT answer;
  } cases[] = {
      {0, TRUE, 0, DRAGDROP_S_DROP},  // the release wins over escape
      {0, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
      {0, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {0, FALSE, MK_LBUTTON, S_OK},
      {1, FALSE, MK_LBUTTON, DRAGDROP_S_DROP},
      {1, FALSE, MK_RBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL},
      {1, FALSE, MK_RBUTTON, S_OK},
      {7, FALSE, 0, S_OK},
      {7, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
  };
  for (const auto& c : cases) {
    IDropSource* source = nullptr;
    ASSERT_EQ(CreateDropSource(&source, c.button, nullptr, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.button << " " << c.keys;
    source->Release();
  }
  EXPECT_EQ(CreateDropSource(nullptr, 0, nullptr, 0, 0, 0, 0), E_FAIL);
}

TEST(DropSources, FeedbackKeepsTheArrowOnlyOverTheRectWithACompositor) {
  IDropSource* source = nullptr;
  POINT pt{};
  GetCursorPos(&pt);
  // The rectangle reaches 5 pixels to each side of the cursor read just above. GiveFeedback is
  // judged by the cursor's position, so the test needs the mouse to stay still.
  ASSERT_EQ(CreateDropSource(&source, 0, nullptr, pt.x - 5, pt.y - 5, pt.x + 5, pt.y + 5), S_OK);
  win::SetCompositorForTest(true);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), S_OK);
  win::SetCompositorForTest(false);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  source->Release();
  // This rectangle starts 10 pixels right of and below the cursor, so the cursor is outside it and
  // the compositor makes no difference.
  ASSERT_EQ(CreateDropSource(&source, 0, nullptr, pt.x + 10, pt.y + 10, pt.x + 20, pt.y + 20), S_OK);
  win::SetCompositorForTest(true);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  // Ends the forced answer, so that later tests do not run with it.
  win::SetCompositorForTest(std::nullopt);
  source->Release();
}

TEST(GenericDataObject, HoldsReadyFormatsAndHandsOutCopies) {
  FORMATETC fe{};
  STGMEDIUM m{};
  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {L"/a/b.txt"}), S_OK);
  IDataObject* data = nullptr;
  ASSERT_EQ(CreateDataObject(&fe, &m, &data, 1), S_OK);

  // The storage kinds are a bit mask, and one shared bit is enough: this request matches the
  // stored HGLOBAL, while the stream-only request below does not.
  FORMATETC asked = Fe(CF_HDROP, TYMED_HGLOBAL | TYMED_ISTREAM);
  EXPECT_EQ(data->QueryGetData(&asked), S_OK);
  STGMEDIUM got{};
  ASSERT_EQ(data->GetData(&asked, &got), S_OK);
  EXPECT_EQ(win::DropFilePaths(got.hGlobal), std::vector<std::wstring>{L"/a/b.txt"});
  ReleaseStgMedium(&got);
  FORMATETC wrongKind = Fe(CF_HDROP, TYMED_ISTREAM);
  EXPECT_EQ(data->QueryGetData(&wrongKind), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&wrongKind, &got), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(nullptr, &got), E_INVALIDARG);
  EXPECT_EQ(data->GetDataHere(&asked, &got), DV_E_TYMED);

  // Setting a format again replaces it; a copy is kept unless the object may take it.
  const CLIPFORMAT text = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"ShellTestText"));
  FORMATETC t = Fe(text);
  STGMEDIUM first = Text("first");
  ASSERT_EQ(data->SetData(&t, &first, FALSE), S_OK);
  EXPECT_EQ(Bytes(first.hGlobal), "first");  // still the caller's
  ReleaseStgMedium(&first);
  STGMEDIUM second = Text("second");
  // With TRUE the object takes the block over, so the test must not release this medium.
  ASSERT_EQ(data->SetData(&t, &second, TRUE), S_OK);
  ASSERT_EQ(data->GetData(&t, &got), S_OK);
  EXPECT_EQ(Bytes(got.hGlobal), "second");
  ReleaseStgMedium(&got);

  IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC out[5]{};
  ULONG fetched = 99;
  // Five were asked for and two exist, hence S_FALSE with a count of 2. A third entry would mean
  // that the second SetData had added a format instead of replacing it.
  EXPECT_EQ(e->Next(5, out, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(out[0].cfFormat, CF_HDROP);
  EXPECT_EQ(out[1].cfFormat, text);
  e->Reset();
  // Skipping 3 of 2 formats leaves the enumerator at its end, so Next has nothing to give.
  e->Skip(3);
  EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  e->Release();
  EXPECT_EQ(data->Release(), 0u);
}

TEST(GenericDataObject, AsynchronousModeHoldsTheObjectUntilTheOperationEnds) {
  IDataObject* data = nullptr;
  ASSERT_EQ(CreateDataObject(nullptr, nullptr, &data, 0), S_OK);
  IAsyncOperation* async = nullptr;
  ASSERT_EQ(data->QueryInterface(IID_IAsyncOperation, reinterpret_cast<void**>(&async)), S_OK);
  async->SetAsyncMode(TRUE);
  // In asynchronous mode the start adds a reference of the object's own: creator 1, QueryInterface
  // 2, start 3. The releases below bring it to 2 and then 1, and EndOperation to 0, after which
  // neither pointer may be used.
  async->StartOperation(nullptr);
  BOOL in = FALSE;
  async->InOperation(&in);
  EXPECT_TRUE(in);
  EXPECT_EQ(async->Release(), 2u);  // the creator's and the object's own
  EXPECT_EQ(data->Release(), 1u);   // the target may still extract
  async->EndOperation(S_OK, nullptr, DROPEFFECT_COPY);  // gives the last one back
}

TEST(GenericDataObject, EndingAnOperationNeverTakesAReferenceItDidNotGet) {
  IDataObject* data = nullptr;
  ASSERT_EQ(CreateDataObject(nullptr, nullptr, &data, 0), S_OK);
  IAsyncOperation* async = nullptr;
  ASSERT_EQ(data->QueryInterface(IID_IAsyncOperation, reinterpret_cast<void**>(&async)), S_OK);
  // No operation was started, so both calls must leave the count at 2, and the releases then give
  // 1 and 0.
  async->EndOperation(S_OK, nullptr, 0);
  async->EndOperation(S_OK, nullptr, 0);
  EXPECT_EQ(async->Release(), 1u);
  EXPECT_EQ(data->Release(), 0u);
}

TEST(DragImage, TheHelperTakesTheBitmapForTheDataObject) {
  CDragSourceHelper helper;
  IDataObject* data = nullptr;
  ASSERT_EQ(CreateDataObject(nullptr, nullptr, &data, 0), S_OK);
  HDC screen = GetDC(nullptr);
  // The bitmap is made from the screen's DC because one made from a fresh memory DC would be
  // monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 24);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(helper.InitializeFromBitmap(bitmap, POINT{15, 12}, POINT{5, 2}, data, true, RGB(255, 0, 255)), S_OK);
  DeleteObject(bitmap);  // the helper copied it
  data->Release();
}

}  // namespace
