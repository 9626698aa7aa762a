// A strong reference to the object that owns a renderer object (the renderer itself, or a
// container): taken at construction, released at destruction, so the owner dies last.
#pragma once

#include <Unknwn.h>

namespace smart_pointers {

template <typename T>
class CParentPtr {
 public:
  explicit CParentPtr(T* parent) : parent_(parent) { parent_->AddRef(); }
  CParentPtr(const CParentPtr&) = delete;
  CParentPtr& operator=(const CParentPtr&) = delete;
  virtual ~CParentPtr() { parent_->Release(); }

  T* GetParent() const { return parent_; }

 private:
  T* parent_;
};

}  // namespace smart_pointers
