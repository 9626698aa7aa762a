// The input-event helpers of the doubles: events built as the input plugin builds them reach
// the delegates subscribed in the plugin's event system, through a dispatcher as the core's.
#include <gtest/gtest.h>

#include <memory>

#include <IInputEvent.h>

#include "CEventSystem.h"
#include "delegates.h"
#include "doubles.h"

namespace {

struct Seen {
  std::string name;
  uint32_t key = 0;
  MouseState mouse = {};
  int32_t button = -1;
};
std::vector<Seen> g_seen;

void OnKey(IEvent* event) {
  Seen seen;
  const char* name = nullptr;
  event->GetName(&name);
  seen.name = name;
  static_cast<IKeyEvent*>(event)->GetKey(&seen.key);
  g_seen.push_back(seen);
}

void OnMouse(IEvent* event) {
  Seen seen;
  const char* name = nullptr;
  event->GetName(&name);
  seen.name = name;
  static_cast<IMouseEvent*>(event)->GetMouseState(&seen.mouse, &seen.button);
  g_seen.push_back(seen);
}

TEST(InputEvents, ReachThePluginsSubscribersAsTheCoreDeliversThem) {
  CEventSystem* events = CEventSystem::GetInstance();
  events->Subscribe("input_OnKeyDown", CreateDelegate(OnKey));
  events->Subscribe("input_OnMouseMove", CreateDelegate(OnMouse));
  events->Subscribe("input_OnMouseDown", CreateDelegate(OnMouse));
  g_seen.clear();
  EXPECT_EQ(doubles::RaiseKeyEvent("input_OnKeyDown", 0x1C), S_OK);
  EXPECT_EQ(doubles::RaiseMouseMove(30, 40, 3, -4, true), S_OK);
  EXPECT_EQ(doubles::RaiseMouseButton("input_OnMouseDown", 31, 41, 1, true), S_OK);
  // An event nobody subscribed to (the GUI manager subscribes to all eight input events).
  EXPECT_EQ(doubles::RaiseKeyEvent("test_OnNobodysEvent", 0x1C), E_FAIL);
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].name, "input_OnKeyDown");
  EXPECT_EQ(g_seen[0].key, 0x1Cu);
  EXPECT_EQ(g_seen[1].name, "input_OnMouseMove");
  EXPECT_EQ(g_seen[1].mouse.x, 30);
  EXPECT_EQ(g_seen[1].mouse.dy, -4);
  EXPECT_EQ(g_seen[1].mouse.held, 1);
  EXPECT_EQ(g_seen[2].button, 1);
  EXPECT_EQ(g_seen[2].mouse.y, 41);
  std::unique_ptr<IDelegate1<void, IEvent*>> key(CreateDelegate(OnKey)), mouse(CreateDelegate(OnMouse));
  events->Unsubscribe("input_OnKeyDown", key.get());
  events->Unsubscribe("input_OnMouseMove", mouse.get());
  events->Unsubscribe("input_OnMouseDown", mouse.get());
}

}  // namespace
