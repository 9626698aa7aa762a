// One instance of T per loaded plugin, made on first use. Destroying it clears the instance
// pointer, so a later GetInstance would make a fresh one. No locking: one thread.
#pragma once

namespace KVR_Scenes {

template <class T>
class Singleton {
 public:
  static T* GetInstance() {
    if (instance_ == nullptr) instance_ = new T();
    return instance_;
  }
  // The instance when it exists, without making one.
  static T* Existing() { return instance_; }
  static void DestroyInstance() { delete instance_; }

 protected:
  Singleton() = default;
  ~Singleton() { instance_ = nullptr; }

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace KVR_Scenes
