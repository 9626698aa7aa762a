// Membership handles: every Add operation of a renderer container (a scene's four lists, a sky
// box's sky instances, a cull tree node's children) appends a counted element to the container's
// list and hands out a handle, an object with IUnknown only. The item stays in the container
// until the handle's last Release, which erases exactly its own element; the handle holds the
// container, so a container's lists are empty when it is destroyed.
#pragma once

#include <list>

#include "../CKVRRenderer.h"
#include "../CParentPtr.h"
#include "../CRefCount.h"
#include "../IUnknown_functions_definitions.h"

namespace smart_pointers {

// One element of a container's list: a counted reference to the item through its IUnknown.
template <typename T>
class ListItem {
 public:
  explicit ListItem(T* item) : item_(item) { Unknown()->AddRef(); }
  ListItem(const ListItem& other) : item_(other.item_) { Unknown()->AddRef(); }
  ListItem& operator=(const ListItem&) = delete;
  ~ListItem() { Unknown()->Release(); }

  T* Get() const { return item_; }
  T* operator->() const { return item_; }

 private:
  IUnknown* Unknown() const { return static_cast<IUnknown*>(static_cast<CRefCount*>(item_)); }
  T* item_;
};

}  // namespace smart_pointers

// Positions in a std::list stay valid while other elements are added and removed, and the list
// keeps the order of addition.
template <typename T>
using ItemList = std::list<smart_pointers::ListItem<T>>;

// Owner offers Renderer() (the renderer that made it) for the handle's failure reports.
template <typename Owner, typename Item>
class CKVRRenderer::CD3D9IterHandle : public CRefCount, public smart_pointers::CParentPtr<Owner> {
 public:
  CD3D9IterHandle(Owner* owner, ItemList<Item>& list, Item* item)
      : smart_pointers::CParentPtr<Owner>(owner), list_(&list) {
    list.emplace_back(item);
    position_ = std::prev(list.end());
  }
  ~CD3D9IterHandle() override {
    if (position_ != list_->end()) list_->erase(position_);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    return KvrAddRefGuarded(static_cast<IUnknown*>(this), this->GetParent()->Renderer()->GetLogger());
  }

 private:
  ItemList<Item>* list_;
  typename ItemList<Item>::iterator position_;
};
