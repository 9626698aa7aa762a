// Textures and fonts from the items of a file transfer: the planes of each texture format,
// failures of the items with their entries, and lists that name items out of range or items of
// another kind.
#include <IFTexture.h>
#include <IFileTransfer.h>

#include "render2d_fixture.h"

namespace {

// Items of the transfer; owned by it, never released by the renderer.
class FakeTexture : public IFTexture {
 public:
  // Each plane is held by value, and GetData hands out pointers into these vectors, so the fake
  // must outlive every use the renderer makes of those pointers.
  FakeTexture(TextureDesc desc, std::vector<std::vector<uint8_t>> planes) : desc_(desc), planes_(std::move(planes)) {}
  // Answers only IUnknown and IFTexture and takes no reference; with the fixed counts below, no
  // release by the renderer can free this stack object.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IFTexture)) return E_NOINTERFACE;
    *out = static_cast<IFTexture*>(this);
    return S_OK;
  }
  // AddRef and Release always return 1 because the test owns these objects on the stack and the
  // renderer's releases must not destroy them.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDesc(TextureDesc* out) override {
    // Setting descFails makes GetDesc fail with E_FAIL, which drives the renderer's "GetDesc() for
    // IFTexture failed" error path.
    if (descFails) return E_FAIL;
    *out = desc_;
    return S_OK;
  }
  HRESULT GetData(int32_t plane, uint8_t** out) override {
    *out = nullptr;
    // A plane index outside the vector fails with a null out; for example, the RGB_ALPHA texture
    // given only one plane fails for plane 1, its alpha plane.
    if (plane < 0 || size_t(plane) >= planes_.size()) return E_FAIL;
    *out = planes_[plane].data();
    return S_OK;
  }
  HRESULT SetData(int32_t, const uint8_t*) override { return E_NOTIMPL; }
  bool descFails = false;

 private:
  TextureDesc desc_;
  std::vector<std::vector<uint8_t>> planes_;
};

// Besides IUnknown, the font answers only IFBitmapFont, so a font listed under the texture kind is
// still refused as a texture.
class FakeFont : public IFBitmapFont {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IFBitmapFont)) return E_NOINTERFACE;
    *out = static_cast<IFBitmapFont*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDesc(FontDesc* out) override {
    *out = {};
    // textureItem is an index into the transfer's items; the renderer must find the font's atlas
    // texture there.
    out->textureItem = textureItem;
    // The count of 2 must match the size of the glyphs array, because GetGlyphs returns that array
    // without a length.
    out->glyphCount = 2;
    return S_OK;
  }
  HRESULT GetGlyphs(FontGlyph** out) override {
    *out = glyphs;
    return S_OK;
  }
  // Defaults to 1 because the font test adds the atlas as the second item; a test sets it to 5 to
  // point past the items.
  int32_t textureItem = 1;
  // Two glyph entries; the font test expects MeasureText on a two-character string to give width 4
  // from them.
  FontGlyph glyphs[2] = {{0, 0, 2, 2}, {2, 0, 2, 2}};
};

class FakeTransfer : public IFileTransfer {
 public:
  // Only the kind and the object are set, and the other fields are zeroed; GetItems returns a
  // pointer into this vector, so adding items after the renderer has read it can move the storage.
  void Add(ResourceKind kind, IUnknown* object) {
    FileTransferItem item = {kind, object, 0, {}};
    items.push_back(item);
  }
  // Refuses every interface, so the renderer can reach the items only through this IFileTransfer
  // pointer.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Returns no length; callers take the count from GetCount, which is the size of the same vector.
  HRESULT GetItems(FileTransferItem** out) override {
    *out = items.data();
    return S_OK;
  }
  // Counts items of the given kind by adding each bool comparison; in the first test that gives 3
  // textures and 1 font.
  HRESULT GetKindCount(ResourceKind kind, int32_t* count) override {
    *count = 0;
    for (const FileTransferItem& item : items) *count += item.kind == kind;
    return S_OK;
  }
  HRESULT GetCount(int32_t* count) override {
    *count = int32_t(items.size());
    return S_OK;
  }
  HRESULT GetName(char* buffer) override {
    // Writes an empty name; the buffer must have room for at least one byte.
    buffer[0] = 0;
    return S_OK;
  }
  std::vector<FileTransferItem> items;
};

