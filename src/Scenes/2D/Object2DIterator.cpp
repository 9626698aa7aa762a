/*
 * Holds a fixed, counted copy of a list of 2D objects and moves a cursor over it.
 */
#include "Object2DIterator.h"

namespace KVR_Scenes {

Object2DIterator::Object2DIterator(const std::vector<IObject2D*>& entries)
    : KVRObjectImpl("Object2DIterator", OBJECT_TYPE_BASE), entries_(entries) {
  for (IObject2D* entry : entries_) entry->AddRef();
}

Object2DIterator::~Object2DIterator() {
  for (IObject2D* entry : entries_) entry->Release();
}

// The cursor never passes the end. With 2 entries, starting at 0, the first call moves to 1 and
// returns 0; the next moves to 2, the end, and returns 1.
HRESULT Object2DIterator::Next() {
  if (cursor_ >= entries_.size()) return 1;
  ++cursor_;
  return cursor_ >= entries_.size() ? 1 : 0;
}

HRESULT Object2DIterator::Prev() {
  // Returns 1 on reaching or already being at the first entry.
  if (cursor_ == 0) return 1;
  --cursor_;
  return cursor_ == 0 ? 1 : 0;
}

HRESULT Object2DIterator::GetCount(int* out) {
  if (out == nullptr) return E_FAIL;
  *out = static_cast<int>(entries_.size());
  return S_OK;
}

HRESULT Object2DIterator::GetCurrent(IObject2D** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (cursor_ >= entries_.size()) return 1;
  // The caller receives a counted reference.
  return entries_[cursor_]->QueryInterface(IID_IObject2D, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
