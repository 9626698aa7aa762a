/*
 * Keeps handler functions as delegates in a list, ignoring null, and fires them with the event's
 * sender set.
 */
#include "handler_lists.h"

namespace KVR_Scenes {

void AddHandlerTo(CDelegateList1& list, ControlHandler handler) {
  if (handler != nullptr) list.Add(CreateDelegate(handler));
}

void RemoveHandlerFrom(CDelegateList1& list, ControlHandler handler) {
  if (handler == nullptr) return;
  // A stack delegate wrapping the same function is the key passed to Remove.
  CStaticDelegate1<void, IEvent*> probe(handler);
  list.Remove(&probe);
}

void InvokeAsSender(CDelegateList1& list, IInputEvent* event, IUnknown* sender, int32_t& holds) {
  if (list.IsEmpty()) return;
  if (event == nullptr) {
    // A null event is passed on without setting a sender or counting a hold.
    list.Invoke(event);
    return;
  }
  event->SetSender(sender);
  ++holds;
  list.Invoke(event);
  --holds;
}

}  // namespace KVR_Scenes
