// What each Direct3D 9 format is in memory (lock layout) and in GL (storage, upload, swizzle so
// that sampling returns what Direct3D 9 returns), and the decoder for DXT blocks.
#pragma once

#include <d3d9types.h>

#include <cstdint>

namespace kvr_d3d9 {

enum FormatKind { kColor, kDepth, kCompressed };

struct FormatInfo {
  D3DFORMAT format;
  FormatKind kind;
  UINT bytes;           // per texel, or per 4x4 block for DXT
  uint32_t glInternal;  // GL internal format of the texture
  uint32_t glFormat;    // upload / read-back format and type for the lock layout
  uint32_t glType;
  int swizzle[4];       // GL_RED.. / GL_ZERO / GL_ONE for R, G, B, A
  bool texture;         // usage-0 textures
  bool renderTarget;    // RENDERTARGET textures and surfaces
  bool hasAlpha;        // the stored alpha is meaningful (false: X8, R5G6B5, ...)
};

const FormatInfo* FindFormat(D3DFORMAT format);
// The internal format to give glTexImage2D. The 8-bit B,G,R,A layouts ask for unsized GL_RGBA,
// so that Mesa stores texels in the lock's byte order: uploads, read-backs and blits between such
// targets are then straight copies instead of per-pixel swizzles.
uint32_t ImageInternalFormat(const FormatInfo& info);
bool IsDepthFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);
// Where a depth format attaches to a framebuffer (the D24 formats have stencil bits in GL).
uint32_t DepthAttachment(D3DFORMAT format);

// Lock layout: bytes per row (DXT: per row of blocks) and rows (DXT: block rows) of a level.
UINT RowPitch(const FormatInfo& info, UINT width);
UINT RowCount(const FormatInfo& info, UINT height);
inline UINT BlockSize(const FormatInfo& info) { return info.kind == kCompressed ? 4 : 1; }

// DXT1/3/5 blocks of a width x height level to RGBA bytes (R,G,B,A), rows top first.
void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* rgba);

}  // namespace kvr_d3d9
