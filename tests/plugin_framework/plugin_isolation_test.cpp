// Two plugins built from one source and loaded with LoadLibraryA must each keep their own event
// system and statics, and still meet through a dispatcher as the core's. This breaks if plugins
// lose hidden visibility, -fno-gnu-unique or RTLD_LOCAL loading.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "CEvent.h"
#include "CEventSystem.h"

namespace {

struct Plugin {
  HMODULE module = nullptr;
  IEventSystem* (*eventSystem)() = nullptr;
  void (*subscribe)(const char*) = nullptr;
  int (*received)() = nullptr;
  HRESULT (*raise)(const char*) = nullptr;
  int* (*sharedStatic)() = nullptr;
  HRESULT raiseBeforeTarget = S_OK;

  bool Load(const char* name) {
    module = LoadLibraryA(name);
    if (!module) return false;
    eventSystem = reinterpret_cast<IEventSystem* (*)()>(GetProcAddress(module, "TestPluginEventSystem"));
    subscribe = reinterpret_cast<void (*)(const char*)>(GetProcAddress(module, "TestPluginSubscribe"));
    received = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestPluginReceived"));
    raise = reinterpret_cast<HRESULT (*)(const char*)>(GetProcAddress(module, "TestPluginRaise"));
    sharedStatic = reinterpret_cast<int* (*)()>(GetProcAddress(module, "TestPluginStatic"));
    return eventSystem && subscribe && received && raise && sharedStatic;
  }
};

// The core's dispatcher in small: every raised event goes to each plugin's Dispatch;
// S_OK when any plugin had subscribers.
class Dispatcher : public IEventSystem {
 public:
  std::vector<IEventSystem*> systems;
  int dispatched = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetTarget(IEventSystem*) override { return E_FAIL; }
  HRESULT Dispatch(IEvent* event) override {
    ++dispatched;
    HRESULT result = E_FAIL;
    for (IEventSystem* system : systems)
      if (system->Dispatch(event) == S_OK) result = S_OK;
    return result;
  }
};

// The plugins stay loaded for the whole program, as the core keeps them: their event systems
// are never destroyed, so events use names of each test's own.
class PluginIsolation : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (Plugin* plugin : {&a_, &b_}) {
      if (!plugin->Load(plugin == &a_ ? "kvr_test_plugin_a.dll" : "kvr_test_plugin_b.dll")) return;
      plugin->raiseBeforeTarget = plugin->raise("Test before target");
      dispatcher_.systems.push_back(plugin->eventSystem());
      plugin->eventSystem()->SetTarget(&dispatcher_);
    }
    loaded_ = true;
  }
  void SetUp() override { ASSERT_TRUE(loaded_) << "test plugins did not load"; }

  static Plugin a_, b_;
  static Dispatcher dispatcher_;
  static bool loaded_;
};

Plugin PluginIsolation::a_, PluginIsolation::b_;
Dispatcher PluginIsolation::dispatcher_;
bool PluginIsolation::loaded_ = false;

}  // namespace

TEST_F(PluginIsolation, EachPluginHasItsOwnEventSystemAndStatics) {
  EXPECT_NE(a_.eventSystem(), b_.eventSystem());
  EXPECT_NE(a_.eventSystem(), static_cast<IEventSystem*>(CEventSystem::GetInstance()));
  EXPECT_NE(a_.sharedStatic(), b_.sharedStatic());  // a unique symbol would merge these
}

TEST_F(PluginIsolation, PluginInternalsStayHidden) {
  // Hidden visibility: the framework's symbols are not exported from a plugin...
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "_ZN12CEventSystem11GetInstanceEv"), nullptr);
  void* handle = dlopen("libkvr_test_plugin_a.so", RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    char path[MAX_PATH * 4];
    GetModuleFileNameA(a_.module, path, sizeof path);
    handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  }
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(dlsym(handle, "_ZN12CEventSystem11GetInstanceEv"), nullptr);
  EXPECT_NE(dlsym(handle, "TestPluginEventSystem"), nullptr);
  dlclose(handle);
  // ...and RTLD_LOCAL keeps even the exports out of the global scope.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "TestPluginEventSystem"), nullptr);
}

TEST_F(PluginIsolation, RaisedEventsReachEveryPluginThroughTheDispatcher) {
  a_.subscribe("Test both");
  b_.subscribe("Test both");
  b_.subscribe("Test only b");
  const int beforeA = a_.received(), beforeB = b_.received();

  EXPECT_EQ(a_.raise("Test both"), S_OK);  // the raiser's own subscribers are reached too
  EXPECT_EQ(a_.received(), beforeA + 1);
  EXPECT_EQ(b_.received(), beforeB + 1);

  EXPECT_EQ(a_.raise("Test only b"), S_OK);
  EXPECT_EQ(a_.received(), beforeA + 1);
  EXPECT_EQ(b_.received(), beforeB + 2);

  EXPECT_EQ(b_.raise("Test nobody"), E_FAIL);
  EXPECT_EQ(b_.received(), beforeB + 2);
}

TEST_F(PluginIsolation, SubscriptionsArePerPlugin) {
  b_.subscribe("Test b's own");
  const int beforeB = b_.received();
  // An event of this program, dispatched straight to plugin a, which never subscribed.
  IEvent* event = new CEvent("Test b's own");
  EXPECT_EQ(a_.eventSystem()->Dispatch(event), E_FAIL);
  EXPECT_EQ(b_.received(), beforeB);
  EXPECT_EQ(b_.eventSystem()->Dispatch(event), S_OK);
  EXPECT_EQ(b_.received(), beforeB + 1);
  event->Release();
}

TEST_F(PluginIsolation, RaiseNeedsATargetAndFollowsItsReplacement) {
  EXPECT_EQ(a_.raiseBeforeTarget, E_FAIL);
  EXPECT_EQ(b_.raiseBeforeTarget, E_FAIL);

  Dispatcher other;
  other.systems.push_back(b_.eventSystem());
  b_.subscribe("Test replaced target");
  ASSERT_EQ(a_.eventSystem()->SetTarget(&other), S_OK);
  const int before = dispatcher_.dispatched;
  EXPECT_EQ(a_.raise("Test replaced target"), S_OK);
  EXPECT_EQ(other.dispatched, 1);
  EXPECT_EQ(dispatcher_.dispatched, before);
  EXPECT_EQ(a_.eventSystem()->SetTarget(nullptr), E_FAIL);  // keeps the current one
  EXPECT_EQ(a_.raise("Test replaced target"), S_OK);
  EXPECT_EQ(other.dispatched, 2);
  ASSERT_EQ(a_.eventSystem()->SetTarget(&dispatcher_), S_OK);
}
