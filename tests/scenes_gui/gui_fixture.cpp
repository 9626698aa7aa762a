/*
 * Records control events as "sender:Kind" lines in one shared list. Watch gives a control one
 * handler per event type, each an instance of Record fixed to its kind. For events whose name
 * starts with "input_", the sender's object name is resolved and recorded.
 */
#include "gui_fixture.h"

#include <cstring>

namespace gui_test {

namespace {

const char* const kKindNames[CONTROL_EVENT_COUNT] = {
    "MouseMove", "MouseDown", "MouseUp", "MousePress", "MouseEnter", "MouseLeave", "Click", "Type7", "MouseWheel",
    "KeyDown",   "KeyUp",     "KeyPress", "Move",      "Resize",     "GotFocus",   "LostFocus", "Destroy"};

// The firing control's name for input events; other events (Destroy) carry no sender.
std::string SenderName(IEvent* event) {
  if (event == nullptr) return "(null)";
  const char* name = nullptr;
  event->GetName(&name);
  // Other events return their own name, or "" when they have none, without being treated as input
  // events.
  if (name == nullptr || std::strncmp(name, "input_", 6) != 0) return name != nullptr ? name : "";
  IUnknown* sender = nullptr;
  static_cast<IInputEvent*>(event)->GetSender(&sender);
  if (sender == nullptr) return "(no sender)";
  IKVRObject* object = nullptr;
  std::string text = "(not an object)";
  // Both the sender and the queried object are released below.
  if (SUCCEEDED(sender->QueryInterface(IID_IKVRObject, reinterpret_cast<void**>(&object)))) {
    char buffer[256] = {};
    object->GetName(buffer);
    text = buffer;
    object->Release();
  }
  sender->Release();
  return text;
}

template <uint32_t kType>
void Record(IEvent* event) {
  Events().push_back(SenderName(event) + ":" + kKindNames[kType]);
}

template <uint32_t... kTypes>
void WatchAll(IKVRGUIControl* control, std::integer_sequence<uint32_t, kTypes...>) {
  (control->AddHandler(kTypes, &Record<kTypes>), ...);
}

}  // namespace

std::vector<std::string>& Events() {
  // One list shared with ProbeSprite; GuiTest::SetUp clears it.
  static std::vector<std::string> events;
  return events;
}

// Types at or past CONTROL_EVENT_COUNT give "?".
const char* KindName(uint32_t type) { return type < CONTROL_EVENT_COUNT ? kKindNames[type] : "?"; }

void Watch(IKVRGUIControl* control) {
  WatchAll(control, std::make_integer_sequence<uint32_t, CONTROL_EVENT_COUNT>());
}

}  // namespace gui_test
