// The renderer's device-level interface (the main object of the plugin of kind 1, extended by
// IRenderer). The core initialises it with its window, presents once a frame and shuts it down;
// the bitmap-font reader asks it for texture format support. Operations in interface order.
#pragma once

#include <ICommonPlugin.h>
#include <RenderSettings.h>

inline constexpr IID IID_ICoreRenderer = {0xDCA3DDE7, 0x9C1A, 0x4B3D, {0x9C, 0x07, 0x51, 0x4D, 0x7F, 0xF1, 0x5A, 0x0B}};

struct HWND__;
typedef HWND__* HWND;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;

// The renderer's texture format code, 1 to 12 (1 is the 8-bit alpha format).
typedef int32_t TextureFormat;
// The renderer's display format code, 0 to 2.
typedef uint32_t DisplayFormat;

struct DisplayMode {
  uint32_t width;
  uint32_t height;
  uint32_t refreshRate;  // hertz, 0 in a window
  DisplayFormat format;
};

// An adapter's current display mode.
struct AdapterInfo {
  HMONITOR monitor;
  uint32_t width;
  uint32_t height;
  uint32_t refreshRate;
  DisplayFormat format;
};

// A 2D vertex in back-buffer pixels with a colour of four floats from 0 to 1.
struct Vertex2D {
  int32_t x, y;
  float r, g, b, a;
};

inline constexpr IID IID_ICoreRenderer_IAdaptersInfo = {
    0x846C553E, 0xEE19, 0x48DB, {0x9A, 0xB5, 0xA2, 0x62, 0x4B, 0xBB, 0x01, 0xB9}};
inline constexpr IID IID_ICoreRenderer_IAdapterDisplayModes = {
    0xF2421ACD, 0xB48B, 0x4FBB, {0xA9, 0xD4, 0x57, 0x2B, 0x7E, 0x27, 0x79, 0xCB}};

struct ICoreRenderer : public ICommonPlugin {
  // Snapshots taken when the object is made: one entry per adapter / per display mode.
  struct IAdaptersInfo : public virtual IUnknown {
    virtual HRESULT GetCount(uint32_t* out) = 0;
    virtual HRESULT GetInfo(uint32_t index, AdapterInfo* out) = 0;
  };
  struct IAdapterDisplayModes : public virtual IUnknown {
    virtual HRESULT GetCount(uint32_t* out) = 0;
    virtual HRESULT GetMode(uint32_t index, DisplayMode* out) = 0;
  };

  virtual HRESULT Initialize(HWND window, uint32_t adapter, const RenderSettings* settings) = 0;
  virtual HRESULT Shutdown() = 0;
  virtual HRESULT GetImageFileExtensions(const char** out) = 0;
  // S_OK supported, S_FALSE not, or a device failure code.
  virtual HRESULT IsTextureFormatSupported(uint32_t adapter, TextureFormat format) = 0;
  virtual HRESULT GetAdaptersInfo(IAdaptersInfo** out) = 0;
  virtual HRESULT GetAdapterDisplayModes(uint32_t adapter, IAdapterDisplayModes** out) = 0;
  virtual HRESULT GetShaderVersions(uint32_t adapter, uint8_t out[4]) = 0;
  virtual HRESULT SetDisplayMode(const DisplayMode* mode, bool vsync) = 0;
  virtual HRESULT SetBackBufferCount(uint32_t count) = 0;
  virtual HRESULT SetMultisampling(uint32_t samples, uint32_t quality) = 0;
  virtual HRESULT SetFullscreen(bool fullScreen) = 0;
  virtual HRESULT DrawLine(const Vertex2D ends[2]) = 0;
  virtual HRESULT DrawRectangle(const Vertex2D corners[2]) = 0;
  virtual HRESULT DrawSystemText(int32_t x, int32_t y, float r, float g, float b, float a, const char* text) = 0;
  // Ends the frame, presents it, begins the next one and clears it.
  virtual HRESULT Present() = 0;
};
