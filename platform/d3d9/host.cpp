// The platform-only calls of kvr_d3d9_host.h: device loss, read-back and PNG screenshots.
#include <kvr_d3d9_host.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "device.h"
#include "layer_state.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using kvr_d3d9::CDevice;
using kvr_d3d9::CSurface;

namespace {

struct PngFile {
  std::FILE* file;
  int error;  // errno of the first write that failed; 0 while none has
};

void WritePng(void* context, void* data, int size) {
  auto* out = static_cast<PngFile*>(context);
  if (!out->error && std::fwrite(data, 1, static_cast<size_t>(size), out->file) != static_cast<size_t>(size))
    out->error = errno ? errno : EIO;
}

}  // namespace

extern "C" {

void KvrD3D9SetWindowLost(HWND window, BOOL lost) {
  if (CDevice* device = CDevice::FromWindow(window)) device->SetLost(lost != FALSE);
}

void KvrD3D9SetDeviceLost(IDirect3DDevice9* device, BOOL lost) {
  if (CDevice* d = CDevice::FromInterface(device)) d->SetLost(lost != FALSE);
}

HRESULT KvrD3D9ReadSurface(IDirect3DSurface9* surface, void* out, UINT pitch) {
  CSurface* s = dynamic_cast<CSurface*>(surface);
  if (!s) return D3DERR_INVALIDCALL;
  return s->Device()->ReadSurface(s, out, pitch);
}

HRESULT KvrD3D9SaveScreenshot(HWND window, const char* path) {
  CDevice* device = CDevice::FromWindow(window);
  if (!device || !path) return D3DERR_INVALIDCALL;
  CSurface* back = device->backBuffer();
  const D3DSURFACE_DESC& d = back->desc();
  const kvr_d3d9::FormatInfo& f = back->format();
  std::vector<uint8_t> pixels((size_t)RowPitch(f, d.Width) * d.Height);
  HRESULT hr = device->ReadSurface(back, pixels.data(), RowPitch(f, d.Width));
  if (FAILED(hr)) return hr;
  // To RGBA bytes; 16-bit formats expand their channels, formats without alpha are opaque.
  std::vector<uint8_t> rgba((size_t)d.Width * d.Height * 4);
  for (size_t i = 0; i < (size_t)d.Width * d.Height; ++i) {
    uint8_t* o = &rgba[i * 4];
    if (f.bytes == 4) {
      o[0] = pixels[i * 4 + 2];
      o[1] = pixels[i * 4 + 1];
      o[2] = pixels[i * 4 + 0];
      o[3] = f.hasAlpha ? pixels[i * 4 + 3] : 255;
    } else {
      const unsigned v = pixels[i * 2] | pixels[i * 2 + 1] << 8;
      if (d.Format == D3DFMT_R5G6B5) {
        o[0] = (uint8_t)(((v >> 11) & 31) * 255 / 31);
        o[1] = (uint8_t)(((v >> 5) & 63) * 255 / 63);
      } else {
        o[0] = (uint8_t)(((v >> 10) & 31) * 255 / 31);
        o[1] = (uint8_t)(((v >> 5) & 31) * 255 / 31);
      }
      o[2] = (uint8_t)((v & 31) * 255 / 31);
      o[3] = 255;
    }
  }
  // Every write and the close are checked: a full disk must not pass for a saved file.
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return E_FAIL;  // errno from fopen
  struct stat status;
  const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  PngFile out{file, 0};
  const bool encoded = stbi_write_png_to_func(WritePng, &out, (int)d.Width, (int)d.Height, 4, rgba.data(),
                                              (int)d.Width * 4) != 0;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (encoded && !out.error && closed) return D3D_OK;
  int error = out.error;
  if (!error && !closed) error = errno ? errno : EIO;
  if (!error) error = ENOMEM;  // the encoder fails only when out of memory
  // A file cut short is no screenshot: it goes (a device such as /dev/full stays).
  if (regular) std::remove(path);
  errno = error;
  return E_FAIL;
}

ULONG KvrD3D9GetDeviceRefCount(IDirect3DDevice9* device) {
  CDevice* d = CDevice::FromInterface(device);
  return d ? d->refs() : 0;
}

BOOL KvrD3D9IsRecordingDevice(IDirect3DDevice9* device) {
  CDevice* d = CDevice::FromInterface(device);
  return d && d->recording();
}

BOOL KvrD3D9CallLogOn(BOOL recordingDevice) { return kvr_d3d9::TraceEnabled(recordingDevice != FALSE); }

void KvrD3D9AppendCallLog(const char* line) {
  if (line) kvr_d3d9::AppendTrace(line);
}

BOOL KvrD3D9TakeInjectedResult(const char* method, HRESULT* result) {
  return method && result && kvr_d3d9::TakeInjectedResult(method, result);
}

}  // extern "C"
