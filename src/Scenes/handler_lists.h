// The handler lists of the GUI controls and the extended sprites: clients' functions kept as
// delegates (at most once per list) and invoked with the event's sender set to the firing object.
#pragma once

#include <CDelegateList1.h>
#include <IInputEvent.h>
#include <IKVRGUIControl.h>

namespace KVR_Scenes {

void AddHandlerTo(CDelegateList1& list, ControlHandler handler);
void RemoveHandlerFrom(CDelegateList1& list, ControlHandler handler);
// Nothing for an empty list. The event keeps a reference on its sender: `holds` counts it while
// the handlers run, so that a handler may free the sender.
void InvokeAsSender(CDelegateList1& list, IInputEvent* event, IUnknown* sender, int32_t& holds);

}  // namespace KVR_Scenes
