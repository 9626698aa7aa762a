// The reference count of every renderer object: an interlocked count starting at 1 behind a
// virtual IUnknown base; the last Release deletes the object through its virtual destructor.
#pragma once

#include <windows.h>

class CRefCount : public virtual IUnknown {
 public:
  CRefCount() = default;
  CRefCount(const CRefCount&) = delete;
  CRefCount& operator=(const CRefCount&) = delete;
  virtual ~CRefCount() = default;

  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG Release() override {
    LONG left = InterlockedDecrement(&count_);
    if (left > 0) return static_cast<ULONG>(left);
    delete this;
    return 0;
  }

 private:
  volatile LONG count_ = 1;
};
