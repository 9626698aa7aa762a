// What the renderer can tell before a device exists: adapters and their display modes, the
// device-settings check of Initialize, texture format support, shader versions and the image
// file types the texture loader accepts. All of it works on the Direct3D object alone.
#include "CAdaptersInfo.h"
#include "display_format.h"
#include "renderer_log.h"
#include "texture_format.h"

namespace {

// Widens a 32-bit value to unsigned long so each argument matches the %lu conversions of the
// report messages below.
unsigned long U(uint32_t value) { return static_cast<unsigned long>(value); }

}  // namespace

// Hands out a new CAdaptersInfo bound to this renderer. A null out gives E_FAIL and is not
// touched. Otherwise out is cleared before the Direct3D check, so a caller without a Direct3D
// object gets nullptr along with the NoDevice result.
HRESULT CKVRRenderer::GetAdaptersInfo(IAdaptersInfo** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_FAIL;
    *out = nullptr;
    if (!d3d) return NoDevice(__FILE__, __LINE__);
    *out = new CAdaptersInfo(this);
    return S_OK;
  });
}

// Follows the same pattern as GetAdaptersInfo. The adapter index is not checked here; it is passed
// on as is to CAdapterDisplayModes.
HRESULT CKVRRenderer::GetAdapterDisplayModes(uint32_t adapter, IAdapterDisplayModes** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_FAIL;
    *out = nullptr;
    if (!d3d) return NoDevice(__FILE__, __LINE__);
    *out = new CAdapterDisplayModes(this, adapter);
    return S_OK;
  });
}

// Runs four checks in a fixed order: device type, multisampling on the back buffer, multisampling
// on the D24S8 depth buffer, then D24S8 as a depth-stencil format. The first failure ends the call
// with E_FAIL rather than the Direct3D code. It is reported as minor for D3DERR_NOTAVAILABLE and
// as an error otherwise. S_OK means every check passed.
HRESULT CKVRRenderer::CheckDeviceSettings(uint32_t adapter, DisplayFormat format, bool isWindowed, uint32_t samples,
                                          uint32_t* qualityLevels) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!d3d) return NoDevice(__FILE__, __LINE__);
    const D3DFORMAT displayFormat = ToD3DFormat(format);
    // Windowed mode uses the display format for the back buffer, while full screen picks R5G6B5
    // for 16bpp and A8R8G8B8 for anything else. Example: 32bpp windowed gives X8R8G8B8 for both;
    // 32bpp full screen gives X8R8G8B8 with an A8R8G8B8 back buffer; an unknown code in full
    // screen gives D3DFMT_UNKNOWN with A8R8G8B8.
    const D3DFORMAT backBufferFormat = isWindowed                              ? displayFormat
                                       : format == DISPLAY_FORMAT_16BPP ? D3DFMT_R5G6B5
                                                                              : D3DFMT_A8R8G8B8;
    const D3DDEVTYPE type = GetDeviceType();
    const D3DMULTISAMPLE_TYPE multisample = ToMultiSampleType(samples);
    const char* typeName = DeviceTypeName(type);
    const char* modeWord = ModeWord(isWindowed);
    DWORD quality = 0;

    HRESULT hr = d3d->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, isWindowed);
    if (hr == D3DERR_NOTAVAILABLE) {
      KVR_REPORT(logger, LOG_MINOR, hr,
                 "device type %s cannot be used on adapter %lu for display format %s, back buffer format %s, %s mode",
                 typeName, U(adapter), D3DFormatName(displayFormat), D3DFormatName(backBufferFormat), modeWord);
      return E_FAIL;
    }
    if (hr != S_OK) {
      KVR_REPORT(logger, LOG_ERROR, hr,
                 "failure to check device type %s on adapter %lu for display format %s, back buffer format %s, %s mode",
                 typeName, U(adapter), D3DFormatName(displayFormat), D3DFormatName(backBufferFormat), modeWord);
      return E_FAIL;
    }

    // qualityLevels is written after each multisample check, even a failed one. After success it
    // holds the depth buffer's count, the later of the two.
    hr = d3d->CheckDeviceMultiSampleType(adapter, type, backBufferFormat, isWindowed, multisample, &quality);
    if (qualityLevels) *qualityLevels = quality;
    if (hr == D3DERR_NOTAVAILABLE) {
      KVR_REPORT(logger, LOG_MINOR, hr,
                 "multisamping technique with %lu samples is not supported for device type %s on adapter %lu for back "
                 "buffer format %s, %s mode)",
                 U(samples), typeName, U(adapter), D3DFormatName(backBufferFormat), modeWord);
      return E_FAIL;
    }
    if (hr != S_OK) {
      KVR_REPORT(logger, LOG_ERROR, hr,
                 "failure to check multisampling technique with %lu samples for device type %s on adapter %lu for "
                 "back buffer format %s, %s mode)",
                 U(samples), typeName, U(adapter), D3DFormatName(backBufferFormat), modeWord);
      return E_FAIL;
    }

    // Uses the same multisample type as the back buffer check above. Its quality count replaces
    // the back buffer's in qualityLevels.
    hr = d3d->CheckDeviceMultiSampleType(adapter, type, D3DFMT_D24S8, isWindowed, multisample, &quality);
    if (qualityLevels) *qualityLevels = quality;
    if (hr == D3DERR_NOTAVAILABLE) {
      KVR_REPORT(logger, LOG_MINOR, hr,
                 "multisamping technique with %lu samples is not supported for device type %s on adapter %lu for depth "
                 "buffer format D3DFMT_D24S8, %s mode)",
                 U(samples), typeName, U(adapter), modeWord);
      return E_FAIL;
    }
    if (hr != S_OK) {
      KVR_REPORT(logger, LOG_ERROR, hr,
                 "failure to check multisampling technique with %lu samples for device type %s on adapter %lu for "
                 "depth buffer format D3DFMT_D24S8, %s mode)",
                 U(samples), typeName, U(adapter), modeWord);
      return E_FAIL;
    }

    // Here the display format acts as the adapter format, and D24S8 is checked as a depth-stencil
    // surface rather than for multisampling.
    hr = d3d->CheckDeviceFormat(adapter, type, displayFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8);
    if (hr == D3DERR_NOTAVAILABLE) {
      KVR_REPORT(logger, LOG_MINOR, hr,
                 "depth buffer format D3DFMT_D24S8 is not supported for device type %s on adapter %lu for display "
                 "format %s, %s mode)",
                 typeName, U(adapter), D3DFormatName(displayFormat), modeWord);
      return E_FAIL;
    }
    if (hr != S_OK) {
      KVR_REPORT(logger, LOG_ERROR, hr,
                 "failure to check depth buffer format D3DFMT_D24S8 for device type %s on adapter %lu for display "
                 "format %s, %s mode)",
                 typeName, U(adapter), D3DFormatName(displayFormat), modeWord);
      return E_FAIL;
    }
    return S_OK;
  });
}

