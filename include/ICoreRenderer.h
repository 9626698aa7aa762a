// The renderer's device-level interface, as the core and the other plugins call it. The renderer's
// main object is handed out as this interface (single inheritance: ICommonPlugin, then these slots).
#pragma once

#include <ICommonPlugin.h>
#include <RenderSettings.h>

inline constexpr IID IID_ICoreRenderer = {0xDCA3DDE7, 0x9C1A, 0x4B3D, {0x9C, 0x07, 0x51, 0x4D, 0x7F, 0xF1, 0x5A, 0x0B}};

typedef struct HWND__* HWND;
struct Vertex2D;
struct DisplayMode;

// The renderer's texture format codes 1 to 12; 1 is 8-bit alpha.
typedef uint32_t TextureFormat;
inline constexpr TextureFormat TEXTURE_FORMAT_A8 = 1;

struct ICoreRenderer : public ICommonPlugin {
  struct IAdaptersInfo;
  struct IAdapterDisplayModes;

  virtual HRESULT Initialize(HWND window, uint32_t adapter, const RenderSettings* settings) = 0;
  virtual HRESULT Shutdown() = 0;
  virtual HRESULT GetImageFileExtensions(const char** out) = 0;
  // 0 supported, S_FALSE not supported, or a failure code.
  virtual HRESULT IsTextureFormatSupported(uint32_t adapter, TextureFormat format) = 0;
  virtual HRESULT GetAdaptersInfo(IAdaptersInfo** out) = 0;
  virtual HRESULT GetAdapterDisplayModes(uint32_t adapter, IAdapterDisplayModes** out) = 0;
  virtual HRESULT GetShaderVersions(uint32_t adapter, uint8_t out[4]) = 0;
  virtual HRESULT SetDisplayMode(const DisplayMode* mode, bool vsync) = 0;
  virtual HRESULT SetBackBufferCount(uint32_t count) = 0;
  virtual HRESULT SetMultisampling(uint32_t samples, uint32_t quality) = 0;
  virtual HRESULT SetFullscreen(bool fullScreen) = 0;
  virtual HRESULT DrawLine(const Vertex2D* ends) = 0;         // two vertices
  virtual HRESULT DrawRectangle(const Vertex2D* corners) = 0;  // two corners
  virtual HRESULT DrawSystemText(int32_t x, int32_t y, float r, float g, float b, float a, const char* text) = 0;
  virtual HRESULT Present() = 0;
};
