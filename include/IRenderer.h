// The renderer's full interface, found by the scenes plugin on the main object of the plugin of
// kind 1. It extends ICoreRenderer without virtual inheritance, so one table serves IUnknown,
// ICommonPlugin, ICoreRenderer and IRenderer. Operations in interface order: the device
// operations below come first; the resource, scene and 2D drawing operations follow them in
// this order: CreateMeshTexTBN, CreateMeshTexNormal, CreateMeshTextured_1VB, CreateMeshPure,
// CreateTextures, CreateTexturesFromTransfer, CreateTexturesFromFileData, CreateMaterialTexture,
// CreateMaterialTexture2, CreateStandardMaterial, CreateVectorImage,
// CreateVectorImagesFromTransfer, SetClearColor, CreateInstance, CreateSimpleSkyInstance,
// CreateVectorImageInstance3D, CreateVectorImageInstance2D, CreateLightSource,
// CreateSimpleSkyBox, CreateCullTreeNode, CreateScene, RenderScene, CreateFont,
// CreateFontsFromTransfer, DrawPoints, DrawLines, DrawPolygons, DrawCirclePoints, DrawCircles,
// DrawFilledCircles, DrawTextures, DrawSprites, DrawText.
#pragma once

#include <ICoreRenderer.h>

inline constexpr IID IID_IRenderer = {0x9DB42960, 0xC13E, 0x4ABE, {0xAE, 0xB0, 0x48, 0x48, 0xD7, 0x14, 0x40, 0xA6}};
inline constexpr IID IID_IRenderer_ITexture2D = {
    0x2B25B72A, 0x76AB, 0x45F5, {0x8B, 0xCA, 0xD9, 0x15, 0x79, 0xF3, 0xF6, 0xF4}};

struct IRenderer : public ICoreRenderer {
  // A texture of this renderer; it can also be a render target (level 0 in A8R8G8B8).
  struct ITexture2D : public virtual IUnknown {};

  // S_OK when the display format, back-buffer format, multisampling and D24S8 depth work.
  virtual HRESULT CheckDeviceSettings(uint32_t adapter, DisplayFormat format, bool windowed, uint32_t samples,
                                      uint32_t* qualityLevels) = 0;
  virtual HRESULT CreateDevice(HWND window, uint32_t adapter, const DisplayMode* mode, bool vsync,
                               uint32_t bufferCount, uint32_t samples, uint32_t quality, bool windowed) = 0;
  virtual HRESULT DestroyDevice() = 0;
  // Null: the back buffer. A texture target is finished (copied into the texture with its
  // mipmaps) by the next call.
  virtual HRESULT SetRenderTarget(ITexture2D* target) = 0;
};
