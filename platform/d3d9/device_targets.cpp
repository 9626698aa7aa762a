// Render targets, viewport and scissor, Clear, and the copies between surfaces (StretchRect,
// GetRenderTargetData, read-back). Targets are GL textures attached to the device's framebuffer
// objects, stored top row first, so rows read back in Direct3D order with no flip; the back buffer
// and the automatic depth surface are read from their textures, brought up to date from the
// window first (device_window.cpp).
#include <algorithm>
#include <cstring>

#include "device.h"
#include "layer_state.h"

namespace kvr_d3d9 {

namespace {

// Alpha 0xFF in a row of 4-byte B,G,R,A texels (formats without stored alpha read back opaque).
void SetAlphaBytes(uint8_t* row, UINT width) {
  // On a little-endian host, byte 3 of each texel is the high byte of the 32-bit value. OR-ing in
  // 0xFF000000 therefore sets alpha to 0xFF and leaves B, G and R as they were. memcpy avoids
  // unaligned access through a cast pointer.
  for (UINT x = 0; x < width; ++x) {
    uint32_t texel;
    std::memcpy(&texel, row + 4 * (size_t)x, 4);
    texel |= 0xFF000000u;
    std::memcpy(row + 4 * (size_t)x, &texel, 4);
  }
}

// Clips a to b in place and reports whether anything is left; a is overwritten even when the
// result is empty. Example: a = {0,0,100,100} and b = {50,20,200,80} give {50,20,100,80} and true.
bool Intersect(RECT* a, const RECT& b) {
  a->left = std::max(a->left, b.left);
  a->top = std::max(a->top, b.top);
  a->right = std::min(a->right, b.right);
  a->bottom = std::min(a->bottom, b.bottom);
  return a->left < a->right && a->top < a->bottom;
}

// Right and bottom are exclusive, so a rect ending exactly at Width or Height is inside. An empty
// or inverted rect is not.
bool RectInside(const RECT& r, const D3DSURFACE_DESC& d) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && (UINT)r.right <= d.Width &&
         (UINT)r.bottom <= d.Height;
}

// Returns null for a surface not made by this layer, which every caller below rejects.
CSurface* Ours(IDirect3DSurface9* s) { return dynamic_cast<CSurface*>(s); }

}  // namespace

// Covers the whole current render target with depth 0..1. Without a target it falls back to the
// back buffer size from the presentation parameters.
D3DVIEWPORT9 CDevice::FullViewport() const {
  const CSurface* rt = m_renderTarget.get();
  return {0, 0, rt ? rt->desc().Width : m_pp.BackBufferWidth, rt ? rt->desc().Height : m_pp.BackBufferHeight, 0.0f, 1.0f};
}

void CDevice::BindTargets() {
  // Rebinds only after something has marked the targets stale, so back-to-back draws to the same
  // targets issue no framebuffer calls.
  if (!m_targetsDirty) return;
  CSurface* rt = m_renderTarget.get();
  CSurface* ds = m_depthStencil.get();
  const bool window = DrawsToWindow(rt, ds);
  // Drawing follows: the copy drawn into becomes the only current one.
  for (CSurface* s : {rt, ds}) {
    // Surfaces without window copy state are skipped. For the others, the side about to be drawn
    // into is brought up to date first and then flagged as the only valid one.
    WindowCopy* copy = CopyState(s);
    if (!copy) continue;
    window ? WindowCurrent(s) : TextureCurrent(s);
    copy->texture = !window;
    copy->window = window;
  }
  // Drawing to the window uses the default framebuffer's back buffer. Otherwise the depth-stencil
  // attachment is cleared before ds is attached, so that with no depth surface set nothing from a
  // previous one stays attached.
  if (window) {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl.DrawBuffer(GL_BACK);
  } else {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, rt->glTarget(), rt->glTexture(), rt->glLevel());
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (ds) m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, DepthAttachment(ds->desc().Format), ds->glTarget(), ds->glTexture(), 0);
    m_gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
  }
  // The clip origin changes only when the destination kind changes: upper-left for the window,
  // lower-left for texture targets.
  if (window != m_drawingToWindow) m_gl.ClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  m_drawingToWindow = window;
  m_targetsDirty = false;
}