// Returns S_OK when the texture format is usable under both display formats. It returns S_FALSE as
// soon as either one reports D3DERR_NOTAVAILABLE, and any other failure code unchanged.
HRESULT CKVRRenderer::IsTextureFormatSupported(uint32_t adapter, TextureFormat code) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!d3d) return NoDevice(__FILE__, __LINE__);
    const D3DFORMAT format = ToD3DTextureFormat(code);
    // Supported only when usable under both the 16-bit and the 32-bit display format.
    for (D3DFORMAT displayFormat : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) {
      HRESULT hr = d3d->CheckDeviceFormat(adapter, GetDeviceType(), displayFormat, 0, D3DRTYPE_TEXTURE, format);
      if (hr == D3DERR_NOTAVAILABLE) return S_FALSE;
      if (hr != S_OK) return hr;
    }
    return S_OK;
  });
}

// Fills out with vertex major, vertex minor, pixel major and pixel minor, taken from the second
// and lowest bytes of each caps version. For example, a VertexShaderVersion of 0xFFFE0300 gives 3
// and 0.
HRESULT CKVRRenderer::GetShaderVersions(uint32_t adapter, uint8_t out[4]) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_FAIL;
    if (!d3d) return NoDevice(__FILE__, __LINE__);
    D3DCAPS9 caps = {};
    const D3DDEVTYPE type = GetDeviceType();
    HRESULT hr = d3d->GetDeviceCaps(adapter, type, &caps);
    // A failed caps read still fills out, with four zeros, and its failure code becomes the
    // result.
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to get device caps (adapter %lu, device type %s)", U(adapter),
                 DeviceTypeName(type));
      // An unread record gives no versions.
      caps = {};
    }
    out[0] = static_cast<uint8_t>(caps.VertexShaderVersion >> 8);
    out[1] = static_cast<uint8_t>(caps.VertexShaderVersion);
    out[2] = static_cast<uint8_t>(caps.PixelShaderVersion >> 8);
    out[3] = static_cast<uint8_t>(caps.PixelShaderVersion);
    return hr;
  });
}

// Needs no Direct3D object and runs outside KVR_GUARD. out receives a pointer to a static,
// space-separated list that lasts for the whole program and is not to be freed.
HRESULT CKVRRenderer::GetImageFileExtensions(const char** out) {
  static const char kExtensions[] = "bmp dds dib hdr jpg pfm png ppm tga";
  if (!out) return E_FAIL;
  *out = kExtensions;
  return S_OK;
}
