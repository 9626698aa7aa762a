// Public and binding references of device-created objects.
#include "device_child.h"

#include "device.h"

namespace kvr_d3d9 {

// Only counted objects hold a device reference and appear in its counters; owned surfaces skip
// both.
DeviceChild::DeviceChild(CDevice* device, D3DPOOL pool, bool counted) : m_device(device), m_pool(pool), m_counted(counted) {
  if (!counted) return;
  device->AddRef();
  device->ChildCreated(pool == D3DPOOL_DEFAULT);
}

ULONG DeviceChild::PublicRelease() {
  const ULONG refs = --m_publicRefs;
  if (refs != 0) return refs;
  // The device and flag are copied first because delete this may run below; the device reference
  // goes last.
  CDevice* const device = m_device;
  const bool counted = m_counted;
  if (counted) device->ChildRetired(m_pool == D3DPOOL_DEFAULT);
  if (m_bindRefs == 0) {
    device->MakeCurrent();
    delete this;
  }
  if (counted) device->Release();
  return 0;
}

void DeviceChild::BindRelease() {
  // Whichever count reaches zero second deletes the object.
  if (--m_bindRefs == 0 && m_publicRefs == 0) {
    m_device->MakeCurrent();
    delete this;
  }
}

}  // namespace kvr_d3d9
