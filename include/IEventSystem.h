// A plugin's event registry: raised events go to the forward target (the core's dispatcher),
// dispatched events reach the delegates subscribed under the event's id.
#pragma once

#include <IEvent.h>

inline constexpr IID IID_IEventSystem = {0xA85C64B5, 0xBD6C, 0x46EE, {0xBE, 0x10, 0x25, 0x95, 0x61, 0x08, 0x96, 0x26}};

struct IEventSystem : public IUnknown {
  virtual HRESULT SetTarget(IEventSystem* target) = 0;
  virtual HRESULT Dispatch(IEvent* event) = 0;
};
