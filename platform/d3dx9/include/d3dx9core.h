// D3DX core objects: the buffer that carries compiler messages, and the system font.
#pragma once

#include <d3d9.h>

#include "d3dx9shader.h"

inline constexpr IID IID_ID3DXBuffer = {0x6b6e9b01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x58, 0x01}};
inline constexpr IID IID_ID3DXFont = {0x6b6e9b01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x58, 0x02}};

struct ID3DXBuffer : IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// Font creation parameters (GDI values).
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define FF_DONTCARE 0x00
#define FF_MODERN 0x30

// DrawText formats.
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_CALCRECT 0x00000400u

struct ID3DXSprite;

struct ID3DXFont : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // Draws left/top-aligned text ('\n' breaks lines) alpha-blended with `color` into the current
  // render target; count -1 means NUL-terminated. Returns the drawn height in pixels, 0 on failure.
  virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

extern "C" {
KVR_D3DX_API HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer);
// Rasterised with FreeType from DejaVu Sans Mono (fontconfig's monospace face as fallback);
// `height` is the cell height in pixels, `width` the advance (0: the face's own).
KVR_D3DX_API HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                                     BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                                     DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font);
}
