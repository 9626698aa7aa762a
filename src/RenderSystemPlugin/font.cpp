// Bitmap fonts from a texture and a glyph table or from the bitmap-font items of a file
// transfer, and one-line text drawn as one textured quad per character through DrawTextures.
#include "font.h"

#include <IFileTransfer.h>

#include "IUnknown_functions_definitions.h"
#include "int32_clamp.h"
#include "renderer_log.h"
#include "transfer_selection.h"

// The glyph table is copied, so the caller's array need not outlive the call. A null table leaves
// the font without glyphs whatever glyphCount says. The font holds its own reference to the
// texture.
CKVRRenderer::CFont::CFont(CKVRRenderer* renderer, ITexture2D* texture, const FontGlyph* glyphs, uint32_t glyphCount)
    : CParentPtr(renderer), texture_(texture) {
  if (glyphs) glyphs_.assign(glyphs, glyphs + glyphCount);
  if (texture_) texture_->AddRef();
}

CKVRRenderer::CFont::~CFont() {
  // Drops the texture reference taken by the constructor.
  if (texture_) texture_->Release();
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CFont, IRenderer::IFont, IID_IRenderer_IFont, GetParent()->GetLogger())

HRESULT CKVRRenderer::CFont::GetTexture(ITexture2D** out) {
  return KVR_GUARD(GetParent()->logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    // The caller gets a reference of its own; a font without a texture yields null with S_OK.
    if (texture_) texture_->AddRef();
    *out = texture_;
    return S_OK;
  });
}

const FontGlyph* CKVRRenderer::CFont::GlyphFor(char character) const {
  if (glyphs_.empty()) return nullptr;
  // The subtraction wraps in eight bits: 'A' (65) gives 33, while code 10 gives 234, which falls
  // back to glyph 0 when the table is shorter.
  size_t k = static_cast<uint8_t>(static_cast<uint8_t>(character) - 32);
  if (k >= glyphs_.size()) k = 0;
  return &glyphs_[k];
}

// Width is the sum of the glyph widths and height is the tallest glyph, both unscaled. A null text
// or a font without glyphs gives 0 by 0.
HRESULT CKVRRenderer::CFont::MeasureText(const char* text, uint32_t* width, uint32_t* height) {
  if (!width || !height) return E_POINTER;
  *width = 0;
  *height = 0;
  for (const char* c = text; c && *c; ++c) {
    const FontGlyph* glyph = GlyphFor(*c);
    if (!glyph) continue;
    *width += static_cast<uint32_t>(glyph->width);
    *height = std::max(*height, static_cast<uint32_t>(glyph->height));
  }
  return S_OK;
}

// Neither the texture nor the glyph table is checked here; DrawText skips fonts that lack either.
HRESULT CKVRRenderer::CreateFont(const FontCreateDesc* desc, IFont** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!desc) return E_POINTER;
    *out = new CFont(this, desc->texture, desc->glyphs, desc->glyphCount);
    return S_OK;
  });
}

HRESULT CKVRRenderer::CreateFontsFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, IFont** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!transfer) return E_POINTER;
    int32_t itemCount = 0, n = 0;
    FileTransferItem* items = nullptr;
    HRESULT hr = SelectTransferItems(transfer, list, RESOURCE_KIND_BITMAP_FONT, &itemCount, &n, &items);
    if (FAILED(hr)) return hr;
    // When there is nothing to create, out is left untouched and the call succeeds.
    if (n <= 0) return S_OK;
    if (!out || !items || (list && !list->indices)) return E_POINTER;
    // Every entry is written, so a failed call leaves no stale pointers for the caller.
    for (int32_t i = 0; i < n; ++i) out[i] = nullptr;

    // The bitmap fonts, each checked to be one. Items belong to the transfer (one owner), so
    // the interfaces found are used without references of their own.
    std::vector<IFBitmapFont*> fonts;
    // With a list, the found-th font is the item at list->indices[found]. Without one, the first n
    // items of bitmap-font kind are taken in item order.
    for (int32_t item = 0, found = 0; found < n; ++item) {
      int32_t index = item;
      if (list) {
        // The clamp keeps a huge index non-negative, so the itemCount check refuses it instead of
        // the value wrapping negative.
        index = static_cast<int32_t>(std::min<uint32_t>(list->indices[found], INT32_MAX));
      } else {
        if (item >= itemCount) break;
        if (items[item].kind != RESOURCE_KIND_BITMAP_FONT) continue;
      }
      IFBitmapFont* font = nullptr;
      if (index >= itemCount || !items[index].object ||
          FAILED(items[index].object->QueryInterface(IID_IFBitmapFont, reinterpret_cast<void**>(&font))) || !font) {
        KVR_REPORT(logger, LOG_ERROR, E_INVALIDARG, "item %d is not a bitmap font", index);
        return E_INVALIDARG;
      }
      fonts.push_back(font);
      ++found;
    }
    // Reached when the items run out before n fonts are found.
    if (static_cast<int32_t>(fonts.size()) < n) return E_FAIL;

    std::vector<uint32_t> textureItems(n);
    std::vector<FontDesc> descs(n);
    for (int32_t i = 0; i < n; ++i) {
      // Each font names the transfer item of its texture, and all the textures are then created in
      // one call.
      if (FAILED(hr = fonts[i]->GetDesc(&descs[i]))) return hr;
      textureItems[i] = static_cast<uint32_t>(descs[i].textureItem);
    }
    std::vector<ITexture2D*> textures(n, nullptr);
    const ItemIndexList textureList = {textureItems.data(), static_cast<uint32_t>(n)};
    hr = CreateTexturesFromTransfer(transfer, &textureList, textures.data());
    // Releases this function's texture references on every return. Each CFont takes its own
    // reference in its constructor, so the fonts keep their textures.
    struct ReleaseTextures {
      std::vector<ITexture2D*>& textures;
      ~ReleaseTextures() {
        for (ITexture2D* texture : textures)
          if (texture) texture->Release();
      }
    } releaseTextures{textures};
    if (FAILED(hr)) return hr;

    HRESULT result = S_OK;
    for (int32_t i = 0; i < n; ++i) {
      FontDesc desc = {};
      FontGlyph* glyphs = nullptr;
      // A font whose description or glyphs cannot be read is skipped and its out entry stays null.
      // The last such failure becomes the result, while the other fonts are still created.
      if (FAILED(hr = fonts[i]->GetDesc(&desc)) || FAILED(hr = fonts[i]->GetGlyphs(&glyphs))) {
        result = hr;
        continue;
      }
      const FontCreateDesc create = {textures[i], glyphs,
                                     glyphs ? static_cast<uint32_t>(std::max(desc.glyphCount, 0)) : 0u};
      if (FAILED(hr = CreateFont(&create, &out[i]))) result = hr;
    }
    return result;
  });
}

