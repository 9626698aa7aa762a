/*
 * Loads the built input plugin with dlopen and checks its four exported entry points, and that a
 * C++ method symbol stays hidden. It then checks that the object from PluginCreate answers
 * QueryInterface for IUnknown, ICommonPlugin and IInputSystem with its own pointer, and that it
 * hands out an input feed. A second test builds key and mouse events directly. It checks that each
 * event is one interface chain, so an IEvent pointer can be cast straight to the specific event
 * interface, and that an event holds exactly one reference on its sender.
 */
#include <ICommonPlugin.h>
#include <IInputSystem.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "CInputEvent.h"
#include "IInputFeed.h"

namespace {

// Counts references, as the controls that call SetSender do.
struct Sender final : public IUnknown {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return static_cast<ULONG>(++count); }
  ULONG Release() override { return static_cast<ULONG>(--count); }
  // Starts at 1, the caller's own reference. A count of 1 after the event is released means every
  // reference the event took has been given back.
  int count = 1;
};

TEST(InputPlugin, ExportsAndMainObjectAnswerAsTheGameAndTheScenesPluginUseThem) {
  void* library = dlopen(KVR_INPUT_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto info = reinterpret_cast<PluginInfomationFunc>(dlsym(library, "PluginInfomation"));
  auto create = reinterpret_cast<PluginCreateFunc>(dlsym(library, "PluginCreate"));
  auto postInit = reinterpret_cast<PluginPostInitFunc>(dlsym(library, "PluginPostInit"));
  auto close = reinterpret_cast<PluginCloseFunc>(dlsym(library, "PluginClose"));
  ASSERT_TRUE(info && create && postInit && close);
  EXPECT_EQ(dlsym(library, "_ZN12CInputSystem6UpdateEv"), nullptr);  // nothing else leaves the plugin

  PluginInfo record{};
  EXPECT_EQ(info(&record), &record);
  EXPECT_EQ(record.kind, PLUGIN_KIND_INPUT);
  // A null out pointer is refused with E_OUTOFMEMORY.
  EXPECT_EQ(create(nullptr), E_OUTOFMEMORY);
  void* object = nullptr;
  ASSERT_EQ(create(&object), S_OK);
  auto* main = static_cast<IUnknown*>(object);
  for (const IID* iid : {&IID_IUnknown, &IID_ICommonPlugin, &IID_IInputSystem}) {
    void* view = nullptr;
    EXPECT_EQ(main->QueryInterface(*iid, &view), S_OK);
    EXPECT_EQ(view, object);  // one chain: the PluginCreate pointer is the IInputSystem
    // Each successful QueryInterface added a reference, and releasing it here keeps the count
    // balanced.
    main->Release();
  }
  void* feed = nullptr;
  EXPECT_EQ(main->QueryInterface(IID_IInputFeed, &feed), S_OK);
  EXPECT_NE(feed, nullptr);
  static_cast<IInputFeed*>(feed)->Release();
  // The out pointer starts non-null, so the test can see a failed query reset it to null.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(main->QueryInterface(IID_IEvent, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  IEventSystem* events = nullptr;
  EXPECT_EQ(static_cast<ICommonPlugin*>(object)->GetEventSystem(&events), S_OK);
  EXPECT_NE(events, nullptr);
  EXPECT_EQ(postInit(), S_OK);
  EXPECT_EQ(close(), S_OK);
}

TEST(InputEvents, AreSingleChainsThatKeepTheirSenderReferenced) {
  CKeyEvent* key = new CKeyEvent("input_OnKeyDown", 57);
  IEvent* asEvent = key;
  EXPECT_EQ(static_cast<void*>(asEvent), static_cast<void*>(static_cast<IKeyEvent*>(key)));
  uint32_t code = 0;
  EXPECT_EQ(reinterpret_cast<IKeyEvent*>(asEvent)->GetKey(&code), S_OK);
  EXPECT_EQ(code, 57u);
  const char* name = nullptr;
  key->GetName(&name);
  EXPECT_STREQ(name, "input_OnKeyDown");

  Sender first, second;
  key->SetSender(&first);
  // Setting the same sender twice takes only one reference, making 2. Setting a new sender
  // releases the old one, back to 1.
  key->SetSender(&first);
  EXPECT_EQ(first.count, 2);
  key->SetSender(&second);
  EXPECT_EQ(first.count, 1);
  IUnknown* got = nullptr;
  EXPECT_EQ(key->GetSender(&got), S_OK);
  EXPECT_EQ(got, &second);
  // The second sender holds its own 1, plus the event's reference and the one GetSender added for
  // the caller, which is released next. Releasing the event to 0 drops its reference, leaving 1.
  EXPECT_EQ(second.count, 3);
  got->Release();
  EXPECT_EQ(key->Release(), 0u);
  EXPECT_EQ(second.count, 1);

  // Of the initializer values, the third comes back as x and the fifth as wheel.
  const MouseState state{1, 2, 3, 4, 120, 1, {0, 0, 0}};
  CMouseEvent* mouse = new CMouseEvent("input_OnMouseWheel", state, 1);
  MouseState out{};
  int32_t button = 0;
  EXPECT_EQ(reinterpret_cast<IMouseEvent*>(static_cast<IEvent*>(mouse))->GetMouseState(&out, &button), S_OK);
  EXPECT_EQ(out.wheel, 120);
  EXPECT_EQ(out.x, 3);
  EXPECT_EQ(button, 1);
  mouse->Release();
}

}  // namespace
