// The event system of this program (the test is a module like any plugin): one entry per id,
// delegates in subscription order, dispatch by id only, unsubscribing, re-entrant dispatch.
// Its entries live as long as the process, so every test uses event names of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CEvent.h"
#include "CEventSystem.h"
#include "crc32.h"

namespace {

// Appends its tag to the shared log each time its delegate runs, so the log's order is the order
// in which the event system called the delegates.
struct Recorder {
  std::vector<std::string>* log;
  std::string tag;
  void On(IEvent*) { log->push_back(tag); }
};

// Creates an event, dispatches it by the id taken from its name, then drops this function's
// reference. A new CEvent starts with one reference, so the Release deletes it unless a handler
// took another. Returns what Dispatch returned: S_OK when an entry for the id exists, E_FAIL
// otherwise.
HRESULT DispatchNamed(const char* name) {
  IEvent* event = new CEvent(name);
  const HRESULT result = CEventSystem::GetInstance()->Dispatch(event);
  event->Release();
  return result;
}

// "Fps Timer" and this name have the same CRC-32.
const char kCollidesWithFpsTimer[] = "Collision zoM-";

}  // namespace

// The third subscription has the same object and method as the first, so each dispatch runs two
// delegates, not three.
TEST(CEventSystem, DelegatesRunInSubscriptionOrderAndOnce) {
  std::vector<std::string> log;
  Recorder first{&log, "1"}, second{&log, "2"};
  CEventSystem* system = CEventSystem::GetInstance();
  system->Subscribe("Test order", CreateDelegate(&first, &Recorder::On));
  system->Subscribe("Test order", CreateDelegate(&second, &Recorder::On));
  system->Subscribe("Test order", CreateDelegate(&first, &Recorder::On));  // equal: dropped
  EXPECT_EQ(DispatchNamed("Test order"), S_OK);
  EXPECT_EQ(DispatchNamed("Test order"), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "1", "2"}));
}

TEST(CEventSystem, CollidingNamesShareTheFirstEntry) {
  // Guards the premise: both names must give one CRC-32, or the shared-entry expectations below
  // would test nothing.
  ASSERT_EQ(CalcCRC32(kCollidesWithFpsTimer), CalcCRC32("Fps Timer"));
  std::vector<std::string> log;
  Recorder timer{&log, "timer"}, other{&log, "other"};
  CEventSystem* system = CEventSystem::GetInstance();
  system->Subscribe("Fps Timer", CreateDelegate(&timer, &Recorder::On));
  system->Subscribe(kCollidesWithFpsTimer, CreateDelegate(&other, &Recorder::On));
  // Dispatch looks entries up by id only, so both names reach the one entry holding both
  // delegates, in subscription order.
  EXPECT_EQ(DispatchNamed("Fps Timer"), S_OK);
  EXPECT_EQ(DispatchNamed(kCollidesWithFpsTimer), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "other", "timer", "other"}));
}

TEST(CEventSystem, DispatchResults) {
  std::vector<std::string> log;
  Recorder recorder{&log, "r"};
  CEventSystem* system = CEventSystem::GetInstance();
  system->Subscribe("Test result", CreateDelegate(&recorder, &Recorder::On));
  // A name differing only in case hashes to another id, so it finds no entry, like a name nobody
  // subscribed; a null event also fails before any delegate runs.
  EXPECT_EQ(DispatchNamed("Test nobody listens"), E_FAIL);
  EXPECT_EQ(DispatchNamed("test result"), E_FAIL);  // names are case-sensitive
  EXPECT_EQ(system->Dispatch(nullptr), E_FAIL);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(DispatchNamed("Test result"), S_OK);
  EXPECT_EQ(log.size(), 1u);
}

TEST(CEventSystem, SubscribedNameIsCopied) {
  std::vector<std::string> log;
  Recorder recorder{&log, "r"};
  auto name = std::make_unique<std::string>("Test name copy");
  CEventSystem::GetInstance()->Subscribe(name->c_str(), CreateDelegate(&recorder, &Recorder::On));
  name.reset();  // the entry must not keep the caller's pointer
  EXPECT_EQ(DispatchNamed("Test name copy"), S_OK);
  EXPECT_EQ(log.size(), 1u);
}

