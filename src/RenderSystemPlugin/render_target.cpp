// Drawing into the back buffer or into a texture: a texture target draws into the renderer's
// own surfaces of the texture's size and, when finished, is copied into the texture with a full
// mipmap chain through a system-memory twin. Also the system font's text and the two simple
// 2D shapes of ICoreRenderer.
#include <algorithm>
#include <cstring>

#include "CKVRRenderer.h"
#include "display_format.h"
#include "renderer_log.h"
#include "safe_release.h"
#include "system_text_color.h"
#include "texture_target.h"

namespace {

// Only this renderer's own textures can be targets.
ITextureTarget* AsTextureTarget(CKVRRenderer* renderer, IRenderer::ITexture2D* texture) {
  // dynamic_cast yields null for a null texture or for one without ITextureTarget, and a target
  // owned by another renderer is refused as well.
  ITextureTarget* target = dynamic_cast<ITextureTarget*>(texture);
  return target && target->GetOwner() == renderer ? target : nullptr;
}

// Level locks released on every path.
class LevelLock {
 public:
  // The whole level is locked at construction, and the destructor unlocks only after a successful
  // lock. So each early return in the copy loop releases both levels, the destination first.
  LevelLock(IDirect3DTexture9* texture, UINT level, DWORD flags) : texture_(texture), level_(level) {
    result_ = texture_->LockRect(level_, &locked_, nullptr, flags);
  }
  ~LevelLock() {
    if (SUCCEEDED(result_)) texture_->UnlockRect(level_);
  }
  HRESULT Result() const { return result_; }
  const D3DLOCKED_RECT& Locked() const { return locked_; }

 private:
  IDirect3DTexture9* texture_;
  UINT level_;
  HRESULT result_;
  D3DLOCKED_RECT locked_ = {};
};

}  // namespace

// Needs current_render_target to be one of this renderer's textures, otherwise it returns E_FAIL.
// A colour surface of the same width and height keeps all three surfaces; any other size releases
// them and recreates them with the current sample count and quality.
HRESULT CKVRRenderer::CreateTextureTargetSurfaces() {
  ITextureTarget* target = AsTextureTarget(this, current_render_target);
  if (!target) return E_FAIL;
  D3DSURFACE_DESC desc;
  HRESULT hr = target->GetD3DTexture()->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  if (texture_target_color) {
    D3DSURFACE_DESC current;
    hr = texture_target_color->GetDesc(&current);
    if (FAILED(hr)) return hr;
    // Exactly the texture's size: the read-back of a larger surface into the copy would fail.
    if (current.Width == desc.Width && current.Height == desc.Height) return S_OK;
  }
  SafeRelease(texture_target_color);
  SafeRelease(texture_target_depth);
  SafeRelease(resolve_surface);
  const D3DMULTISAMPLE_TYPE samples = ToMultiSampleType(sample_count);
  hr = device->CreateRenderTarget(desc.Width, desc.Height, D3DFMT_A8R8G8B8, samples, multisample_quality, FALSE,
                                  &texture_target_color, nullptr);
  if (FAILED(hr)) return hr;
  hr = device->CreateDepthStencilSurface(desc.Width, desc.Height, D3DFMT_D24X8, samples, multisample_quality, FALSE,
                                         &texture_target_depth, nullptr);
  if (FAILED(hr)) return hr;
  // The single-sample resolve surface exists only when multisampling, for the StretchRect resolve
  // before read-back; otherwise it stays null.
  if (sample_count > 1) {
    hr = device->CreateRenderTarget(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                    &resolve_surface, nullptr);
  }
  return hr;
}

