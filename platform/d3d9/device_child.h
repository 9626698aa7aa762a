// Reference counting shared by every object a device creates. Public references (AddRef/Release)
// hold the device, as Direct3D 9 resources do; bindings in the device hold separate references
// that keep the object's memory and GL names alive without keeping the device alive, so a device
// whose last public reference goes can still unbind what it holds.
#pragma once

#include <d3d9.h>

#include <atomic>

namespace kvr_d3d9 {

class CDevice;

class DeviceChild {
 public:
  // counted: an object the application created (it holds the device and shows in the counters);
  // surfaces owned by a texture or by the device pass false and count through their owner.
  DeviceChild(CDevice* device, D3DPOOL pool, bool counted = true);
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;
  virtual ~DeviceChild() = default;

  CDevice* Device() const { return m_device; }
  D3DPOOL Pool() const { return m_pool; }
  virtual ULONG PublicAddRef() { return ++m_publicRefs; }
  virtual ULONG PublicRelease();
  virtual void BindAddRef() { ++m_bindRefs; }
  virtual void BindRelease();

 private:
  CDevice* const m_device;
  const D3DPOOL m_pool;
  const bool m_counted;
  std::atomic<ULONG> m_publicRefs{1};
  std::atomic<ULONG> m_bindRefs{0};
};

// Holds a binding reference, dropping the previous one: the device's slots are these.
template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  ~Binding() { Reset(nullptr); }
  void Reset(T* object) {
    if (object) object->BindAddRef();
    if (m_object) m_object->BindRelease();
    m_object = object;
  }
  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace kvr_d3d9