// The stored bytes R, G, B, A (or the single byte) of texel 0, read through Map.
std::vector<uint8_t> FirstTexel(IRenderer::ITexture2D* texture, size_t bytes) {
  Texture2DLevelData level = {};
  // A failed Map returns an empty vector, so the comparison fails visibly instead of reading
  // through an unset pixel pointer.
  if (texture->Map(0, 0, &level) != S_OK) return {};
  const uint8_t* p = static_cast<const uint8_t*>(level.pixels);
  std::vector<uint8_t> out(p, p + bytes);
  // Unmap uses level 0 to match the Map above; it runs only after the bytes have been copied out.
  texture->Unmap(0);
  return out;
}

// With a null index list, every texture item is converted in transfer order and the font is
// skipped, so out[0..2] receive the items at indices 0, 2 and 3.
TEST_F(Render2D, TransferTexturesBecomeCodeFiveOrOneWithTheirPlanes) {
  // A 2x1 RGB texture has 6 bytes, 3 per texel, so texel 0 is 10,20,30 and texel 1 is 40,50,60.
  FakeTexture rgb({2, 1, FILE_TEXTURE_RGB}, {{10, 20, 30, 40, 50, 60}});
  FakeTexture rgba({1, 1, FILE_TEXTURE_RGB_ALPHA}, {{1, 2, 3}, {200}});
  FakeTexture alpha({3, 1, FILE_TEXTURE_ALPHA}, {{7, 8, 9}});
  FakeFont font;
  FakeTransfer transfer;
  transfer.Add(RESOURCE_KIND_TEXTURE, &rgb);
  transfer.Add(RESOURCE_KIND_BITMAP_FONT, &font);
  transfer.Add(RESOURCE_KIND_TEXTURE, &rgba);
  transfer.Add(RESOURCE_KIND_TEXTURE, &alpha);
  IRenderer::ITexture2D* out[3] = {};
  ASSERT_EQ(renderer->CreateTexturesFromTransfer(&transfer, nullptr, out), S_OK);
  // Both colour formats are expected as code 5 and the alpha-only format as code 1, each with a
  // single mip level.
  const uint32_t codes[3] = {5, 5, 1};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(out[i], nullptr) << i;
    Texture2DDesc desc = {};
    out[i]->GetDesc(&desc);
    EXPECT_EQ(desc.format, codes[i]) << i;
    EXPECT_EQ(desc.mipLevels, 1u);
  }
  // The RGB texel is stored with four bytes and a fourth byte of 0; 40 belongs to the next texel,
  // not to this one's alpha.
  EXPECT_EQ(FirstTexel(out[0], 4), (std::vector<uint8_t>{10, 20, 30, 0}));
  // The alpha of RGB_ALPHA comes from the second plane, giving 200 as the fourth byte.
  EXPECT_EQ(FirstTexel(out[1], 4), (std::vector<uint8_t>{1, 2, 3, 200}));
  EXPECT_EQ(FirstTexel(out[2], 1), (std::vector<uint8_t>{7}));
  for (IRenderer::ITexture2D* texture : out) texture->Release();
}