HRESULT CDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  Trace(recording(), "SetRenderTarget", index, surface);
  CSurface* s = Ours(surface);
  // Only target 0 is accepted, and it cannot be null. The surface must carry render-target usage.
  if (index != 0 || !s || s->Device() != this || !(s->desc().Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  // The target is set before the viewport because FullViewport reads it. m_targetsDirty makes the
  // next draw or clear rebind.
  m_renderTarget.Reset(s);
  // Direct3D 9 resets the viewport and the scissor rectangle to the new target.
  m_viewport = FullViewport();
  m_scissor = {0, 0, (LONG)m_viewport.Width, (LONG)m_viewport.Height};
  m_targetsDirty = true;
  return D3D_OK;
}

HRESULT CDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // *surface is nulled first, so every failure below leaves the caller with null.
  if (index != 0) return D3DERR_INVALIDCALL;
  if (!m_renderTarget) return D3DERR_NOTFOUND;
  m_renderTarget->AddRef();
  *surface = m_renderTarget.get();
  return D3D_OK;
}

HRESULT CDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Trace(recording(), "SetDepthStencilSurface", surface);
  CSurface* s = Ours(surface);
  // Null is allowed and unbinds depth-stencil; Clear then rejects any depth or stencil flags.
  if (surface && (!s || s->Device() != this || !(s->desc().Usage & D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
  m_depthStencil.Reset(s);
  m_targetsDirty = true;
  return D3D_OK;
}

// With nothing bound, the caller gets null and D3DERR_NOTFOUND, and no reference is taken.
HRESULT CDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = m_depthStencil.get();
  if (!*surface) return D3DERR_NOTFOUND;
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  if (viewport)
    Trace(recording(), "SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height, viewport->MinZ,
          viewport->MaxZ);
  if (!viewport) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT9 full = FullViewport();
  const D3DVIEWPORT9& v = *viewport;
  // Sums are taken in 64 bits so X + Width cannot wrap. In 32 bits, X = 0xFFFFFFF0 with Width 0x20
  // would wrap to 0x10 and pass. The Z tests are written as negated ranges so a NaN MinZ or MaxZ
  // is rejected too.
  if (v.Width == 0 || v.Height == 0 || (uint64_t)v.X + v.Width > full.Width || (uint64_t)v.Y + v.Height > full.Height ||
      !(v.MinZ >= 0.0f && v.MinZ <= 1.0f && v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  m_viewport = v;
  return D3D_OK;
}

HRESULT CDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = m_viewport;
  return D3D_OK;
}

HRESULT CDevice::SetScissorRect(const RECT* rect) {
  if (rect) Trace(recording(), "SetScissorRect", rect->left, rect->top, rect->right, rect->bottom);
  if (!rect) return D3DERR_INVALIDCALL;
  // Stored as given, with no check against the target. Clear intersects it with the viewport only
  // when D3DRS_SCISSORTESTENABLE is set.
  m_scissor = *rect;
  return D3D_OK;
}

HRESULT CDevice::GetScissorRect(RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = m_scissor;
  return D3D_OK;
}

HRESULT CDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  Trace(recording(), "Clear", count, flags, color, z, stencil);
  HRESULT injected;
  // A queued injected result, if there is one, is returned before any checks or work.
  if (TakeInjectedResult("Clear", &injected)) return injected;
  // Flags must be non-zero and use only the three clear bits. rects may be null only when count is
  // 0.
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || (count > 0 && !rects))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil) return D3DERR_INVALIDCALL;
  // m_depthStencil cannot be null here, because the line above already rejected depth or stencil
  // flags without one.
  if ((flags & D3DCLEAR_STENCIL) && !HasStencil(m_depthStencil->desc().Format)) return D3DERR_INVALIDCALL;
  // The negated form also rejects a NaN z.
  if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  // A lost device, or one without GL, accepts the call and does nothing.
  if (lost() || !m_hasGl) return D3D_OK;
  MakeCurrent();
  BindTargets();
  // The cleared area starts as the viewport. With scissor testing on it is cut to the scissor
  // rectangle, and an empty result clears nothing.
  RECT area{(LONG)m_viewport.X, (LONG)m_viewport.Y, (LONG)(m_viewport.X + m_viewport.Width),
            (LONG)(m_viewport.Y + m_viewport.Height)};
  if (m_rs[D3DRS_SCISSORTESTENABLE] && !Intersect(&area, m_scissor)) return D3D_OK;
  std::vector<RECT> regions;
  if (count == 0) {
    regions.push_back(area);
  } else {
    // Each rect is clipped to the area, and empty ones are dropped. Example: with viewport
    // 0,0,640,480, the rect {600,400,700,500} clears {600,400,640,480}.
    for (DWORD i = 0; i < count; ++i) {
      RECT r{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
      if (Intersect(&r, area)) regions.push_back(r);
    }
  }
  // Clear writes colour, depth and stencil whatever the write masks say.
  const bool alphaTarget = m_renderTarget->format().hasAlpha;
  m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  m_gl.DepthMask(GL_TRUE);
  m_gl.StencilMask(0xFF);
  // D3DCOLOR packs alpha, red, green and blue from the top byte down, so red is bits 16..23. A
  // target without alpha is cleared with alpha 1.0 whatever the colour's top byte holds.
  m_gl.ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                  alphaTarget ? ((color >> 24) & 0xFF) / 255.0f : 1.0f);
  m_gl.ClearDepth(z);
  // Only the low 8 bits of the stencil value are used.
  m_gl.ClearStencil((GLint)(stencil & 0xFF));
  const GLbitfield bits = ((flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0) |
                          ((flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0) |
                          ((flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0) |
                          // A depth format without stencil (D24X8) still has stencil bits in GL;
                          // nothing reads them, and clearing them too makes the clear one full
                          // write instead of a masked read-modify-write on software GL.
                          ((flags & D3DCLEAR_ZBUFFER) && !HasStencil(m_depthStencil->desc().Format)
                               ? GL_STENCIL_BUFFER_BIT : 0);
  // Each region is cleared through its own scissor box, which TargetRect converts into GL
  // coordinates for the bound target.
  m_gl.Enable(GL_SCISSOR_TEST);
  for (const RECT& r : regions) {
    GLint box[4];
    TargetRect(r.left, r.top, r.right - r.left, r.bottom - r.top, box);
    m_gl.Scissor(box[0], box[1], box[2], box[3]);
    m_gl.Clear(bits);
  }
  // Masks, clear values and scissor were changed behind the state cache, so the next draw
  // reapplies them.
  m_glState.Invalidate();
  return D3D_OK;
}

// Returns the framebuffer now bound for reading the surface, or 0 if it is not a GL colour
// surface. The texture is brought up to date first, and scissor is disabled because it would clip
// the blit. Targets are marked stale because the framebuffer bindings no longer match what
// BindTargets set.
GLuint CDevice::AttachForRead(CSurface* surface) {
  if (!surface || !surface->rendersToGl() || surface->format().kind != kColor) return 0;
  TextureCurrent(surface);
  m_gl.Disable(GL_SCISSOR_TEST);
  m_glState.Invalidate();
  m_targetsDirty = true;
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface->glTarget(), surface->glTexture(),
                            surface->glLevel());
  m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
  const D3DSURFACE_DESC& d = surface->desc();
  // Single-sample surfaces are read directly from m_readFbo.
  if (d.MultiSampleType < D3DMULTISAMPLE_2_SAMPLES) return m_readFbo;
  // Multisampled surfaces are resolved into a single-sample texture. It is reallocated only when
  // width or height differ from the last resolve, and it is bound on texture unit 31 and unbound
  // again.
  if (!m_resolveTexture || m_resolveWidth != d.Width || m_resolveHeight != d.Height) {
    if (!m_resolveTexture) m_gl.GenTextures(1, &m_resolveTexture);
    m_gl.ActiveTexture(GL_TEXTURE0 + 31);
    m_gl.BindTexture(GL_TEXTURE_2D, m_resolveTexture);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, (GLint)ImageInternalFormat(surface->format()), (GLsizei)d.Width, (GLsizei)d.Height, 0,
                    surface->format().glFormat, surface->format().glType, nullptr);
    m_gl.BindTexture(GL_TEXTURE_2D, 0);
    m_resolveWidth = d.Width;
    m_resolveHeight = d.Height;
  }
  m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
  m_gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTexture, 0);
  m_gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
  // A same-size blit over the whole surface performs the resolve. The resolve framebuffer then
  // becomes the read source.
  m_gl.BlitFramebuffer(0, 0, (GLint)d.Width, (GLint)d.Height, 0, 0, (GLint)d.Width, (GLint)d.Height,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
  m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
  return m_resolveFbo;
}