HRESULT CKVRRenderer::SetRenderTarget(ITexture2D* texture) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    ITextureTarget* next = nullptr;
    if (texture) {
      next = AsTextureTarget(this, texture);
      if (!next) {
        KVR_REPORT(logger, LOG_ERROR, E_FAIL, "failure to set render target: not a texture of this renderer");
        return E_FAIL;
      }
    }
    auto failure = [this](HRESULT hr) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to set render target");
      return hr;
    };
    // A lost device is not an error here: the previous target is still detached and the next one
    // recorded, but nothing is copied, created or set on the device, and the call ends with
    // D3DERR_DEVICELOST.
    HRESULT hr = device->TestCooperativeLevel();
    const bool lost = hr == D3DERR_DEVICELOST;
    if (FAILED(hr) && !lost) return failure(hr);

    if (ITextureTarget* previous = AsTextureTarget(this, current_render_target)) {
      // To finish the previous target, its coverage is forgotten, and its system-memory copy, with
      // the texture's level count, is made on first use and kept on the target.
      if (RowCoverage* coverage = previous->Coverage()) coverage->Forget();
      IDirect3DTexture9* d3dTexture = previous->GetD3DTexture();
      IDirect3DTexture9*& copy = previous->SystemMemoryCopy();
      const DWORD levels = d3dTexture->GetLevelCount();
      if (!copy) {
        D3DSURFACE_DESC desc;
        if (FAILED(hr = d3dTexture->GetLevelDesc(0, &desc))) return failure(hr);
        hr = device->CreateTexture(desc.Width, desc.Height, levels, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        if (FAILED(hr)) return failure(hr);
      }
      if (!lost) {
        IDirect3DSurface9* level0 = nullptr;
        if (FAILED(hr = copy->GetSurfaceLevel(0, &level0))) return failure(hr);
        IDirect3DSurface9* source = texture_target_color;
        // A multisampled surface cannot be read back directly, so it is first resolved into
        // resolve_surface.
        if (sample_count >= 2) {
          hr = device->StretchRect(texture_target_color, nullptr, resolve_surface, nullptr, D3DTEXF_NONE);
          source = resolve_surface;
        }
        if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(source, level0);
        level0->Release();
        if (FAILED(hr)) return failure(hr);
        // Only level 0 is read back, and D3DXFilterTexture rebuilds the lower levels of the copy
        // from it; a failure there is only logged as minor.
        hr = D3DXFilterTexture(copy, nullptr, D3DX_DEFAULT, D3DX_DEFAULT);
        if (FAILED(hr)) KVR_REPORT(logger, LOG_MINOR, hr, "failure to generate mipmaps for render target texture");
        for (DWORD level = 0; level < levels; ++level) {
          LevelLock from(copy, level, D3DLOCK_READONLY);
          if (FAILED(from.Result())) return failure(from.Result());
          LevelLock to(d3dTexture, level, 0);
          if (FAILED(to.Result())) return failure(to.Result());
          D3DSURFACE_DESC fromDesc, toDesc;
          if (FAILED(hr = copy->GetLevelDesc(level, &fromDesc))) return failure(hr);
          if (FAILED(hr = d3dTexture->GetLevelDesc(level, &toDesc))) return failure(hr);
          // Levels of any other format are skipped; rows are copied by each side's pitch, 4 bytes
          // per texel, over the smaller width and height.
          if (fromDesc.Format != D3DFMT_A8R8G8B8 || toDesc.Format != D3DFMT_A8R8G8B8) continue;
          const UINT width = std::min(fromDesc.Width, toDesc.Width), height = std::min(fromDesc.Height, toDesc.Height);
          const BYTE* src = static_cast<const BYTE*>(from.Locked().pBits);
          BYTE* dst = static_cast<BYTE*>(to.Locked().pBits);
          for (UINT row = 0; row < height; ++row) {
            std::memcpy(dst + static_cast<ptrdiff_t>(row) * to.Locked().Pitch,
                        src + static_cast<ptrdiff_t>(row) * from.Locked().Pitch, static_cast<size_t>(width) * 4);
          }
        }
      }
      // Drops the reference taken when this texture became the target.
      current_render_target->Release();
      current_render_target = nullptr;
    }

    if (next) {
      D3DSURFACE_DESC desc;
      if (FAILED(hr = next->GetD3DTexture()->GetLevelDesc(0, &desc))) return failure(hr);
      // The format is checked after the previous target is finished, so a refused texture still
      // ends the previous one.
      if (desc.Format != D3DFMT_A8R8G8B8) {
        renderer_log::Write(logger, renderer_log::Line::Warning,
                            "failure to set texture as render target: unsupported format", true);
        return E_FAIL;
      }
      texture->AddRef();
      current_render_target = texture;
      if (!lost && FAILED(hr = CreateTextureTargetSurfaces())) return failure(hr);
      // The active pointers hold the addresses of the member slots, so surfaces recreated later in
      // those members are seen through them.
      active_color_surface = &texture_target_color;
      active_depth_surface = &texture_target_depth;
    } else {
      active_color_surface = &back_buffer_color;
      active_depth_surface = &back_buffer_depth;
    }
    if (lost) return D3DERR_DEVICELOST;
    if (FAILED(hr = device->SetRenderTarget(0, *active_color_surface))) return failure(hr);
    hr = device->SetDepthStencilSurface(*active_depth_surface);
    if (FAILED(hr)) return failure(hr);
    // Only a texture target is cleared, colour to clear_color and depth to 1; the back buffer
    // keeps its contents.
    if (!next) return hr;
    hr = device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear_color, 1.0f, 0);
    if (FAILED(hr)) return failure(hr);
    return hr;
  });
}

HRESULT CKVRRenderer::DrawSystemText(int32_t x, int32_t y, float r, float g, float b, float a, const char* text) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!text) return E_FAIL;
    if (!pSystemFont) return NoDevice(__FILE__, __LINE__);
    // An empty string succeeds without drawing.
    if (!*text) return S_OK;
    const D3DCOLOR color = SystemTextColor(r, g, b, a);
    // A 1x1 rectangle with DT_NOCLIP anchors the text's top left at x, y and lets it run past the
    // rectangle; DrawTextA returns 0 on failure.
    RECT rect = {x, y, x + 1, y + 1};
    if (pSystemFont->DrawTextA(nullptr, text, -1, &rect, DT_NOCLIP, color) == 0) {
      KVR_REPORT(logger, LOG_ERROR, E_FAIL, "failure to draw system text");
      return E_FAIL;
    }
    return S_OK;
  });
}

// The two shapes go through the 2D primitives: one segment, and one polygon of four corners
// whose two middle corners take the average colour.
HRESULT CKVRRenderer::DrawLine(const Vertex2D ends[2]) {
  if (!ends) return E_POINTER;
  // Codes 0 then 1 make one segment between the two ends and then end the strip.
  static const uint32_t codes[2] = {0, 1};
  return DrawLines(2, ends, codes, true, false, nullptr);
}

HRESULT CKVRRenderer::DrawRectangle(const Vertex2D corners[2]) {
  if (!corners) return E_POINTER;
  const Vertex2D& a = corners[0];
  const Vertex2D& b = corners[1];
  const float r = (a.r + b.r) * 0.5f, g = (a.g + b.g) * 0.5f, bl = (a.b + b.b) * 0.5f, al = (a.a + b.a) * 0.5f;
  // The corners run a, (b.x, a.y), b, (a.x, b.y) in order around the rectangle, and code 1 on the
  // last corner ends the polygon. With a.r 0 and b.r 1, the middle corners get 0.5.
  const Vertex2D quad[4] = {a, {b.x, a.y, r, g, bl, al}, b, {a.x, b.y, r, g, bl, al}};
  static const uint8_t codes[4] = {0, 0, 0, 1};
  return DrawPolygons(4, quad, codes, true, nullptr);
}
