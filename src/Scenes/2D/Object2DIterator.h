// Object2DIterator: a snapshot of a list of 2D objects, one reference on each entry, with a
// cursor; later changes of the tree do not reach it.
#pragma once

#include <vector>

#include <IObject2D.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class Object2DIterator
    : public KVRObjectImpl<IObject2DIterator, Counting::Counted, IID_IObject2DIterator> {
 public:
  explicit Object2DIterator(const std::vector<IObject2D*>& entries);
  ~Object2DIterator() override;

  HRESULT Next() override;
  HRESULT Prev() override;
  HRESULT GetCount(int* out) override;
  HRESULT GetCurrent(IObject2D** out) override;

 private:
  std::vector<IObject2D*> entries_;
  size_t cursor_ = 0;  // entries_.size() is the end
};

}  // namespace KVR_Scenes