HRESULT CDevice::ReadSurface(CSurface* surface, void* out, UINT pitch) {
  // Depth surfaces cannot be read. pitch must hold at least one packed row of the format.
  if (!surface || !out || surface->format().kind == kDepth) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = surface->desc();
  const UINT row = RowPitch(surface->format(), d.Width), rows = RowCount(surface->format(), d.Height);
  if (pitch < row) return D3DERR_INVALIDCALL;
  uint8_t* dst = static_cast<uint8_t*>(out);
  // Surfaces kept in CPU memory are copied row by row, reading at their own pitch.
  if (!surface->rendersToGl()) {
    const uint8_t* src = surface->cpu();
    if (!src) return D3DERR_INVALIDCALL;
    for (UINT y = 0; y < rows; ++y) std::memcpy(dst + (size_t)y * pitch, src + (size_t)y * surface->pitch(), row);
    return D3D_OK;
  }
  if (!m_hasGl) {  // the recording backend has no pixels
    for (UINT y = 0; y < rows; ++y) std::memset(dst + (size_t)y * pitch, 0, row);
    return D3D_OK;
  }
  MakeCurrent();
  if (!AttachForRead(surface)) return D3DERR_INVALIDCALL;
  // Pack alignment 1 makes GL place rows exactly row bytes apart, matching both the staging buffer
  // and the direct read.
  m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  if (pitch == row) {  // straight into the caller's rows: no copy of a whole frame
    m_gl.ReadPixels(0, 0, (GLsizei)d.Width, (GLsizei)d.Height, surface->format().glFormat, surface->format().glType,
                    dst);
  } else {
    // When the caller's pitch is wider, one tight read goes into a staging buffer, and rows are
    // then copied out at the caller's pitch.
    std::vector<uint8_t> pixels((size_t)row * rows);
    m_gl.ReadPixels(0, 0, (GLsizei)d.Width, (GLsizei)d.Height, surface->format().glFormat,
                    surface->format().glType, pixels.data());
    for (UINT y = 0; y < rows; ++y) std::memcpy(dst + (size_t)y * pitch, pixels.data() + (size_t)y * row, row);
  }
  // 4-byte unsigned-byte formats without stored alpha get alpha 0xFF; for example, an X8R8G8B8
  // target reads back with every top byte set.
  if (surface->format().bytes == 4 && surface->format().glType == GL_UNSIGNED_BYTE && !surface->format().hasAlpha)
    for (UINT y = 0; y < rows; ++y) SetAlphaBytes(dst + (size_t)y * pitch, d.Width);
  return D3D_OK;
}