TEST(CEventSystem, UnsubscribeRemovesTheMatchingDelegate) {
  std::vector<std::string> log;
  Recorder r1{&log, "1"}, r2{&log, "2"}, r3{&log, "3"};
  CEventSystem* system = CEventSystem::GetInstance();
  // Subscribes three delegates that differ only in their Recorder, in the order 1, 2, 3.
  for (Recorder* r : {&r1, &r2, &r3}) system->Subscribe("Test unsubscribe", CreateDelegate(r, &Recorder::On));
  std::unique_ptr<IEventDelegate> probe(CreateDelegate(&r2, &Recorder::On));  // stays ours
  // Removal compares delegates by equality, not by pointer: the probe is a new delegate equal to
  // r2's, and the system does not take it over. Unsubscribing from a name with no entry changes
  // nothing.
  system->Unsubscribe("Test unsubscribe", probe.get());
  system->Unsubscribe("Test never subscribed", probe.get());
  EXPECT_EQ(DispatchNamed("Test unsubscribe"), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"1", "3"}));

  log.clear();
  for (Recorder* r : {&r1, &r3}) {
    std::unique_ptr<IEventDelegate> other(CreateDelegate(r, &Recorder::On));
    system->Unsubscribe("Test unsubscribe", other.get());
  }
  // S_OK here only means that an entry exists for the id, even though none of its delegates ran.
  EXPECT_EQ(DispatchNamed("Test unsubscribe"), S_OK);  // the entry stays, empty
  EXPECT_TRUE(log.empty());
}

namespace {

struct Reentrant {
  std::vector<std::string> log;
  Recorder late{&log, "late"};
  // Runs "Test inner" to completion inside this dispatch, then subscribes during the dispatch,
  // both to its own event and to a name with no entry yet.
  void Outer(IEvent*) {
    log.push_back("outer begins");
    DispatchNamed("Test inner");
    // Subscribing while dispatching: runs from the next dispatch on.
    CEventSystem::GetInstance()->Subscribe("Test outer", CreateDelegate(&late, &Recorder::On));
    CEventSystem::GetInstance()->Subscribe("Test new during dispatch", CreateDelegate(&late, &Recorder::On));
    log.push_back("outer ends");
  }
  void Inner(IEvent*) { log.push_back("inner"); }
};

}  // namespace

TEST(CEventSystem, HandlersMayDispatchAndSubscribe) {
  Reentrant reentrant;
  CEventSystem* system = CEventSystem::GetInstance();
  system->Subscribe("Test outer", CreateDelegate(&reentrant, &Reentrant::Outer));
  system->Subscribe("Test inner", CreateDelegate(&reentrant, &Reentrant::Inner));
  EXPECT_EQ(DispatchNamed("Test outer"), S_OK);
  EXPECT_EQ(reentrant.log, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
  reentrant.log.clear();
  // The second round subscribes late to "Test outer" again; that delegate is equal to the stored
  // one and is dropped, so each event below logs "late" once, after Outer.
  DispatchNamed("Test outer");
  DispatchNamed("Test new during dispatch");
  EXPECT_EQ(reentrant.log,
            (std::vector<std::string>{"outer begins", "inner", "outer ends", "late", "late"}));
}

TEST(CEventSystem, InstanceCountingAndQueryInterface) {
  CEventSystem* system = CEventSystem::GetInstance();
  EXPECT_EQ(CEventSystem::GetInstance(), system);
  // Works from whatever count the singleton has now, since earlier tests may have changed it.
  const ULONG count = system->AddRef();
  EXPECT_EQ(system->Release(), count - 1);
  EXPECT_EQ(system->Release(), count - 2);  // never deleted, still usable
  EXPECT_EQ(system->AddRef(), count - 1);

  void* out = nullptr;
  // Each successful query adds a reference: from count - 1, the two successes raise it to count +
  // 1, so the next Releases return count and count - 1. A failed query nulls out and adds none.
  EXPECT_EQ(system->QueryInterface(IID_IEventSystem, &out), S_OK);
  EXPECT_EQ(out, static_cast<IEventSystem*>(system));
  EXPECT_EQ(system->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(system->Release(), count);
  EXPECT_EQ(system->Release(), count - 1);
  EXPECT_EQ(system->QueryInterface(IID_IEvent, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(system->QueryInterface(IID_IEventSystem, nullptr), E_FAIL);
}

// This program never gives its event system a target: raising fails and reaches nobody.
TEST(CEventSystem, RaiseWithoutTargetFails) {
  std::vector<std::string> log;
  Recorder recorder{&log, "r"};
  CEventSystem* system = CEventSystem::GetInstance();
  // Raise hands the event to the target, not to this system's own Dispatch, so this local
  // subscriber is never called.
  system->Subscribe("Test no target", CreateDelegate(&recorder, &Recorder::On));
  EXPECT_EQ(system->SetTarget(nullptr), E_FAIL);
  IEvent* event = new CEvent("Test no target");
  EXPECT_EQ(event->Raise(), E_FAIL);
  event->Release();
  EXPECT_TRUE(log.empty());
}
