// "Render status" as a listener meets it through the event system's target.
#include <gtest/gtest.h>

#include <CEventSystem.h>
#include <crc32.h>

#include "CRenderStatusEvent.h"

namespace {

// Stands in for the dispatcher target, keeping the event it receives and what querying that event
// for IID_IEvent returns.
class RecordingTarget : public IEventSystem {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetTarget(IEventSystem*) override { return S_OK; }
  HRESULT Dispatch(IEvent* event) override {
    received = event;
    IRenderStatusEvent* status = nullptr;
    // The answer to IID_IEvent is read as IRenderStatusEvent and compared with the event, so the
    // event must answer with the pointer it was raised as.
    queried = event->QueryInterface(IID_IEvent, reinterpret_cast<void**>(&status));
    samePointer = static_cast<IEvent*>(status) == event;
    if (status) {
      status->GetStatus(&statusByte);
      status->Release();
    }
    return S_OK;
  }
  IEvent* received = nullptr;
  HRESULT queried = E_FAIL;
  bool samePointer = false;
  // It starts at 0xFF, so a value of 1 can only come from GetStatus.
  uint8_t statusByte = 0xFF;
};

TEST(RenderStatusEvent, RaisedThroughTheTargetAsItsOwnInterface) {
  RecordingTarget target;
  // Raised events go to this stack target until it is cleared at the end.
  CEventSystem::GetInstance()->SetTarget(&target);
  CRenderStatusEvent* event = new CRenderStatusEvent(1);
  EXPECT_EQ(event->Raise(), S_OK);
  // The target receives the IEvent base reached through IRenderStatusEvent.
  EXPECT_EQ(target.received, static_cast<IEvent*>(static_cast<IRenderStatusEvent*>(event)));
  EXPECT_EQ(target.queried, S_OK);
  EXPECT_TRUE(target.samePointer);
  EXPECT_EQ(target.statusByte, 1);

  const char* name = nullptr;
  uint32_t id = 0;
  event->GetName(&name);
  event->GetId(&id);
  EXPECT_STREQ(name, "Render status");
  EXPECT_EQ(id, 0xF10369B1u);
  // The id is the CRC32 of the event's name.
  EXPECT_EQ(id, CalcCRC32("Render status"));
  void* other = nullptr;
  EXPECT_EQ(event->QueryInterface(IID_IEventSystem, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Release returns 0 because the target gave back the reference its query took.
  EXPECT_EQ(event->Release(), 0u);
  // The target is cleared so that the singleton keeps no pointer to the stack object.
  CEventSystem::GetInstance()->SetTarget(nullptr);
}

}  // namespace
