// The name map every resource-kind manager keeps: name text (byte-wise, case-sensitive, ordered)
// to resource, one manager reference per entry. The managers add their own fallbacks and
// messages' prefixes.
#pragma once

#include <map>
#include <set>
#include <string>

#include "module.h"

namespace KVR_Scenes {

template <class T>
class ResourceMap {
 public:
  // taken: "TextureManager: **", notFound: "TextureManager: texture **" and the like.
  ResourceMap(const char* taken, const char* notFound) : taken_(taken), notFound_(notFound) {}

  bool Contains(const std::string& name) const { return entries_.count(name) != 0; }
  T* Find(const std::string& name) const {
    const auto it = entries_.find(name);
    return it != entries_.end() ? it->second : nullptr;
  }

  // Keeps the resource with a new reference; a taken name only warns (1).
  HRESULT Add(T* resource) {
    if (resource == nullptr) return E_FAIL;
    if (Contains(resource->GetNameString())) {
      LogWarning(taken_ + resource->GetNameString() + "** is already loaded.");
      return 1;
    }
    resource->AddRef();
    entries_[resource->GetNameString()] = resource;
    reported_.erase(resource->GetNameString());
    return S_OK;
  }

  // Stores the caller's reference under the name; false (and nothing kept) when it is taken.
  bool Insert(const std::string& name, T* resource) {
    if (!entries_.emplace(name, resource).second) return false;
    reported_.erase(name);
    return true;
  }

  // Stores the caller's reference under the name, releasing an entry it replaces.
  void Replace(const std::string& name, T* resource) {
    T*& slot = entries_[name];
    if (slot != nullptr) slot->Release();
    slot = resource;
    reported_.erase(name);
  }

  // A new reference, or null. The not-found warning comes once per name until the name is
  // stored: callers that ask every frame would flood the log.
  T* Get(const std::string& name) {
    T* resource = Find(name);
    if (resource == nullptr) {
      if (reported_.insert(name).second) LogWarning(notFound_ + name + "** not found.");
      return nullptr;
    }
    resource->AddRef();
    return resource;
  }

  // A new reference to the entry, without a message (the built-in fallbacks).
  T* GetQuiet(const std::string& name) {
    T* resource = Find(name);
    if (resource != nullptr) resource->AddRef();
    return resource;
  }

  HRESULT Remove(const std::string& name) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) return 1;
    T* resource = it->second;
    entries_.erase(it);
    resource->Release();
    return S_OK;
  }

  // Destroys the resources that only the map holds, except the manager's built-in entry (when it
  // has one), which stands in for unknown names for as long as the process runs.
  void DropUnused(const char* builtIn = nullptr) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      T* resource = it->second;
      if (builtIn != nullptr && it->first == builtIn) {
        ++it;
      } else if (resource->AddRef() == 2) {
        it = entries_.erase(it);
        resource->Release();
        resource->Release();
      } else {
        resource->Release();
        ++it;
      }
    }
  }

  // Shutdown: releases every entry; one that is still referenced elsewhere gets the leak entry
  // and is released until it is destroyed (nothing of the plugin runs after its close).
  void DestroyAll(const char* file, int line) {
    for (auto& entry : entries_) {
      T* resource = entry.second;
      if (resource->Release() == 0) continue;
      LogEntry("Memory leaks.", LOG_LEAKS, file, line);
      while (resource->Release() != 0) {
      }
    }
    entries_.clear();
    reported_.clear();
  }

  // Shutdown of resources nothing may use afterwards: each is released until it is destroyed.
  void DeleteAll() {
    for (auto& entry : entries_) {
      while (entry.second->Release() != 0) {
      }
    }
    entries_.clear();
    reported_.clear();
  }

  // Shutdown without the leak report: one release each; others' references keep theirs alive.
  void ReleaseAll() {
    for (auto& entry : entries_) entry.second->Release();
    entries_.clear();
    reported_.clear();
  }

  const std::map<std::string, T*>& Entries() const { return entries_; }

 private:
  std::string taken_;
  std::string notFound_;
  std::map<std::string, T*> entries_;
  std::set<std::string> reported_;  // names whose miss has been logged
};

}  // namespace KVR_Scenes
