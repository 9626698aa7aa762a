// The core's event dispatcher, the forward target of every plugin's event system: Dispatch hands
// an event to each attached event system in load order (the raiser's own included) and is
// re-entrant, since handlers raise events while an event is being dispatched.
#pragma once

#include <IEventSystem.h>

#include <vector>

class CDispatcher : public IEventSystem {
 public:
  // False (and nothing added) for null or an event system attached already.
  bool Attach(IEventSystem* system);
  void Detach(IEventSystem* system);
  bool IsAttached(IEventSystem* system) const;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;                          // lives with the engine; Release never deletes it
  HRESULT SetTarget(IEventSystem* target) override;  // E_FAIL: the dispatcher forwards nowhere
  // S_OK when any event system handled the event, else E_FAIL.
  HRESULT Dispatch(IEvent* event) override;

 private:
  std::vector<IEventSystem*> systems_;
  int32_t refCount_ = 1;
};
