// The back buffer and the automatic depth-stencil surface drawn straight into the window's own
// framebuffer. While they are the targets (or the back buffer alone, with no depth surface), the
// device draws into framebuffer 0, so Present swaps without copying a frame. Each keeps its
// texture as well: for the pairings the window cannot take (another depth surface with the back
// buffer, the automatic one with another target), for reading back, StretchRect and ColorFill.
// A flag pair per surface says which copy is current, and a blit brings the other up to date when
// it is needed; the blit flips, since the window stores its bottom row first and textures their
// top row.
#include "device.h"

#include <kvr_win32_host.h>

#include <cstdlib>
#include <cstring>

namespace kvr_d3d9 {

namespace {

// Bits of one buffer of the default framebuffer (bound), 0 when it has none.
GLint DefaultBufferBits(const GlApi& gl, GLenum buffer, GLenum what) {
  GLint type = GL_NONE;
  gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, buffer, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return 0;
  GLint bits = 0;
  gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, buffer, what, &bits);
  return bits;
}

}  // namespace

// After the implicit surfaces are made: the window takes them when its buffers have their exact
// formats (a blit between the two copies needs equal depth formats). KVR_D3D9_NO_WINDOW_TARGETS=1
// keeps every target in textures, for comparison.
void CDevice::ChooseWindowTargets() {
  if (m_drawingToWindow) m_gl.ClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  m_drawingToWindow = false;
  m_targetsDirty = true;
  m_backCopy = {};
  m_depthCopy = {};
  m_windowTargets = false;
  const char* off = std::getenv("KVR_D3D9_NO_WINDOW_TARGETS");
  // The window is drawn with GL's upper-left clip origin, which keeps Direct3D's top-left fill
  // rule and winding with the same vertex programs; without it every target stays a texture.
  if (!m_hasGl || !m_gl.ClipControl || (off && std::strcmp(off, "1") == 0)) return;
  // A multisampled back buffer resolves at Present; a preserved one (COPY) keeps its texture.
  if (m_pp.MultiSampleType != D3DMULTISAMPLE_NONE || m_pp.SwapEffect == D3DSWAPEFFECT_COPY) return;
  const D3DFORMAT format = m_backBuffer->desc().Format;
  if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) return;
  MakeCurrent();
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLint red = DefaultBufferBits(m_gl, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
  const GLint green = DefaultBufferBits(m_gl, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
  const GLint blue = DefaultBufferBits(m_gl, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
  const GLint alpha = DefaultBufferBits(m_gl, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
  const GLint depth = DefaultBufferBits(m_gl, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
  const GLint stencil = DefaultBufferBits(m_gl, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
  while (m_gl.GetError() != GL_NO_ERROR) {
  }
  if (red != 8 || green != 8 || blue != 8 || (format == D3DFMT_A8R8G8B8 ? alpha != 8 : alpha != 0)) return;
  if (m_autoDepth) {
    const D3DFORMAT d = m_autoDepth->desc().Format;
    const bool fits = d == D3DFMT_D16 ? depth == 16 && stencil == 0
                                      : (d == D3DFMT_D24S8 || d == D3DFMT_D24X8) && depth == 24 && stencil == 8;
    if (!fits) return;
  }
  m_windowTargets = true;
}

bool CDevice::DrawsToWindow(const CSurface* rt, const CSurface* ds) const {
  if (!m_windowTargets || rt != m_backBuffer.get() || (ds && ds != m_autoDepth.get())) return false;
  // A window resized away from the back buffer's size gets the texture, scaled at Present.
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(KvrGetSDLWindow(m_window), &w, &h);
  return (UINT)w == m_pp.BackBufferWidth && (UINT)h == m_pp.BackBufferHeight;
}

CDevice::WindowCopy* CDevice::CopyState(const CSurface* surface) {
  if (!m_windowTargets || !surface) return nullptr;
  if (surface == m_backBuffer.get()) return &m_backCopy;
  if (surface == m_autoDepth.get()) return &m_depthCopy;
  return nullptr;
}

void CDevice::TextureCurrent(CSurface* surface) {
  WindowCopy* copy = CopyState(surface);
  if (!copy || copy->texture) return;
  CopyWindow(surface, false);
  copy->texture = true;
}

void CDevice::WindowCurrent(CSurface* surface) {
  WindowCopy* copy = CopyState(surface);
  if (!copy || copy->window) return;
  CopyWindow(surface, true);
  copy->window = true;
}

void CDevice::TargetTextureWritten(CSurface* surface) {
  if (WindowCopy* copy = CopyState(surface)) {
    copy->texture = true;
    copy->window = false;
  }
}

void CDevice::CopyWindow(CSurface* surface, bool toWindow) {
  const GLint w = (GLint)surface->desc().Width, h = (GLint)surface->desc().Height;
  const bool depth = surface->format().kind == kDepth;
  const GLenum side = toWindow ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
  const GLuint fbo = toWindow ? m_readFbo : m_drawFbo;
  m_gl.Disable(GL_SCISSOR_TEST);
  m_glState.Invalidate();
  m_targetsDirty = true;
  m_gl.BindFramebuffer(side, fbo);
  m_gl.FramebufferTexture2D(side, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, depth ? 0 : surface->glTexture(), 0);
  m_gl.FramebufferTexture2D(side, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  if (depth) m_gl.FramebufferTexture2D(side, DepthAttachment(surface->desc().Format), GL_TEXTURE_2D, surface->glTexture(), 0);
  m_gl.BindFramebuffer(toWindow ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, 0);
  const GLenum own = depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
  m_gl.ReadBuffer(toWindow ? own : GL_BACK);
  m_gl.DrawBuffer(toWindow ? GL_BACK : own);
  const GLbitfield bits = !depth                                      ? GL_COLOR_BUFFER_BIT
                          : surface->desc().Format == D3DFMT_D16 ? GL_DEPTH_BUFFER_BIT
                                                                      : GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  m_gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, bits, GL_NEAREST);
  // No depth attachment stays behind: the next user of the framebuffer object may attach a colour
  // target it does not fit (another size or sample count).
  if (depth) m_gl.FramebufferTexture2D(side, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
}

void CDevice::TargetRect(LONG x, LONG y, LONG w, LONG h, GLint* out) const {
  out[0] = (GLint)x;
  out[1] = m_drawingToWindow ? (GLint)m_pp.BackBufferHeight - (GLint)(y + h) : (GLint)y;
  out[2] = (GLint)w;
  out[3] = (GLint)h;
}

}  // namespace kvr_d3d9