TEST_F(Render2D, TransferFailuresLeaveTheirEntryNullWithTheirMessage) {
  FakeTexture good({1, 1, FILE_TEXTURE_RGB}, {{1, 2, 3}});
  FakeTexture badDesc({1, 1, FILE_TEXTURE_RGB}, {{1, 2, 3}});
  badDesc.descFails = true;
  // Format 9 is none of the three known formats, so the renderer logs it as unknown and leaves the
  // entry null.
  FakeTexture unknown({1, 1, 9}, {{1}});
  FakeTexture noAlpha({1, 1, FILE_TEXTURE_RGB_ALPHA}, {{1, 2, 3}});
  FakeFont font;
  FakeTransfer transfer;
  // All five objects are added under the texture kind, including the font, so the renderer must
  // check the interface and not only the kind.
  for (IUnknown* item : std::vector<IUnknown*>{&good, &badDesc, &unknown, &noAlpha, &font})
    transfer.Add(RESOURCE_KIND_TEXTURE, item);
  // Index 99 lies past the five items; the list gives out six entries, one for each index, in list
  // order.
  const uint32_t indices[] = {0, 1, 2, 3, 4, 99};
  const ItemIndexList list = {indices, 6};
  IRenderer::ITexture2D* out[6] = {};
  // The call reports a negative result overall, yet the entries that succeeded are still filled.
  EXPECT_LT(renderer->CreateTexturesFromTransfer(&transfer, &list, out), 0);
  EXPECT_NE(out[0], nullptr);
  EXPECT_EQ(out[1], nullptr);
  EXPECT_EQ(out[2], nullptr);
  // The RGB_ALPHA texture is created before its missing alpha plane fails, so the entry is kept
  // with the alpha not filled.
  EXPECT_NE(out[3], nullptr);  // created, left unfilled
  EXPECT_EQ(out[4], nullptr);  // a font is no texture
  EXPECT_EQ(out[5], nullptr);  // no such item
  // The GetDesc failure is logged as a plain error, while the format and alpha failures are logged
  // as entries begun at level 3.
  EXPECT_GE(log.Find("error GetDesc() for IFTexture failed"), 0);
  EXPECT_GE(log.Find("begin 3 Unknown texture format in IFTexture"), 0);
  EXPECT_GE(log.Find("begin 3 IFTexture::GetData() for alpha data failed"), 0);
  // Only the entries that were created are released; the null ones are skipped.
  for (IRenderer::ITexture2D* texture : out)
    if (texture) texture->Release();
}

TEST_F(Render2D, FontsFromATransferTakeTheirTextureItemAndRefuseOtherItems) {
  // A 4x2 alpha-only atlas needs 8 bytes in its single plane.
  FakeTexture atlas({4, 2, FILE_TEXTURE_ALPHA}, {{0, 255, 0, 255, 0, 255, 0, 255}});
  FakeFont font;
  FakeTransfer transfer;
  transfer.Add(RESOURCE_KIND_BITMAP_FONT, &font);
  transfer.Add(RESOURCE_KIND_TEXTURE, &atlas);
  IRenderer::IFont* out = nullptr;
  // A null list converts every font item; here only item 0 is a font, and its texture is item 1.
  ASSERT_EQ(renderer->CreateFontsFromTransfer(&transfer, nullptr, &out), S_OK);
  ASSERT_NE(out, nullptr);
  IRenderer::ITexture2D* texture = nullptr;
  EXPECT_EQ(out->GetTexture(&texture), S_OK);
  ASSERT_NE(texture, nullptr);
  Texture2DDesc desc = {};
  texture->GetDesc(&desc);
  EXPECT_EQ(desc.width, 4u);
  // The atlas keeps the alpha-only code 1 that the texture test expects.
  EXPECT_EQ(desc.format, 1u);
  uint32_t w = 0, h = 0;
  out->MeasureText("! ", &w, &h);
  EXPECT_EQ(w, 4u);
  texture->Release();
  out->Release();

  // A listed item that is no font, or past the items: nothing is made, every entry is null.
  const uint32_t notAFont[] = {1}, pastTheEnd[] = {7};
  // Item 1 is the atlas texture and item 7 is past the two items; both lists must be rejected with
  // E_INVALIDARG.
  for (const uint32_t* index : {notAFont, pastTheEnd}) {
    const ItemIndexList list = {index, 1};
    // The entry starts as a non-null marker so the test proves the renderer writes null on
    // rejection instead of leaving the slot untouched.
    IRenderer::IFont* fonts[1] = {reinterpret_cast<IRenderer::IFont*>(0x1)};
    EXPECT_EQ(renderer->CreateFontsFromTransfer(&transfer, &list, fonts), E_INVALIDARG);
    EXPECT_EQ(fonts[0], nullptr);
  }
  // A font whose texture item is out of range fails and leaves its entry null.
  font.textureItem = 5;
  IRenderer::IFont* textureless = reinterpret_cast<IRenderer::IFont*>(0x1);
  // The marker must again be overwritten with null, and the result must be negative.
  EXPECT_LT(renderer->CreateFontsFromTransfer(&transfer, nullptr, &textureless), 0);
  EXPECT_EQ(textureless, nullptr);
}

}  // namespace
