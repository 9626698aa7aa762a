// Events: own copy of the name, id from the name, plain reference counting, QueryInterface.
#include <gtest/gtest.h>

#include <IEventSystem.h>

#include <cstring>
#include <string>

#include "CEvent.h"
#include "crc32.h"

namespace {

// Reports its destruction, so deletion at the last Release can be seen.
class TrackedEvent : public CEvent {
 public:
  TrackedEvent(const char* name, bool* destroyed) : CEvent(name), destroyed_(destroyed) {}
  ~TrackedEvent() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

}  // namespace

TEST(CEvent, IdAndNameCopy) {
  char name[] = "Render status";
  IEvent* first = new CEvent(name);
  IEvent* second = new CEvent("Render status");
  std::strcpy(name, "Overwritten!!");  // the event must not depend on the caller's buffer

  uint32_t id1 = 0, id2 = 0;
  EXPECT_EQ(first->GetId(&id1), S_OK);
  EXPECT_EQ(second->GetId(&id2), S_OK);
  EXPECT_EQ(id1, CalcCRC32("Render status"));
  EXPECT_EQ(id1, id2);

  const char* name1 = nullptr;
  const char* name2 = nullptr;
  EXPECT_EQ(first->GetName(&name1), S_OK);
  EXPECT_EQ(second->GetName(&name2), S_OK);
  EXPECT_STREQ(name1, "Render status");
  EXPECT_NE(name1, name);
  EXPECT_NE(name1, name2);

  EXPECT_EQ(first->GetId(nullptr), E_FAIL);
  EXPECT_EQ(first->GetName(nullptr), E_FAIL);
  first->Release();
  second->Release();

  IEvent* unnamed = new CEvent(nullptr);  // as the empty name
  uint32_t id = 1;
  unnamed->GetId(&id);
  EXPECT_EQ(id, 0u);
  unnamed->Release();
}

TEST(CEvent, ReferenceCounting) {
  bool destroyed = false;
  IEvent* event = new TrackedEvent("Fps Timer", &destroyed);
  EXPECT_EQ(event->AddRef(), 2u);
  EXPECT_EQ(event->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(event->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(CEvent, QueryInterface) {
  bool destroyed = false;
  IEvent* event = new TrackedEvent("Fps Timer", &destroyed);
  void* out = nullptr;
  EXPECT_EQ(event->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IUnknown*>(event));
  EXPECT_EQ(event->QueryInterface(IID_IEvent, &out), S_OK);
  EXPECT_EQ(out, event);
  out = event;
  EXPECT_EQ(event->QueryInterface(IID_IEventSystem, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(event->QueryInterface(IID_IEvent, nullptr), E_FAIL);
  // Two successful queries added two references.
  EXPECT_EQ(event->Release(), 2u);
  EXPECT_EQ(event->Release(), 1u);
  EXPECT_EQ(event->Release(), 0u);
  EXPECT_TRUE(destroyed);
}
