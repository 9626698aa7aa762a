/*
 * Tests CDispatcher with recording event systems. Each Recorder logs "name:event" for what reaches
 * its Dispatch and returns a fixed answer. It can also dispatch a nested event, or detach another
 * system, from inside its Dispatch. The expected logs pin the call order, how nested dispatch
 * interleaves, how the answers combine, and what null or duplicate input yields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDispatcher.h"
#include "CEvent.h"

namespace {

// An event system that records what reaches it and can raise again from inside Dispatch.
class Recorder final : public IEventSystem {
 public:
  Recorder(std::string name, std::vector<std::string>* log, HRESULT answer)
      : name_(std::move(name)), log_(log), answer_(answer) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Fixed counts: the recorders live on the stack for the whole test.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetTarget(IEventSystem*) override { return S_OK; }
  HRESULT Dispatch(IEvent* event) override {
    const char* text = "";
    event->GetName(&text);
    log_->push_back(name_ + ":" + text);
    if (std::string(text) == "Fps Timer" && dispatcher) {
      CEvent* nested = new CEvent("Render status");
      dispatcher->Dispatch(nested);
      nested->Release();
    }
    // Detaching from inside Dispatch checks that a system later in the same round is skipped.
    if (detach) dispatcher->Detach(detach);
    return answer_;
  }
  CDispatcher* dispatcher = nullptr;
  IEventSystem* detach = nullptr;

 private:
  std::string name_;
  std::vector<std::string>* log_;
  HRESULT answer_;
};

TEST(Dispatcher, EveryAttachedSystemGetsTheEventInOrderAndNestedDispatchWorks) {
  std::vector<std::string> log;
  CDispatcher dispatcher;
  Recorder a("a", &log, E_FAIL), b("b", &log, S_OK), c("c", &log, E_FAIL);
  a.dispatcher = &dispatcher;  // raises "Render status" from inside "Fps Timer"
  EXPECT_TRUE(dispatcher.Attach(&a));
  EXPECT_TRUE(dispatcher.Attach(&b));
  EXPECT_TRUE(dispatcher.Attach(&c));
  // Attaching b a second time, or attaching null, returns false and adds nothing; that is why each
  // system appears once per event in the log.
  EXPECT_FALSE(dispatcher.Attach(&b));
  EXPECT_FALSE(dispatcher.Attach(nullptr));

  CEvent* event = new CEvent("Fps Timer");
  // a and c fail while b succeeds. The result is S_OK, and c still receives the event after b.
  EXPECT_EQ(dispatcher.Dispatch(event), S_OK);  // b handled it
  event->Release();
  // The nested "Render status" reaches a, b and c before the outer "Fps Timer" goes on to b and c.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Fps Timer", "a:Render status", "b:Render status", "c:Render status",
                                           "b:Fps Timer", "c:Fps Timer"}));
}

TEST(Dispatcher, FailsWhenNobodyHandlesAndSkipsSystemsDetachedDuringDispatch) {
  std::vector<std::string> log;
  CDispatcher dispatcher;
  Recorder a("a", &log, E_FAIL), b("b", &log, E_FAIL);
  a.dispatcher = &dispatcher;
  a.detach = &b;
  dispatcher.Attach(&a);
  dispatcher.Attach(&b);
  CEvent* event = new CEvent("x");
  EXPECT_EQ(dispatcher.Dispatch(event), E_FAIL);
  event->Release();
  // a detached b during its own Dispatch, so b never logs "x" and the result is a's E_FAIL.
  EXPECT_EQ(log, std::vector<std::string>{"a:x"});
  EXPECT_EQ(dispatcher.Dispatch(nullptr), E_FAIL);
  // A null event fails, and the dispatcher refuses to take a target.
  EXPECT_EQ(dispatcher.SetTarget(&a), E_FAIL);
}

}  // namespace
