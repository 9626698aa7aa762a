// ID3DXFont: text drawn as pre-transformed textured quads from the glyph atlas, alpha-blended
// with the text colour into the current render target; the device state it changes is saved
// and restored around each call.
#include "font/glyph_atlas.h"

#include <d3dx9.h>

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace kvr::dx {
namespace {

// Vertex fields follow the order kFontFvf declares. The position is in screen space with rhw, so
// no transform applies; then come the diffuse colour and one texture coordinate pair. The byte
// layout must match the FVF, because sizeof is passed as the stride to DrawPrimitiveUP.
struct FontVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kFontFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A COM object created with one reference. It holds its own reference on the device and owns the
// atlas texture, which is created on the first draw that needs it and released in the destructor.
class Font final : public ID3DXFont {
 public:
  Font(IDirect3DDevice9* device, GlyphAtlas atlas) : device_(device), atlas_(std::move(atlas)) { device_->AddRef(); }
  ~Font() {
    if (texture_) texture_->Release();
    device_->Release();
  }
  // Answers only IUnknown and ID3DXFont, both with the same pointer, and adds a reference on
  // success as COM requires.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ID3DXFont) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<ID3DXFont*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // The decremented count is read into a local before any delete, because the members are gone
  // afterwards.
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    device_->AddRef();
    return S_OK;
  }
  // There is nothing to do on device loss: the only device resource is a managed-pool texture,
  // which the runtime keeps across a reset.
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  // The sprite argument is unused, and DT_CALCRECT is the only format flag looked at. Text is
  // drawn from rect's top-left corner with no clipping or alignment. A negative count means a
  // NUL-terminated string. Returns the text height in pixels, or 0 on bad arguments or failure.
  INT DrawTextA(ID3DXSprite*, LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) override {
    if (!text || !rect) return 0;
    size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    // The line count is the number of newlines plus one, so "ab\ncd" has 2 lines and a height of 2
    // * cellHeight. A trailing newline still adds a line.
    int lines = 1;
    for (size_t i = 0; i < n; ++i) lines += text[i] == '\n';
    INT height = lines * atlas_.cellHeight;
    // Measures the text as monospaced: the width is the longest line in bytes times cellWidth. For
    // example, "ab\nxyz" with 8-pixel cells gives 24. The rect is updated and nothing is drawn.
    if (format & DT_CALCRECT) {
      size_t longest = 0, cur = 0;
      for (size_t i = 0; i < n; ++i) {
        cur = text[i] == '\n' ? 0 : cur + 1;
        longest = std::max(longest, cur);
      }
      rect->right = rect->left + static_cast<LONG>(longest) * atlas_.cellWidth;
      rect->bottom = rect->top + height;
      return height;
    }
    if (!texture_ && FAILED(CreateTexture())) return 0;

    std::vector<FontVertex> v;
    float x0 = static_cast<float>(rect->left), x = x0, y = static_cast<float>(rect->top);
    float cw = static_cast<float>(atlas_.cellWidth), ch = static_cast<float>(atlas_.cellHeight);
    // Every byte other than a newline advances the pen one cell, including spaces and control
    // codes that produce no quad, so columns stay aligned.
    for (size_t i = 0; i < n; ++i) {
      auto code = static_cast<unsigned char>(text[i]);
      if (code == '\n') {
        x = x0;
        y += ch;
        continue;
      }
      int cx, cy;
      // Spaces are skipped because their cell was never rasterised, and Cell refuses codes below
      // 32.
      if (code != ' ' && atlas_.Cell(code, &cx, &cy)) {
        // Computes texture coordinates for the cell's corners. With a 160-pixel-wide atlas and
        // 10-pixel cells, column 1 spans u from 0.0625 to 0.125.
        float u0 = cx / float(atlas_.width), v0 = cy / float(atlas_.height);
        float u1 = (cx + atlas_.cellWidth) / float(atlas_.width), v1 = (cy + atlas_.cellHeight) / float(atlas_.height);
        // Texel-exact: Direct3D 9 samples pixel centres at integer coordinates.
        float l = x - 0.5f, t = y - 0.5f, r = l + cw, b = t + ch;
        // Two triangles per glyph, sharing the top-right and bottom-left corners. Culling is
        // turned off in Draw, so the winding order does not matter.
        FontVertex q[6] = {{l, t, 0, 1, color, u0, v0}, {r, t, 0, 1, color, u1, v0}, {l, b, 0, 1, color, u0, v1},
                           {r, t, 0, 1, color, u1, v0}, {r, b, 0, 1, color, u1, v1}, {l, b, 0, 1, color, u0, v1}};
        v.insert(v.end(), q, q + 6);
      }
      x += cw;
    }
    // Text made only of spaces or newlines draws nothing but still reports its height.
    if (!v.empty() && FAILED(Draw(v))) return 0;
    return height;
  }

 private:
  // Creates one level with no mips in the managed pool. Each texel is white with the glyph
  // coverage as alpha, so the MODULATE stages in Draw give the text colour with coverage-scaled
  // alpha. Rows are addressed through Pitch, which may be wider than width * 4.
  HRESULT CreateTexture() {
    HRESULT hr = device_->CreateTexture(static_cast<UINT>(atlas_.width), static_cast<UINT>(atlas_.height), 1, 0,
                                        D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked;
    hr = texture_->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    for (int y = 0; y < atlas_.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
      for (int x = 0; x < atlas_.width; ++x) row[x] = (uint32_t(atlas_.coverage[size_t(y) * atlas_.width + x]) << 24) | 0xFFFFFFu;
    }
    return texture_->UnlockRect(0);
  }

  // Saves each state it needs, sets it, draws, then puts back every saved value, so the caller's
  // pipeline is left as it was. Unbinding the shaders forces the fixed-function pipeline. Stage 1
  // is disabled so only the glyph stage contributes, and point sampling with clamping keeps
  // neighbouring cells from bleeding in.
  HRESULT Draw(const std::vector<FontVertex>& v) {
    struct Setting {
      int kind;  // 0 render state, 1 stage state, 2 sampler state
      DWORD stage, id, value, saved;
    } settings[] = {
        {0, 0, D3DRS_ALPHABLENDENABLE, TRUE, 0}, {0, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 0},
        {0, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, 0}, {0, 0, D3DRS_BLENDOP, D3DBLENDOP_ADD, 0},
        {0, 0, D3DRS_ALPHATESTENABLE, FALSE, 0}, {0, 0, D3DRS_ZENABLE, FALSE, 0}, {0, 0, D3DRS_ZWRITEENABLE, FALSE, 0},
        {0, 0, D3DRS_CULLMODE, D3DCULL_NONE, 0}, {0, 0, D3DRS_FILLMODE, D3DFILL_SOLID, 0},
        {0, 0, D3DRS_COLORWRITEENABLE, 0xF, 0}, {0, 0, D3DRS_SCISSORTESTENABLE, FALSE, 0},
        {0, 0, D3DRS_STENCILENABLE, FALSE, 0},
        {1, 0, D3DTSS_COLOROP, D3DTOP_MODULATE, 0}, {1, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE, 0},
        {1, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE, 0}, {1, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, 0},
        {1, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, 0}, {1, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, 0},
        {1, 1, D3DTSS_COLOROP, D3DTOP_DISABLE, 0}, {1, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE, 0},
        {2, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT, 0}, {2, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT, 0},
        {2, 0, D3DSAMP_MIPFILTER, D3DTEXF_NONE, 0}, {2, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, 0},
        {2, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP, 0},
    };
    for (Setting& s : settings) {
      if (s.kind == 0) {
        device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.id), &s.saved);
        device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.id), s.value);
      } else if (s.kind == 1) {
        device_->GetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.id), &s.saved);
        device_->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.id), s.value);
      } else {
        device_->GetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.id), &s.saved);
        device_->SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.id), s.value);
      }
    }
    // Each Get call below adds a reference to the object it returns; these are released after
    // being rebound.
    IDirect3DBaseTexture9* oldTexture = nullptr;
    IDirect3DVertexShader9* oldVs = nullptr;
    IDirect3DPixelShader9* oldPs = nullptr;
    IDirect3DVertexDeclaration9* oldDecl = nullptr;
    DWORD oldFvf = 0;
    device_->GetTexture(0, &oldTexture);
    device_->GetVertexShader(&oldVs);
    device_->GetPixelShader(&oldPs);
    device_->GetVertexDeclaration(&oldDecl);
    device_->GetFVF(&oldFvf);

    device_->SetTexture(0, texture_);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetFVF(kFontFvf);
    // The primitive count is vertices / 3, so three glyphs make 18 vertices and 6 triangles.
    HRESULT hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(FontVertex));

    device_->SetTexture(0, oldTexture);
    device_->SetVertexShader(oldVs);
    device_->SetPixelShader(oldPs);
    // SetFVF replaced any bound declaration, so a saved declaration is restored if there was one,
    // otherwise the saved FVF.
    if (oldDecl) device_->SetVertexDeclaration(oldDecl);
    else device_->SetFVF(oldFvf);
    for (IUnknown* o : {static_cast<IUnknown*>(oldTexture), static_cast<IUnknown*>(oldVs), static_cast<IUnknown*>(oldPs),
                        static_cast<IUnknown*>(oldDecl)})
      if (o) o->Release();
    for (const Setting& s : settings) {
      if (s.kind == 0) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.id), s.saved);
      else if (s.kind == 1) device_->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.id), s.saved);
      else device_->SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.id), s.saved);
    }
    return hr;
  }

  std::atomic<ULONG> refs_{1};
  IDirect3DDevice9* device_;
  GlyphAtlas atlas_;
  IDirect3DTexture9* texture_ = nullptr;
};

}  // namespace
}  // namespace kvr::dx

// Only height, width and weight are used, and a weight of 600 or more picks the bold face. A width
// of 0 lets the font's own maximum advance set the cell width. On any failure *font stays null.
extern "C" HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT, BOOL, DWORD,
                                   DWORD, DWORD, DWORD, LPCSTR, ID3DXFont** font) {
  using namespace kvr::dx;
  if (!device || !font) return D3DERR_INVALIDCALL;
  *font = nullptr;
  GlyphAtlas atlas;
  std::string error;
  // A negative height is the character height in GDI; both mean pixels here.
  if (!BuildGlyphAtlas(SystemFontPath(weight >= 600), height < 0 ? -height : height, static_cast<int>(width), &atlas,
                       &error))
    return E_FAIL;
  *font = new (std::nothrow) Font(device, std::move(atlas));
  // new(std::nothrow) yields null instead of throwing, and that is reported as E_OUTOFMEMORY.
  return *font ? S_OK : E_OUTOFMEMORY;
}
