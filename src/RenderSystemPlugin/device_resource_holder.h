// A renderer object that holds Direct3D resources of its own (a managed-pool texture, vertex and
// index buffers). Each resource holds the device, so the renderer knows every such object while
// it lives: Shutdown takes the resources from those that outlive it (a client's object not yet
// released, a leaked one), and the device is gone when Shutdown returns.
#pragma once

class CKVRRenderer;

class CDeviceResourceHolder {
 public:
  explicit CDeviceResourceHolder(CKVRRenderer* renderer);
  virtual ~CDeviceResourceHolder();
  CDeviceResourceHolder(const CDeviceResourceHolder&) = delete;
  CDeviceResourceHolder& operator=(const CDeviceResourceHolder&) = delete;

  // Releases the object's Direct3D resources; it lives on without them and draws nothing.
  virtual void ReleaseDeviceResources() = 0;

 private:
  CKVRRenderer* renderer_;
};
