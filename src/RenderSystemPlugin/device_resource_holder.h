// A renderer object that holds Direct3D resources of its own (a managed-pool texture, vertex and
// index buffers). Each resource holds the device, so the renderer knows every such object while
// it lives: Shutdown takes the resources from those that outlive it (a client's object not yet
// released, a leaked one), and the device is gone when Shutdown returns. A device made again
// gets every such object's resources, copied from the earlier device's, as a reset keeps them.
#pragma once

#include <d3d9.h>

class CKVRRenderer;

class CDeviceResourceHolder {
 public:
  explicit CDeviceResourceHolder(CKVRRenderer* renderer);
  virtual ~CDeviceResourceHolder();
  CDeviceResourceHolder(const CDeviceResourceHolder&) = delete;
  CDeviceResourceHolder& operator=(const CDeviceResourceHolder&) = delete;

  // Releases the object's Direct3D resources; it lives on without them and draws nothing.
  virtual void ReleaseDeviceResources() = 0;
  // Makes the resources that belong to an earlier device again on `device`, with their contents
  // (managed resources keep them in system memory), and releases the earlier ones. On a failure
  // the object is left without the failed resource.
  virtual HRESULT MoveToDevice(IDirect3DDevice9* device) = 0;

 private:
  CKVRRenderer* renderer_;
};

// The moves of one buffer: nothing to do for none or one of `device`'s own.
HRESULT MoveToDevice(IDirect3DDevice9* device, IDirect3DVertexBuffer9*& buffer);
HRESULT MoveToDevice(IDirect3DDevice9* device, IDirect3DIndexBuffer9*& buffer);
// Whether a resource belongs to another device than `device`.
bool OfAnotherDevice(IDirect3DResource9* resource, IDirect3DDevice9* device);
