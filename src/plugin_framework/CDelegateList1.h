// A multicast list of owned delegates, invoked in insertion order. A delegate equal to one the
// list holds is deleted on Add; Remove deletes the stored match, never the probe.
// Handlers may add or remove delegates while the list invokes: Invoke runs over the delegates
// present when it began, removed ones are skipped and deleted when the outermost Invoke ends,
// and added ones run from the next Invoke.
#pragma once

#include <list>

#include "delegates.h"

class CDelegateList1 {
 public:
  explicit CDelegateList1(IDelegate1<void, IEvent*>* first = nullptr);
  ~CDelegateList1();
  CDelegateList1(const CDelegateList1&) = delete;
  CDelegateList1& operator=(const CDelegateList1&) = delete;

  void Add(IDelegate1<void, IEvent*>* delegate);
  void Remove(IDelegate1<void, IEvent*>* probe);
  void Clear();
  void Invoke(IEvent* event);
  bool IsEmpty() const;

 private:
  struct Entry {
    IDelegate1<void, IEvent*>* delegate;
    bool removed;
  };
  void Purge();

  std::list<Entry> entries_;
  int invokeDepth_ = 0;
  bool hasRemoved_ = false;
};