HRESULT CDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  Trace(recording(), "GetRenderTargetData", renderTarget, destination);
  CSurface* src = Ours(renderTarget);
  CSurface* dst = Ours(destination);
  if (!src || !dst || src->Device() != this || dst->Device() != this) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC &s = src->desc(), &d = dst->desc();
  // Only a single-sample render target copied into a system-memory surface of the same format and
  // size, with CPU storage, is accepted. A lost device reports D3DERR_DEVICELOST only after these
  // checks.
  if (!(s.Usage & D3DUSAGE_RENDERTARGET) || s.MultiSampleType != D3DMULTISAMPLE_NONE || d.Pool != D3DPOOL_SYSTEMMEM ||
      s.Format != d.Format || s.Width != d.Width || s.Height != d.Height || !dst->cpu())
    return D3DERR_INVALIDCALL;
  if (lost()) return D3DERR_DEVICELOST;
  const HRESULT hr = ReadSurface(src, dst->cpu(), dst->pitch());
  // Only a successful read marks the destination's CPU copy as changed.
  if (SUCCEEDED(hr)) dst->MarkCpuDirty();
  return hr;
}

HRESULT CDevice::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination) {
  Trace(recording(), "GetFrontBufferData", swapChain, destination);
  CSurface* dst = Ours(destination);
  if (swapChain != 0 || !dst || dst->Device() != this) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = dst->desc();
  // The destination must be an A8R8G8B8 system-memory surface exactly the size of the back buffer.
  if (d.Format != D3DFMT_A8R8G8B8 || d.Pool != D3DPOOL_SYSTEMMEM || d.Width != m_pp.BackBufferWidth ||
      d.Height != m_pp.BackBufferHeight || !dst->cpu())
    return D3DERR_INVALIDCALL;
  // What was presented last is still the back buffer's content: the layer draws nothing between.
  if (m_backBuffer->desc().Format == D3DFMT_A8R8G8B8 || m_backBuffer->desc().Format == D3DFMT_X8R8G8B8) {
    // 32-bit back buffers go through ReadSurface, which also handles a device without GL.
    const HRESULT hr = ReadSurface(m_backBuffer.get(), dst->cpu(), dst->pitch());
    if (FAILED(hr)) return hr;
  } else {
    // Other back buffer formats are read with GL converting to B,G,R,A bytes. Without GL the
    // destination is left untouched.
    if (!m_hasGl) return D3D_OK;
    MakeCurrent();
    if (!AttachForRead(m_backBuffer.get())) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> pixels((size_t)d.Width * d.Height * 4);
    m_gl.ReadPixels(0, 0, (GLsizei)d.Width, (GLsizei)d.Height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    for (UINT y = 0; y < d.Height; ++y)
      std::memcpy(dst->cpu() + (size_t)y * dst->pitch(), pixels.data() + (size_t)y * d.Width * 4, (size_t)d.Width * 4);
  }
  uint8_t* p = dst->cpu();
  // Unless the back buffer stores alpha, every texel's alpha is set to 0xFF.
  if (m_backBuffer->desc().Format != D3DFMT_A8R8G8B8)
    for (UINT y = 0; y < d.Height; ++y)
      SetAlphaBytes(p + (size_t)y * dst->pitch(), d.Width);
  return D3D_OK;
}

HRESULT CDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                             const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  Trace(recording(), "StretchRect", source, destination, filter);
  CSurface* src = Ours(source);
  CSurface* dst = Ours(destination);
  // Source and destination must be different surfaces, and both must belong to this device.
  if (!src || !dst || src == dst || src->Device() != this || dst->Device() != this) return D3DERR_INVALIDCALL;
  // Both must be GL colour surfaces, and the destination must be a single-sample render target.
  if (!src->rendersToGl() || !dst->rendersToGl() || src->format().kind != kColor || dst->format().kind != kColor ||
      !(dst->desc().Usage & D3DUSAGE_RENDERTARGET) || dst->desc().MultiSampleType != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  // Only none, point and linear filtering are accepted. Linear maps to GL_LINEAR and the others to
  // GL_NEAREST.
  if (filter > D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  // A null rect means the whole surface.
  const RECT s = sourceRect ? *sourceRect : RECT{0, 0, (LONG)src->desc().Width, (LONG)src->desc().Height};
  const RECT d = destRect ? *destRect : RECT{0, 0, (LONG)dst->desc().Width, (LONG)dst->desc().Height};
  if (!RectInside(s, src->desc()) || !RectInside(d, dst->desc())) return D3DERR_INVALIDCALL;
  // A multisampled source is only resolved, never stretched.
  if (src->desc().MultiSampleType != D3DMULTISAMPLE_NONE &&
      (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top))
    return D3DERR_INVALIDCALL;
  // As in Clear, a lost device or one without GL succeeds without copying.
  if (lost() || !m_hasGl) return D3D_OK;
  MakeCurrent();
  BlitSurface(src, s, dst, d, filter == D3DTEXF_LINEAR);
  return D3D_OK;
}

// Copies s in src to d in dst with one framebuffer blit. Rect coordinates go to GL unchanged
// because both textures store the top row first.
void CDevice::BlitSurface(CSurface* src, const RECT& s, CSurface* dst, const RECT& d, bool linear) {
  TextureCurrent(dst);  // the blit may cover part of it
  AttachForRead(src);
  m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
  m_gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, dst->glTarget(), dst->glTexture(), dst->glLevel());
  // Only colour is written, so any depth attachment left by BindTargets is removed.
  m_gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  m_gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
  m_gl.BlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                       linear ? GL_LINEAR : GL_NEAREST);
  // dst is recorded as written, and the targets are marked stale because m_drawFbo's colour
  // attachment no longer matches the render target.
  TargetTextureWritten(dst);
  m_targetsDirty = true;
}