// All texts go to DrawTextures in one batch of per-character quads. A text refused for its font
// makes the result E_INVALIDARG, yet the other texts are still drawn.
HRESULT CKVRRenderer::DrawText(uint32_t count, const Text2DRecord* texts, const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (count && !texts) return E_POINTER;
    std::vector<Sprite2DRecord> records;
    std::vector<Rect> sources;
    // Holds one default pivot per text, indexed by t. The vector is never resized, so records can
    // point into it.
    std::vector<float> pivots(2 * size_t{count});
    size_t characters = 0;
    for (uint32_t t = 0; t < count; ++t)
      if (texts[t].text) characters += std::char_traits<char>::length(texts[t].text);
    records.reserve(characters);
    sources.reserve(characters);  // the records point into it: no reallocation below
    HRESULT result = S_OK;
    for (uint32_t t = 0; t < count; ++t) {
      const Text2DRecord& text = texts[t];
      if (!text.text) continue;
      CFont* font = text.font ? dynamic_cast<CFont*>(text.font) : nullptr;
      // Text in a font without texture or glyphs, or of another renderer, is not drawn.
      if (!font || font->GetParent() != this || !font->Texture() || !font->GlyphFor(' ')) {
        // An empty string in an unusable font is not treated as an error.
        if (*text.text) result = E_INVALIDARG;
        continue;
      }
      const float* pivot = text.head.pivot;
      // Without a given pivot, the text turns about the centre of its scaled extent: x 10,
      // measured width 40 and scaleX 2 give 10 + 40 = 50.
      if (!pivot) {
        uint32_t width = 0, height = 0;
        font->MeasureText(text.text, &width, &height);
        pivots[2 * t] = static_cast<float>(text.head.x) + static_cast<float>(width) * text.scaleX * 0.5f;
        pivots[2 * t + 1] = static_cast<float>(text.head.y) + static_cast<float>(height) * text.scaleY * 0.5f;
        pivot = &pivots[2 * t];
      }
      // The pen is kept in 64 bits so that a long run of wide glyphs cannot overflow before each
      // record's clamp.
      int64_t pen = text.head.x;
      for (const char* c = text.text; *c; ++c) {
        // Never null here, because the check on GlyphFor(' ') above proved that the glyph table is
        // not empty.
        const FontGlyph& glyph = *font->GlyphFor(*c);
        // CreateFont takes any table: rectangles and sizes are computed wide, then clamped.
        const int32_t w = TruncateToInt32(static_cast<float>(glyph.width) * text.scaleX);
        const int32_t h = TruncateToInt32(static_cast<float>(glyph.height) * text.scaleY);
        sources.push_back({glyph.x, glyph.y, ClampToInt32(int64_t{glyph.x} + glyph.width),
                           ClampToInt32(int64_t{glyph.y} + glyph.height)});
        // Each character's record starts from the text's head, then is moved to the pen position
        // and given the text's shared pivot.
        Sprite2DRecord record = {text.head, font->Texture(), 1, 0, w, h, 0, 0, &sources.back()};
        record.head.x = ClampToInt32(pen);
        record.head.pivot = pivot;
        records.push_back(record);
        // The pen advances by the scaled glyph width, so glyph widths alone set the spacing.
        pen += w;
      }
    }
    // If there are no characters, no draw call is made, and result still reports any refused
    // texts.
    if (records.empty()) return result;
    const HRESULT hr = DrawTextures(static_cast<uint32_t>(records.size()), records.data(), clip);
    return FAILED(hr) ? hr : result;
  });
}
