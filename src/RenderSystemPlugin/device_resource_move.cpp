// Moving vertex and index buffers to a device made again: a buffer of the same size, usage and
// format on the new device, filled from a read-only lock of the earlier one.
#include <cstring>

#include "device_resource_holder.h"
#include "safe_release.h"

namespace {

HRESULT CreateLike(IDirect3DDevice9* device, const D3DVERTEXBUFFER_DESC& d, IDirect3DVertexBuffer9** out) {
  return device->CreateVertexBuffer(d.Size, d.Usage, d.FVF, d.Pool, out, nullptr);
}

HRESULT CreateLike(IDirect3DDevice9* device, const D3DINDEXBUFFER_DESC& d, IDirect3DIndexBuffer9** out) {
  return device->CreateIndexBuffer(d.Size, d.Usage, d.Format, d.Pool, out, nullptr);
}

// Replaces `buffer` by one made on `device` with its bytes (by nothing on a failure), releasing it.
template <typename Desc, typename Buffer>
HRESULT Move(IDirect3DDevice9* device, Buffer*& buffer) {
  if (!buffer || !OfAnotherDevice(buffer, device)) return S_OK;
  Desc desc = {};
  Buffer* made = nullptr;
  void* source = nullptr;
  void* target = nullptr;
  HRESULT hr = buffer->GetDesc(&desc);
  if (SUCCEEDED(hr) && SUCCEEDED(hr = CreateLike(device, desc, &made)) &&
      SUCCEEDED(hr = buffer->Lock(0, 0, &source, D3DLOCK_READONLY))) {
    if (SUCCEEDED(hr = made->Lock(0, 0, &target, 0))) {
      std::memcpy(target, source, desc.Size);
      hr = made->Unlock();
    }
    buffer->Unlock();
  }
  if (FAILED(hr)) SafeRelease(made);
  SafeRelease(buffer);
  buffer = made;
  return hr;
}

}  // namespace

bool OfAnotherDevice(IDirect3DResource9* resource, IDirect3DDevice9* device) {
  IDirect3DDevice9* owner = nullptr;
  if (FAILED(resource->GetDevice(&owner))) return true;
  owner->Release();
  return owner != device;
}

HRESULT MoveToDevice(IDirect3DDevice9* device, IDirect3DVertexBuffer9*& buffer) {
  return Move<D3DVERTEXBUFFER_DESC>(device, buffer);
}

HRESULT MoveToDevice(IDirect3DDevice9* device, IDirect3DIndexBuffer9*& buffer) {
  return Move<D3DINDEXBUFFER_DESC>(device, buffer);
}