HRESULT CDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  Trace(recording(), "ColorFill", surface, color);
  CSurface* s = Ours(surface);
  // Only colour surfaces can be filled. A null rect means the whole surface.
  if (!s || s->Device() != this || s->format().kind != kColor) return D3DERR_INVALIDCALL;
  const RECT r = rect ? *rect : RECT{0, 0, (LONG)s->desc().Width, (LONG)s->desc().Height};
  if (!RectInside(r, s->desc())) return D3DERR_INVALIDCALL;
  if (!s->rendersToGl()) {
    // CPU surfaces are filled only for 4-byte formats, storing the D3DCOLOR value as-is in each
    // texel.
    if (s->format().bytes != 4 || !s->cpu()) return D3DERR_INVALIDCALL;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) std::memcpy(s->cpu() + (size_t)y * s->pitch() + (size_t)x * 4, &color, 4);
    s->MarkCpuDirty();
    return D3D_OK;
  }
  // GL surfaces are filled by a scissored clear of the draw framebuffer. Unlike Clear, the rect
  // goes to glScissor unconverted, and alpha comes from color.
  if (lost() || !m_hasGl) return D3D_OK;
  MakeCurrent();
  TextureCurrent(s);
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
  m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s->glTarget(), s->glTexture(), s->glLevel());
  m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  m_gl.Enable(GL_SCISSOR_TEST);
  m_gl.Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
  m_gl.ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                  ((color >> 24) & 0xFF) / 255.0f);
  m_gl.Clear(GL_COLOR_BUFFER_BIT);
  // Colour mask, scissor and clear colour changed behind the cache and m_drawFbo was reattached,
  // hence both invalidations.
  m_glState.Invalidate();
  TargetTextureWritten(s);
  m_targetsDirty = true;
  return D3D_OK;
}

}  // namespace kvr_d3d9
