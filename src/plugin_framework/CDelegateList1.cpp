/*
 * Keeps the delegates as entries in a std::list, each with a removed mark. A nesting counter lets
 * Remove and Clear only mark entries while any Invoke runs; Purge deletes the marked ones when the
 * outermost Invoke returns.
 */
#include "CDelegateList1.h"

#include <vector>

CDelegateList1::CDelegateList1(IDelegate1<void, IEvent*>* first) { Add(first); }

CDelegateList1::~CDelegateList1() {
  for (Entry& entry : entries_) delete entry.delegate;
}

// Null is ignored. Marked entries are skipped in the comparison, so a delegate removed during an
// Invoke can be added again as a new entry.
void CDelegateList1::Add(IDelegate1<void, IEvent*>* delegate) {
  if (!delegate) return;
  for (Entry& entry : entries_) {
    if (!entry.removed && entry.delegate->Compare(delegate)) {
      delete delegate;
      return;
    }
  }
  entries_.push_back(Entry{delegate, false});
}

void CDelegateList1::Remove(IDelegate1<void, IEvent*>* probe) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->removed || !it->delegate->Compare(probe)) continue;
    if (invokeDepth_ > 0) {
      it->removed = true;
      hasRemoved_ = true;
    } else {
      delete it->delegate;
      entries_.erase(it);
    }
    return;
  }
}

void CDelegateList1::Clear() {
  if (invokeDepth_ > 0) {
    for (Entry& entry : entries_) entry.removed = true;
    hasRemoved_ = !entries_.empty();
    return;
  }
  for (Entry& entry : entries_) delete entry.delegate;
  entries_.clear();
}

// std::list keeps entry addresses stable when handlers add, and removals during the call only mark
// entries, so every pointer in the snapshot stays valid.
void CDelegateList1::Invoke(IEvent* event) {
  if (entries_.empty()) return;
  std::vector<Entry*> snapshot;
  snapshot.reserve(entries_.size());
  for (Entry& entry : entries_)
    if (!entry.removed) snapshot.push_back(&entry);
  ++invokeDepth_;
  for (Entry* entry : snapshot)
    if (!entry->removed) entry->delegate->Invoke(event);
  if (--invokeDepth_ == 0 && hasRemoved_) Purge();
}

// Marked entries count as gone.
bool CDelegateList1::IsEmpty() const {
  for (const Entry& entry : entries_)
    if (!entry.removed) return false;
  return true;
}

void CDelegateList1::Purge() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->removed) {
      delete it->delegate;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  hasRemoved_ = false;
}
