// A minimal plugin for the isolation tests: the framework built into a shared library, with
// exports that reach its event system and its statics.
#include <CEvent.h>
#include <CEventSystem.h>
#include <ICommonPlugin.h>

namespace {

int g_received = 0;

void OnEvent(IEvent*) { ++g_received; }

}  // namespace

// Default visibility on purpose: a static of an exported inline function is what g++ turns
// into a unique symbol, merged across libraries even when loaded RTLD_LOCAL. Only
// -fno-gnu-unique keeps one per plugin.
__attribute__((visibility("default"))) inline int* SharedStatic() {
  static int value;
  return &value;
}

KVR_PLUGIN_EXPORT IEventSystem* TestPluginEventSystem() { return CEventSystem::GetInstance(); }

KVR_PLUGIN_EXPORT void TestPluginSubscribe(const char* name) {
  CEventSystem::GetInstance()->Subscribe(name, CreateDelegate(&OnEvent));
}

KVR_PLUGIN_EXPORT int TestPluginReceived() { return g_received; }

KVR_PLUGIN_EXPORT HRESULT TestPluginRaise(const char* name) {
  IEvent* event = new CEvent(name);
  const HRESULT result = event->Raise();
  event->Release();
  return result;
}

KVR_PLUGIN_EXPORT int* TestPluginStatic() { return SharedStatic(); }
